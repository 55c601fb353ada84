#pragma once
#include <memory>
#include <vector>

#include "common/source_location.h"
#include "frontend/type/kelv_type.h"

namespace kelv::common {
class ErrorReporter;
}
namespace kelv::symbol_table {
class Symbol;
}
namespace kelv::parser {
struct GenericParameter;
struct Node;
struct Type;
}  // namespace kelv::parser

namespace kelv::frontend {

class StdlibSymbols;
class ITypeUtils;
class TypeConversionRules;
class SubstitutionMap;

// The constraints of generic parameters: each constraint list on its own (errors 5205, 232,
// 242, 241), and every instantiation's arguments against the constraints (error 233).
class IGenericConstraintValidator {
 public:
  using Substitution = std::shared_ptr<const SubstitutionMap>;

  virtual ~IGenericConstraintValidator() = default;
  // Arguments written as type nodes. A null symbol checks nothing; the generic type names
  // the instantiated entity in messages; the substitution of the instantiated type is the
  // instantiation's own, so that a constraint mentioning a parameter reads its argument. The
  // node is where a report points. The substitution and the location are only made when a
  // constraint needs them.
  virtual void validateTypeArgumentNodes(const std::shared_ptr<symbol_table::Symbol>& generic,
                                         const KelvType& genericType,
                                         const std::vector<std::unique_ptr<parser::Type>>& arguments,
                                         const parser::Node& at, const KelvType& instantiated) = 0;
  // Arguments the type checker inferred or recorded for a generic function reference.
  virtual void validateGenericArguments(const std::shared_ptr<symbol_table::Symbol>& generic,
                                        const KelvType& genericType, const GenericArgs& arguments,
                                        const parser::Node& at, const KelvType& instantiated) = 0;
  virtual void validateConstraintLists(const symbol_table::Symbol& declaration,
                                       const std::vector<std::unique_ptr<parser::GenericParameter>>& parameters) = 0;
};

std::unique_ptr<IGenericConstraintValidator> createGenericConstraintValidator(common::ErrorReporter& diagnostics,
                                                                              StdlibSymbols& stdlib,
                                                                              ITypeUtils& typeUtils,
                                                                              TypeConversionRules& conversions);

}  // namespace kelv::frontend
