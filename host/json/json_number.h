#pragma once
// The value of a JSON number text, as the reader would store it: integers in
// 64-bit range keep their integer kind, every other number is a double.
#include <cstdint>
#include <optional>
#include <string_view>

namespace luahelm::json {

struct NumberValue {
  enum class Kind { Signed, Unsigned, Real };
  Kind kind;
  std::int64_t i = 0;
  std::uint64_t u = 0;
  double d = 0;
};

// text is a number the reader has checked against the JSON grammar. Doubles
// are rounded correctly whatever the length of the text; nullopt when the
// magnitude is past the largest double.
std::optional<NumberValue> readNumber(std::string_view text);

}  // namespace luahelm::json
