/*
 * Routes generic declarations, references, member uses and instantiations to the validators for
 * constraints, variance and unsupported generics. For each use it gathers the bound symbol, the
 * declared generic type, the arguments and the instantiated type, the last being what the
 * constraint validator draws its substitution from. Symbols and types are read from the
 * annotations on the nodes, so binding and type checking must come first.
 */
#include "frontend/sema/generic_uses.h"

#include "frontend/type/creation/type_creator.h"
#include "frontend/type/type_utils.h"
#include "parser/ast/global_annotations.h"
#include "parser/ast/nodes.h"
#include "parser/ast/queries.h"
#include "symbol_table/symbol.h"

namespace kelv::frontend {

namespace {

bool isFunctionDeclaration(const parser::Node* declaration) {
  return declaration && declaration->kind == parser::NodeKind::FunctionDeclaration;
}

}  // namespace

// Members are initialized in the order the class declares them, and constraints_ takes a reference
// to conversions_, so conversions_ must stay declared before it. The reference also ties
// constraints_ to this object's address: moving a GenericUses would leave it pointing at the old
// one.
GenericUses::GenericUses(StdlibSymbols& stdlib, PrimitiveWrapperMapper& wrappers, ITypeUtils& typeUtils,
                         common::ErrorReporter& diagnostics)
    : diagnostics_(diagnostics),
      conversions_(wrappers, stdlib, typeUtils),
      variance_(createGenericVarianceValidator(stdlib, wrappers, typeUtils)),
      constraints_(createGenericConstraintValidator(diagnostics, stdlib, typeUtils, conversions_)),
      unsupported_(createUnsupportedGenericValidator(stdlib, diagnostics)) {}

void GenericUses::checkDeclaration(parser::Node& declaration, parser::Structure& structure) {
  if (structure.genericParams && structure.symbol) {
    constraints_->validateConstraintLists(*structure.symbol, *structure.genericParams);
  }
  // Runs for declarations without generic parameters too, since their base types can still be
  // generic.
  unsupported_->checkBaseTypes(declaration);
}

void GenericUses::checkConstraintLists(parser::FunctionDeclaration& function) {
  if (function.genericParams && function.symbol) {
    constraints_->validateConstraintLists(*function.symbol, *function.genericParams);
  }
}

void GenericUses::checkFunctionReference(parser::Identifier& reference,
                                         const std::shared_ptr<symbol_table::Symbol>& symbol) {
  checkFunctionArguments(reference, symbol);
}

void GenericUses::checkMember(parser::MemberExpression& member, const std::shared_ptr<symbol_table::Symbol>& symbol) {
  // An index access names no method, so the symbol is not used and only the variance of reading or
  // writing the element is checked.
  if (member.computed) {
    variance_->checkIndexAccess(member, diagnostics_);
    return;
  }
  if (!isFunctionDeclaration(declarationOf(symbol))) return;
  checkFunctionArguments(member, symbol);
  // Uses on this and super are not checked (the validator tells them apart).
  if (!member.object) return;
  const KelvType& objectType = global_annotation::getTypeOrNone(*member.object);
  // An array is let through even without type arguments of its own, because the variance validator
  // wraps it in a struct type that has them.
  if (objectType.hasTypeArguments() || objectType.isArray()) variance_->checkMethodUse(member, diagnostics_);
}

void GenericUses::checkFunctionArguments(parser::Node& reference, const std::shared_ptr<symbol_table::Symbol>& symbol) {
  parser::Node* declaration = declarationOf(symbol);
  if (!isFunctionDeclaration(declaration)) return;
  const KelvType& type = global_annotation::getTypeOrError(reference);
  // A reference without type arguments binds no parameter, so there is nothing to compare.
  if (!type.hasTypeArguments()) return;
  // The declaration's own function type names the generic in messages, while the reference's type
  // supplies both the arguments and the substitution.
  constraints_->validateGenericArguments(symbol, TypeCreator::getFunctionType(*declaration), *type.getTypeArguments(),
                                         reference, type);
}

void GenericUses::checkInstantiation(parser::GenericInstantiationType& instantiation) {
  if (!instantiation.base) return;
  // The base gives the symbol and the generic type; the whole node gives the instantiated type,
  // whose arguments replace the parameters inside constraints.
  constraints_->validateTypeArgumentNodes(
      global_annotation::getSymbol(*instantiation.base), global_annotation::getTypeOrError(*instantiation.base),
      instantiation.genericArguments, instantiation, global_annotation::getTypeOrError(instantiation));
}

void GenericUses::checkInstantiation(parser::GenericInstantiation& instantiation) {
  if (!instantiation.base) return;
  // A copy, as it may be replaced below: for a function type that returns Box<number> and has no
  // arguments itself, the substitution is taken from Box<number>.
  KelvType type = global_annotation::getTypeOrError(instantiation);
  // A function type without arguments of its own binds nothing; what it returns may.
  if (type.getTag() == KelvType::Callable && !type.hasTypeArguments()) type = type.getReturnType();
  constraints_->validateTypeArgumentNodes(global_annotation::getSymbol(*instantiation.base),
                                          global_annotation::getTypeOrError(*instantiation.base),
                                          instantiation.genericArguments, instantiation, type);
}

}  // namespace kelv::frontend
