#include "json/json_number.h"

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <string>

namespace luahelm::json {

std::optional<NumberValue> readNumber(std::string_view text) {
  const char* first = text.data();
  const char* last = first + text.size();
  if (text.find_first_of(".eE") == std::string_view::npos) {
    if (!text.empty() && text[0] == '-') {
      NumberValue v{NumberValue::Kind::Signed};
      const auto res = std::from_chars(first, last, v.i);
      if (res.ec == std::errc() && res.ptr == last) return v;
    } else {
      NumberValue v{NumberValue::Kind::Unsigned};
      const auto res = std::from_chars(first, last, v.u);
      if (res.ec == std::errc() && res.ptr == last) return v;
    }
  }
  // strtod rounds correctly for any number of digits; the host never sets a
  // locale, so the decimal point is '.'.
  const std::string copy(text);
  NumberValue v{NumberValue::Kind::Real};
  v.d = std::strtod(copy.c_str(), nullptr);
  if (!std::isfinite(v.d)) return std::nullopt;
  return v;
}

}  // namespace luahelm::json
