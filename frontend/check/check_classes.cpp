// Classes and interfaces as a whole, the implicit super() of constructors, and auto deduction.
#include "compiler/diagnostics/error_reporter.h"
#include "frontend/check/error_marker.h"
#include "frontend/check/type_checker_impl.h"
#include "frontend/check/type_store.h"
#include "frontend/link/stdlib_symbols.h"
#include "frontend/type/creation/type_creator.h"
#include "parser/ast/queries.h"
#include "symbol_table/scope.h"
#include "symbol_table/symbol.h"
#include "symbol_table/symbol_casts.h"

namespace kelv::frontend {

using parser::NodeKind;
using type_store::setType;

// Classes and interfaces share one path. The only difference is the symbol kind that the name must
// resolve to, so a rule added to the shared check applies to both.
KelvType TypeCheckerImpl::visitWithResult(parser::ClassDeclaration& node) {
  return checkStructureDeclaration(node, node, symbol_table::ClassKind);
}

KelvType TypeCheckerImpl::visitWithResult(parser::InterfaceDeclaration& node) {
  return checkStructureDeclaration(node, node, symbol_table::InterfaceKind);
}

// Checks run from the outside in: nesting, then base types, then the body with the class as
// context. The two guards and the popped return type undo that context on every way out, including
// the early return below.
KelvType TypeCheckerImpl::checkStructureDeclaration(parser::Declaration& node, parser::Structure& structure,
                                                    std::uint32_t expectedKind) {
  if (!checkNotNested(node)) return KelvType::errorType();
  // Done before the class body flag and the current class are set, so the base types are checked
  // in the surrounding context and not as part of the class itself.
  checkBaseTypes(structure);
  const bool savedClassBody = inClassBody;
  common::ScopeGuard restoreClassBody([this, savedClassBody] { inClassBody = savedClassBody; });
  inClassBody = true;
  const symbol_table::Scope* scope = node.scope.get();
  auto symbol = scope && structure.name ? scope->find(structure.name->name) : nullptr;
  // The name may lead to another declaration, for instance when two share it. Only the node that
  // the symbol points back to is checked further; otherwise the body would be checked against
  // another class's symbol.
  if (!symbol || symbol->node != &node || symbol->kind != expectedKind) return KelvType::errorType();
  auto popReturn = pushReturnType(KelvType::noneType());
  // Has to come before the two assignments that follow, since the guard is there to bring back the
  // class that was current until now.
  auto restoreClass = enterClassContext();
  currentClassSymbol = symbol;
  currentClassType = TypeCreator::typeOfStruct(symbol);
  if (structure.name) visit(*structure.name);
  visitGenericParameters(structure.genericParams);
  visitChildStatements(structure.body);
  return noTypeResult();
}

// Only the nearest enclosing declaration decides. The climb passes over other nodes such as
// blocks, and reaching the root without meeting a declaration counts as not nested.
bool TypeCheckerImpl::checkNotNested(parser::Declaration& node) {
  parser::Node* up = node.parent;
  while (up && !parser::isDeclarationKind(up->kind)) up = up->parent;
  if (!up || (up->nodeKind() != NodeKind::ClassDeclaration && up->nodeKind() != NodeKind::InterfaceDeclaration)) {
    return true;
  }
  reporter.report(diag::NestedClass, {node.getLocation()});
  errorMarker->mark(node);
  return false;
}

void TypeCheckerImpl::checkBaseTypes(parser::Structure& structure) {
  for (auto& base : structure.inherits) {
    if (!base) continue;
    const KelvType type = typeOf(base.get());
    // An error type is passed over, so a base that could not be typed gets no further message
    // here. Classes and interfaces both carry the Struct tag.
    if (!type.isError() && type.getTag() != KelvType::Struct) {
      reporter.report(diag::BaseNotClassOrInterface, {base->getLocation()}, arg::symbol(type.toMessageString()));
    }
  }
}

// Runs before the constructor body is visited, so the inserted call is typed like a written one.
// Nothing is inserted without a base class or a body, or when the constructor already delegates.
void TypeCheckerImpl::insertImplicitSuperCall(parser::ConstructorDeclaration& node) {
  auto* classSymbol = symbol_table::asStruct(currentClassSymbol.get());
  if (!classSymbol || !classSymbol->hasBaseClass || !node.body) return;
  if (getConstructorDelegationCall(node)) return;
  auto callee = nodeCreator.createSuperExpression();
  // The new nodes are built by hand during checking, so each one is given the constructor's scope
  // here; name lookups through a node start from its scope.
  callee->scope = node.scope;
  auto call = nodeCreator.createCallExpression(std::move(callee), {});
  call->scope = node.scope;
  auto statement = nodeCreator.createExpressionStatement(std::move(call));
  statement->scope = node.scope;
  // Must precede the insertion, which moves the statement away and would leave a null pointer to
  // pass here.
  parser::setParent(nodeCreator, node.body.get(), statement.get());
  node.body->body.insert(node.body->body.begin(), std::move(statement));
}

KelvType TypeCheckerImpl::reportSuperWithoutBase(parser::Node& node, const std::string& className) {
  return reporter.report(diag::SuperInBaseClass, {node.getLocation()}, arg::symbol(className));
}

// Takes the types gathered by the visit of the variable declaration, where a declarator without an
// initialiser counts as none. All declarators must agree on one type, which is stored on the
// declaration and on its type node.
KelvType TypeCheckerImpl::deduceAutoType(parser::VariableDeclaration& declaration, const TypeVector& initialiserTypes) {
  // Both nodes are overwritten with the error type, so later readers of either one do not find
  // auto there.
  auto fail = [&declaration]() {
    setType(declaration, KelvType::errorType());
    if (declaration.type) setType(*declaration.type, KelvType::errorType());
    return KelvType::errorType();
  };
  if (initialiserTypes.empty()) {
    reporter.report(diag::AutoNotInitialized, {declaration.getLocation()});
    return fail();
  }
  for (const KelvType& type : initialiserTypes) {
    if (type.isError()) return fail();
  }
  TypeVector types;
  for (const KelvType& type : initialiserTypes) types.push_back(type.resolveTypeList());
  // A loop variable gets its type from the loop and not from an initialiser, so auto is handed
  // back and nothing is stored yet.
  if (hasForInOrForEachParent(&declaration)) return KelvType::autoType();
  // The smaller size bounds both index accesses in the loop.
  const std::size_t count = std::min(types.size(), declaration.declarations.size());
  for (std::size_t i = 0; i < count; ++i) {
    const KelvType& type = types[i];
    parser::Node* declarator = declaration.declarations[i].get();
    const common::SourceLocation& at = declarator ? declarator->getLocation() : declaration.getLocation();
    if (type.isNone()) {
      reporter.report(diag::AutoNotInitialized, {at});
    } else if (type.getTag() == KelvType::NestedExternalArray) {
      reporter.report(diag::AutoEmptyArray, {at});
    } else if (type.getTag() == KelvType::NestedExternalDictionary) {
      // The order of the tests picks the message. With types int and void, the second differs from
      // the first and is reported as a mismatch; a void in first place reaches the void test.
      reporter.report(diag::AutoEmptyContainer, {at});
    } else if (i > 0 && type != types[0]) {
      std::string listed;
      for (const KelvType& each : types) {
        if (!listed.empty()) listed += ", ";
        listed += "`" + each.toMessageString() + "'";
      }
      reporter.report(diag::AutoTypesDiffer, {declaration.getLocation()}, arg::types(listed));
    } else if (type.isVoid()) {
      reporter.report(diag::AutoVoid, {declaration.getLocation()});
    } else {
      // The only way on to the next declarator: every other branch has reported something and
      // falls through to the failure below.
      continue;
    }
    return fail();
  }
  KelvType deduced = types[0];
  // Mixed literals have no single element type, so an array becomes external as a whole. A
  // dictionary keeps its class, with external as its argument, provided the standard library is
  // there to supply that class.
  if (deduced.getTag() == KelvType::MixedArray) {
    deduced = KelvType::externalType();
  } else if (deduced.getTag() == KelvType::MixedDictionary) {
    deduced = stdlib.hasStandardLibrary()
                  ? TypeCreator::instantiateStruct(stdlib.getDictionaryClass(), KelvType::externalType(), NoVariance)
                  : KelvType::externalType();
  }
  setType(declaration, deduced);
  if (declaration.type) setType(*declaration.type, deduced);
  return deduced;
}

}  // namespace kelv::frontend
