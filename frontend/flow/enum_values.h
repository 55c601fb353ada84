#pragma once
#include <cstdint>
#include <memory>
#include <optional>
#include <set>

namespace kelv::parser {
struct EnumDeclaration;
struct Enumerator;
}  // namespace kelv::parser

namespace kelv::frontend {

// The values of enumerations, as far as the flow checks need them (coverage of a switch).
class IEnumValues {
 public:
  virtual ~IEnumValues() = default;
  // Null when some enumerator has a value that is not a constant integer.
  virtual const std::set<std::int64_t>* enumValues(parser::EnumDeclaration& declaration) = 0;
  virtual std::optional<std::int64_t> enumeratorValue(parser::Enumerator& enumerator) = 0;

  // Reads the values from the enumerators' initializers, counting up from the last
  // explicit value (from 0) where an initializer is absent.
  static std::unique_ptr<IEnumValues> createFromTrees();
};

}  // namespace kelv::frontend
