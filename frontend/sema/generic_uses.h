#pragma once
#include <memory>

#include "frontend/check/conversion_rules.h"
#include "frontend/sema/generic_constraint_validator.h"
#include "frontend/sema/generic_variance_validator.h"
#include "frontend/sema/unsupported_generic_validator.h"

namespace kelv::parser {
struct FunctionDeclaration;
struct GenericInstantiation;
struct GenericInstantiationType;
struct Identifier;
struct MemberExpression;
struct Node;
struct Structure;
}  // namespace kelv::parser

namespace kelv::frontend {

class PrimitiveWrapperMapper;

// The generic validators of semantic analysis and what the pass's visits hand them: which
// symbol, type, arguments and substitution an instantiation or a reference stands for.
class GenericUses {
 public:
  GenericUses(StdlibSymbols& stdlib, PrimitiveWrapperMapper& wrappers, ITypeUtils& typeUtils,
              common::ErrorReporter& diagnostics);

  // A class or interface declaration: its constraint lists and its base types.
  void checkDeclaration(parser::Node& declaration, parser::Structure& structure);
  void checkConstraintLists(parser::FunctionDeclaration& function);
  // A generic function named with generic arguments, written or inferred; the symbol is the
  // one bound to the reference.
  void checkFunctionReference(parser::Identifier& reference, const std::shared_ptr<symbol_table::Symbol>& symbol);
  // The reference checks above, the variance of method uses and index accesses.
  void checkMember(parser::MemberExpression& member, const std::shared_ptr<symbol_table::Symbol>& symbol);
  void checkInstantiation(parser::GenericInstantiationType& instantiation);
  void checkInstantiation(parser::GenericInstantiation& instantiation);

  IGenericVarianceValidator& variance() { return *variance_; }
  IUnsupportedGenericValidator& unsupported() { return *unsupported_; }

 private:
  void checkFunctionArguments(parser::Node& reference, const std::shared_ptr<symbol_table::Symbol>& symbol);

  common::ErrorReporter& diagnostics_;
  TypeConversionRules conversions_;
  std::unique_ptr<IGenericVarianceValidator> variance_;
  std::unique_ptr<IGenericConstraintValidator> constraints_;
  std::unique_ptr<IUnsupportedGenericValidator> unsupported_;
};

}  // namespace kelv::frontend
