#pragma once
#include <cstdint>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "frontend/type/kelv_type.h"

namespace kelv::common {
class ErrorReporter;
struct SourceLocation;
}  // namespace kelv::common
namespace kelv::parser {
struct CastExpression;
}

namespace kelv::frontend {

class PrimitiveWrapperMapper;
class StdlibSymbols;
class ITypeUtils;

enum class ConversionOption : std::uint32_t {
  // The types are those of the elements of an array or dictionary literal.
  LiteralElements = 1u << 0,
  // A failed common type must not fall back to external.
  NoExternalFallback = 1u << 1,
};

// A small bit set of ConversionOption values, passed by value.
class ConversionOptions {
 public:
  constexpr ConversionOptions() = default;
  constexpr ConversionOptions(ConversionOption option) : bits_(static_cast<std::uint32_t>(option)) {}  // NOLINT
  constexpr bool has(ConversionOption option) const { return (bits_ & static_cast<std::uint32_t>(option)) != 0; }
  constexpr ConversionOptions operator|(ConversionOptions other) const { return fromBits(bits_ | other.bits_); }
  constexpr bool empty() const { return bits_ == 0; }
  constexpr std::uint32_t bits() const { return bits_; }

 private:
  static constexpr ConversionOptions fromBits(std::uint32_t bits) {
    ConversionOptions options;
    options.bits_ = bits;
    return options;
  }
  std::uint32_t bits_ = 0;
};

constexpr ConversionOptions operator|(ConversionOption a, ConversionOption b) {
  return ConversionOptions(a) | ConversionOptions(b);
}

// Bits of the out flags of commonConversionOfList.
constexpr std::uint64_t kCommonListHadError = 1u << 0;
constexpr std::uint64_t kCommonListAllExternal = 1u << 1;

// Whether a value of one type may stand where another is expected, implicitly or through a
// cast, and the common type of several values. Pure functions of the two types and the
// services; the three report operations are the only ones that issue diagnostics. Every
// caller outside this class passes empty options to the two checks.
class TypeConversionRules {
 public:
  TypeConversionRules(PrimitiveWrapperMapper& wrappers, StdlibSymbols& stdlib, ITypeUtils& typeUtils);

  bool isImplicitlyConvertible(const KelvType& from, const KelvType& to, ConversionOptions options = {});
  // True also when the conversion is implicit.
  bool checkExplicitCast(const KelvType& from, const KelvType& to, ConversionOptions options = {});

  // Each reports nothing when either type is the error type, and returns the error type.
  KelvType reportConversionError(const KelvType& from, const KelvType& to, const common::SourceLocation& location,
                                 common::ErrorReporter& reporter);
  KelvType reportNoCommonConversion(const KelvType& type1, const KelvType& type2, const std::string& operatorText,
                                    const common::SourceLocation& location, common::ErrorReporter& reporter);
  KelvType reportInvalidCast(const KelvType& from, const KelvType& to, parser::CastExpression& cast,
                             common::ErrorReporter& reporter);

  // Common types (common_types.cpp): an ordered list of acceptable types, the preferred first
  // (a single type when only one is acceptable), external as a fallback, or the error type.
  KelvType commonConversion(const KelvType& a, const KelvType& b, ConversionOptions options = {});
  // flags: kCommonListHadError when the list is empty or holds the error type,
  // kCommonListAllExternal when every element converts implicitly to external.
  KelvType commonConversionOfList(const std::vector<KelvType>& types, ConversionOptions options, std::uint64_t& flags);
  // The candidate list of one type (the type first, then what it widens to, its wrapper
  // classes and optional forms), as a type list.
  KelvType candidateTypes(const KelvType& type, ConversionOptions options);

  PrimitiveWrapperMapper& wrappers() const { return *wrappers_; }
  StdlibSymbols& stdlib() const { return *stdlib_; }
  ITypeUtils& typeUtils() const { return *typeUtils_; }

 private:
  bool implicitCore(const KelvType& from, const KelvType& to, ConversionOptions options, int depth);
  bool implicitWithLists(const KelvType& from, const KelvType& to, ConversionOptions options, int depth);
  bool explicitCore(const KelvType& from, const KelvType& to, ConversionOptions options, int depth);
  bool explicitWithLists(const KelvType& from, const KelvType& to, ConversionOptions options, int depth);
  bool isStructAssignable(const KelvType& base, const KelvType& derived, bool targetIsBase, int depth);
  bool structArgumentsCompatible(const KelvType& base, const KelvType& derived, bool targetIsBase, int depth);
  bool isCallableConvertible(const KelvType& from, const KelvType& to, int depth);
  bool isDictionaryConvertible(const KelvType& from, const KelvType& to, int depth);
  bool isExternalCompatible(const KelvType& type, int depth);
  bool isArrayLike(const KelvType& type) const;

  KelvType computeCandidateTypes(const KelvType& type, ConversionOptions options);
  KelvType commonType(const KelvType& x, const KelvType& y);
  KelvType commonOfTwo(const KelvType& x, const KelvType& y);
  KelvType commonOfListAndType(const KelvType& list, const KelvType& y);

  PrimitiveWrapperMapper* wrappers_;
  StdlibSymbols* stdlib_;
  ITypeUtils* typeUtils_;
  // Candidate lists that depend on the type alone, built once each, with and without the
  // literal-elements option: those of primitives by kind, those of type lists by their shared
  // object (the list is held, so that its address stays its own).
  static constexpr std::uint32_t kCachedKinds = 32;
  KelvType primitiveCandidates_[2][kCachedKinds];
  std::unordered_map<const void*, std::pair<KelvType, KelvType>> listCandidates_[2];
  // Those of class and interface types by value: a program builds a type object per use, and a
  // list walks the type's whole hierarchy. The hierarchy is settled before any body is checked.
  std::unordered_map<KelvType, KelvType> structCandidates_[2];
  // Common types of two such types (a primitive by its kind, a type list by its object, which
  // the candidate cache above keeps alive), per literal-elements option.
  struct PairHash {
    std::size_t operator()(const std::pair<std::uintptr_t, std::uintptr_t>& pair) const {
      return std::hash<std::uintptr_t>()(pair.first) * 31 + std::hash<std::uintptr_t>()(pair.second);
    }
  };
  std::unordered_map<std::pair<std::uintptr_t, std::uintptr_t>, KelvType, PairHash> commonOfCached_[2];
};

}  // namespace kelv::frontend
