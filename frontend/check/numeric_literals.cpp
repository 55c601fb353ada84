/*
 * Gives numeric literals their types and tests values against the ranges of numeric types. A known
 * suffix settles the type alone; otherwise the text is parsed as a double, each range it fits sets
 * one bit, and the bits select a list of candidate types. The literal's text travels with the
 * double, because near 2^63 and 2^64 the exact digits must decide; callers that have just a double
 * pass null and get the plain comparison. The shared state is a cache of lists per thread, a
 * constant range table, and errno, which the parsing changes.
 */
#include "frontend/check/numeric_literals.h"

#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string_view>
#include <unordered_map>
#include <utility>

#include "frontend/type/creation/type_creator.h"
#include "parser/ast/nodes.h"

namespace kelv::frontend {

namespace {

using T = KelvType;

// 2^53 - 1, 2^63 and 2^64 as doubles. The literal ranges of long and unsigned long stop
// below 2^63 and 2^64: those values themselves do not fit.
constexpr double kMaxSafeInteger = 9007199254740991.0;
constexpr double kTwoTo63 = 9223372036854775808.0;
constexpr double kTwoTo64 = 18446744073709551616.0;

// Both bounds belong to the range. NaN fails the comparisons and so lies in no range.
bool inClosed(double v, double low, double high) { return v >= low && v <= high; }

// Near 2^63 and 2^64 a double cannot tell the last representable value from the first one
// past it (9223372036854775807 reads as 2^63): decide those by the exact digits.
enum class Exact { Unknown, Fits, DoesNotFit };
// The text has no sign of its own, so negated supplies it. Text that is not purely decimal or
// hexadecimal digits, such as 1e19, gives Unknown and leaves the decision to the double.
Exact exactFit(const std::string& text, bool negated, bool unsignedTarget) {
  const bool hex = text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X');
  const std::string digits = hex ? text.substr(2) : text;
  if (digits.empty()) return Exact::Unknown;
  for (char c : digits)
    if (!(hex ? std::isxdigit(static_cast<unsigned char>(c)) : std::isdigit(static_cast<unsigned char>(c))))
      return Exact::Unknown;
  // strtoull sets errno on overflow but does not clear it on success, so an old ERANGE would be
  // read as a failure.
  errno = 0;
  const unsigned long long value = std::strtoull(digits.c_str(), nullptr, hex ? 16 : 10);
  if (errno == ERANGE) return Exact::DoesNotFit;
  // A negated zero is still zero and fits an unsigned type; other negated values do not.
  if (unsignedTarget) return negated && value != 0 ? Exact::DoesNotFit : Exact::Fits;
  // The negative side reaches one further: 9223372036854775808 fits under a minus and not without
  // it.
  const unsigned long long limit = negated ? 9223372036854775808ULL : 9223372036854775807ULL;
  return value <= limit ? Exact::Fits : Exact::DoesNotFit;
}

bool fitsLong(double v, const std::string* text, bool negated) {
  // Both 9223372036854775807 and 9223372036854775808 read as 2^63. The digits accept the first,
  // and accept the second under a minus alone.
  if (std::fabs(v) == kTwoTo63 && text != nullptr) {
    const Exact exact = exactFit(*text, negated, false);
    if (exact != Exact::Unknown) return exact == Exact::Fits;
  }
  // The range is half open because -2^63 is itself a long and 2^63 is not.
  return v >= -kTwoTo63 && v < kTwoTo63;
}

bool fitsUnsignedLong(double v, const std::string* text, bool negated) {
  // 18446744073709551615 also reads as 2^64, yet strtoull holds it, so it fits; one more overflows
  // and does not. Negative values need no such step, as the comparison below rejects them.
  if (v == kTwoTo64 && text != nullptr) {
    const Exact exact = exactFit(*text, negated, true);
    if (exact != Exact::Unknown) return exact == Exact::Fits;
  }
  return v >= 0.0 && v < kTwoTo64;
}

// The candidate list of an integral value, from the set of types it fits (one bit each, in
// the list's order). Literals repeat the same few sets: each list is built once per thread.
KelvType typeListOfFits(std::uint32_t fits) {
  // Bit i must mean the same type here and in the fits array of typeOfValue, so the two orders and
  // this count change together. The bits index the cache directly and must stay below 512.
  constexpr std::uint32_t kTypes = 9;
  thread_local KelvType built[1u << kTypes];
  KelvType& cached = built[fits];
  // The none type marks a set whose list has not been built on this thread yet.
  if (!cached.isNone()) return cached;
  const KelvType* const order[kTypes] = {&T::intType(),        &T::unsignedIntType(),  &T::doubleType(),
                                         &T::longType(),       &T::unsignedLongType(), &T::byteType(),
                                         &T::signedByteType(), &T::shortType(),        &T::unsignedShortType()};
  KelvType::TypeSet set;
  for (std::uint32_t i = 0; i < kTypes; ++i) {
    if (fits & (1u << i)) set.addUnique(*order[i]);
  }
  // No bit is set for an integral value beyond all the ranges, such as 1e300, and that becomes
  // double.
  cached = set.empty() ? T::doubleType() : TypeCreator::makeTypeList(std::move(set));
  return cached;
}

KelvType typeOfValue(double v, const std::string* text, bool negated) {
  // fmod of an infinity is NaN, which also differs from zero, so infinities take this exit too.
  if (std::isnan(v) || std::fmod(v, 1.0) != 0.0) return T::doubleType();
  // For 300, all but byte and signed byte fit: bits 0 to 4, 7 and 8, giving 31 + 128 + 256 = 415
  // as the index of the list.
  const bool fits[] = {inClosed(v, -2147483648.0, 2147483647.0),
                       inClosed(v, 0.0, 4294967295.0),
                       inClosed(v, -kMaxSafeInteger, kMaxSafeInteger),
                       fitsLong(v, text, negated),
                       fitsUnsignedLong(v, text, negated),
                       inClosed(v, 0.0, 255.0),
                       inClosed(v, -128.0, 127.0),
                       inClosed(v, -32768.0, 32767.0),
                       inClosed(v, 0.0, 65535.0)};
  std::uint32_t bits = 0;
  for (std::uint32_t i = 0; i < sizeof fits / sizeof fits[0]; ++i) {
    if (fits[i]) bits |= 1u << i;
  }
  return typeListOfFits(bits);
}

// Does not look for a fraction: 1.5 lies between the bounds of int and passes, so the caller must
// bring an integral value. Kinds without a case, float and double among them, give false.
bool valueInRange(const KelvType& type, double v, const std::string* text, bool negated) {
  if (type.getTag() != KelvType::Primitive) return false;
  switch (type.getPrimitiveKind()) {
    case ByteKind:
      return inClosed(v, 0.0, 255.0);
    case SignedByteKind:
      return inClosed(v, -128.0, 127.0);
    case ShortKind:
      return inClosed(v, -32768.0, 32767.0);
    case UnsignedShortKind:
    case CharKind:
      return inClosed(v, 0.0, 65535.0);
    case IntKind:
      return inClosed(v, -2147483648.0, 2147483647.0);
    case UnsignedIntKind:
      return inClosed(v, 0.0, 4294967295.0);
    case LongKind:
      return fitsLong(v, text, negated);
    case UnsignedLongKind:
      return fitsUnsignedLong(v, text, negated);
    default:
      return false;
  }
}

}  // namespace

double parseDouble(const std::string& text) {
  // Most literals are short runs of decimal digits: below 2^53 their value is exact.
  constexpr std::size_t kExactDigits = 15;
  if (!text.empty() && text.size() <= kExactDigits) {
    std::uint64_t value = 0;
    bool digitsOnly = true;
    for (char c : text) {
      // The first other character sends the whole text to strtod, which handles fractions,
      // exponents and hexadecimal.
      if (c < '0' || c > '9') {
        digitsOnly = false;
        break;
      }
      value = value * 10 + static_cast<std::uint64_t>(c - '0');
    }
    if (digitsOnly) {
      // Cleared here as well, so that both paths leave errno describing this parse and not an
      // earlier one.
      errno = 0;
      return static_cast<double>(value);
    }
  }
  errno = 0;
  const char* begin = text.c_str();
  char* end = nullptr;
  const double value = std::strtod(begin, &end);
  if (end == begin) return 0.0;
  return value;  // strtod already gives +-HUGE_VAL on overflow and a tiny value on underflow
}

// Without text there are no digits to consult, so exactly 2^63 counts as too large for long.
KelvType typeOfNumericValue(double v) { return typeOfValue(v, nullptr, false); }

KelvType typeOfNumericLiteral(const parser::NumericLiteral& literal, bool negated) {
  // Most literals have no suffix: a view compares by length first.
  const std::string_view suffix = literal.suffix.str();
  // The suffixes d and f count in either case, L and UL in capitals alone; other text falls
  // through to the value. A sign plays no part once a suffix has decided.
  if (suffix == "d" || suffix == "D") return T::doubleType();
  if (suffix == "f" || suffix == "F") return T::floatType();
  if (suffix == "L") return T::longType();
  if (suffix == "UL") return T::unsignedLongType();
  double v = parseDouble(literal.value);
  // The sign is applied before the ranges are tested: 128 does not fit signed byte, while -128
  // does.
  if (negated) v = -v;
  return typeOfValue(v, &literal.value.str(), negated);
}

bool isValueInRange(const KelvType& type, double v) { return valueInRange(type, v, nullptr, false); }

bool isLiteralValueInRange(const KelvType& type, double v, const std::string& text, bool negated) {
  return valueInRange(type, v, &text, negated);
}

std::optional<std::pair<std::int64_t, std::int64_t>> integerRange(const KelvType& type) {
  // Built on first use and then shared. The pairs are 64 bits wide because the top of unsigned int
  // does not fit a signed 32-bit number.
  static const std::unordered_map<KelvType, std::pair<std::int64_t, std::int64_t>> ranges{
      {T::signedByteType(), {-128, 127}},
      {T::byteType(), {0, 255}},
      {T::shortType(), {-32768, 32767}},
      {T::unsignedShortType(), {0, 65535}},
      {T::charType(), {0, 65535}},
      {T::intType(), {-2147483648LL, 2147483647LL}},
      {T::unsignedIntType(), {0, 4294967295LL}},
  };
  auto it = ranges.find(type);
  if (it == ranges.end()) return std::nullopt;
  return it->second;
}

bool isInIntegerRange(const KelvType& type, std::int64_t value) {
  const auto range = integerRange(type);
  // The optional is tested first, because a type without a range has no bounds to read.
  return range && value >= range->first && value <= range->second;
}

}  // namespace kelv::frontend
