#pragma once
#include <cstdint>
#include <memory>
#include <optional>
#include <set>
#include <utility>

namespace kelv::common {
class ErrorReporter;
}

namespace kelv::parser {
struct EnumDeclaration;
struct Enumerator;
}  // namespace kelv::parser

namespace kelv::frontend {

class ITypeUtils;
class ITypeChecker;
class TypeCheckHelper;

// The values of enumerations: computed and checked while the checker types an enumeration, then read by
// lowering. Created by the type checker and handed over to the compiler after checking.
class IEnumUtils {
 public:
  using Values = std::set<std::int64_t>;
  using Range = std::pair<std::int64_t, std::int64_t>;

  virtual ~IEnumUtils() = default;
  // Computes, checks and types every enumerator; records the values and, when they are one run of
  // consecutive integers, their range.
  virtual void analyzeEnum(parser::EnumDeclaration& declaration, common::ErrorReporter& reporter, ITypeChecker& checker,
                           TypeCheckHelper* helper) = 0;
  // Gives each well-typed enumerator without an initializer a literal of its value.
  virtual void materializeImplicitValues(parser::EnumDeclaration& declaration) = 0;
  // Throws std::out_of_range for a declaration never analysed.
  virtual const Values& enumValues(const parser::EnumDeclaration& declaration) const = 0;
  virtual std::optional<Range> contiguousRange(const parser::EnumDeclaration& declaration) const = 0;
  // The value of the enumerator's initializer (present after materializeImplicitValues).
  virtual std::int64_t enumeratorValue(parser::Enumerator& enumerator) const = 0;
};

// The type utilities are not needed by the values themselves.
std::unique_ptr<IEnumUtils> createEnumUtils(ITypeUtils* typeUtils);

}  // namespace kelv::frontend
