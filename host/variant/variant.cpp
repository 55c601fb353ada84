/*
 * Builds, compares and converts tagged values. Each factory starts from a Null value and sets the
 * kind together with the one field that belongs to it. The accessors do not check the kind, so the
 * code here tests it before reading a field. Reading as text accepts every kind, while reading as
 * integer throws VariantError for what does not fit.
 */
#include "variant/variant.h"

#include <charconv>
#include <cmath>

namespace luahelm {

Variant Variant::boolean(bool v) {
  Variant r;
  r.kind_ = Kind::Boolean;
  r.bool_ = v;
  return r;
}

Variant Variant::integer(std::int64_t v) {
  Variant r;
  r.kind_ = Kind::Integer;
  r.int_ = v;
  return r;
}

Variant Variant::real(double v) {
  Variant r;
  r.kind_ = Kind::Double;
  r.double_ = v;
  return r;
}

Variant Variant::string(std::string v) {
  Variant r;
  r.kind_ = Kind::String;
  r.string_ = std::move(v);
  return r;
}

Variant Variant::array(std::vector<Variant> items) {
  Variant r;
  r.kind_ = Kind::Array;
  r.array_ = std::move(items);
  return r;
}

// No conversion between kinds: integer 1 and double 1.0 differ. A double holding NaN is unequal
// even to itself, and so is an array that contains one.
bool Variant::operator==(const Variant& o) const {
  if (kind_ != o.kind_) return false;
  switch (kind_) {
    case Kind::Null:
      return true;
    case Kind::Boolean:
      return bool_ == o.bool_;
    case Kind::Integer:
      return int_ == o.int_;
    case Kind::Double:
      return double_ == o.double_;
    case Kind::String:
      return string_ == o.string_;
    case Kind::Array:
      return array_ == o.array_;
  }
  return false;
}

std::string formatNumber(double v) {
  // Plain digits for everyday magnitudes, an exponent only for the extremes.
  char buf[400];
  const double magnitude = std::fabs(v);
  // 0.5 gives "0.5", while 1e17 is past the limit and gives "1e+17". NaN and infinities fail these
  // tests and take the scientific branch, which writes them as words. The limits also keep the
  // fixed form far shorter than buf.
  const bool plain = magnitude == 0 || (magnitude >= 1e-5 && magnitude < 1e17);
  const auto res = plain ? std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed)
                         : std::to_chars(buf, buf + sizeof buf, v, std::chars_format::scientific);
  return std::string(buf, res.ptr);
}

std::string variantToText(const Variant& v) {
  switch (v.kind()) {
    case Variant::Kind::Boolean:
      return v.boolValue() ? "true" : "false";
    case Variant::Kind::Integer:
      return std::to_string(v.intValue());
    case Variant::Kind::Double:
      return formatNumber(v.doubleValue());
    case Variant::Kind::String:
      return v.stringValue();
    case Variant::Kind::Null:
    case Variant::Kind::Array:
      break;
  }
  return {};
}

std::int64_t variantToInteger(const Variant& v) {
  switch (v.kind()) {
    case Variant::Kind::Null:
      return 0;
    case Variant::Kind::Boolean:
      return v.boolValue() ? 1 : 0;
    case Variant::Kind::Integer:
      return v.intValue();
    case Variant::Kind::Double: {
      // In the default rounding mode halves go to the even neighbour: 2.5 gives 2 and 3.5 gives 4.
      // The range test is written negated so that NaN, which fails every comparison, is refused as
      // well.
      const double d = std::nearbyint(v.doubleValue());
      // 2^63 is exactly representable; anything at or past it does not fit.
      if (!(d >= -9223372036854775808.0 && d < 9223372036854775808.0))
        throw VariantError("number out of integer range");
      return static_cast<std::int64_t>(d);
    }
    case Variant::Kind::String: {
      const std::string& s = v.stringValue();
      std::int64_t out = 0;
      const auto res = std::from_chars(s.data(), s.data() + s.size(), out);
      // The whole text must be consumed: "12" and "-7" pass, while "12x", " 12", "+12" and empty
      // text throw. A number too large for 64 bits is reported through ec.
      if (res.ec != std::errc() || res.ptr != s.data() + s.size()) throw VariantError("text is not an integer: " + s);
      return out;
    }
    case Variant::Kind::Array:
      break;
  }
  throw VariantError("an array is not an integer");
}

}  // namespace luahelm
