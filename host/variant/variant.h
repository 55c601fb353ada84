#pragma once
// The tagged value that moves between JSON documents and the Lua stack.
#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

namespace luahelm {

class Variant {
 public:
  enum class Kind { Null, Boolean, Integer, Double, String, Array };

  Variant() = default;  // Null
  static Variant boolean(bool v);
  static Variant integer(std::int64_t v);
  static Variant real(double v);
  static Variant string(std::string v);
  static Variant array(std::vector<Variant> items);

  Kind kind() const { return kind_; }
  bool isNull() const { return kind_ == Kind::Null; }
  bool boolValue() const { return bool_; }
  std::int64_t intValue() const { return int_; }
  double doubleValue() const { return double_; }
  const std::string& stringValue() const { return string_; }
  const std::vector<Variant>& arrayValue() const { return array_; }

  bool operator==(const Variant& other) const;
  bool operator!=(const Variant& other) const { return !(*this == other); }

 private:
  Kind kind_ = Kind::Null;
  bool bool_ = false;
  std::int64_t int_ = 0;
  double double_ = 0;
  std::string string_;
  std::vector<Variant> array_;
};

// Raised when a value cannot be read as the kind a request needs.
class VariantError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Shortest text that reads back as the same double.
std::string formatNumber(double v);

// A value read "as text": Null and arrays give empty text.
std::string variantToText(const Variant& v);

// A value read "as integer": Null gives 0; a double rounds to nearest;
// a string must hold a decimal integer; anything out of range throws.
std::int64_t variantToInteger(const Variant& v);

}  // namespace luahelm
