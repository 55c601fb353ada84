// Typing of `new` and of this(...) and super(...) calls: the constructor a call selects among
// the class's constructors, specialised by the generic arguments of the class type.
#include "compiler/diagnostics/error_reporter.h"
#include "frontend/check/overload_chooser.h"
#include "frontend/check/type_checker_impl.h"
#include "frontend/check/type_store.h"
#include "frontend/check/typecheck_helper.h"
#include "frontend/type/creation/type_creator.h"
#include "frontend/type/primitive_kinds.h"
#include "frontend/type/type_utils.h"
#include "parser/ast/global_annotations.h"
#include "parser/ast/nodes.h"
#include "parser/ast/queries.h"
#include "parser/ast/symbol_node.h"
#include "symbol_table/scope.h"
#include "symbol_table/symbol.h"

namespace kelv::frontend {

namespace {

using parser::Node;
using parser::NodeKind;
using SymbolPtr = TypeCheckerImpl::SymbolPtr;
namespace ga = global_annotation;

// A type already stored on the node wins. It is created from the syntax only when nothing, or
// none, has been stored.
KelvType typeOfTypeNode(parser::Type& node) {
  if (const KelvType* stored = ga::findType(node); stored != nullptr && !stored->isNone()) return *stored;
  return TypeCreator::create(node);
}

// Serves both node kinds, which need only offer `arguments` and `callee`. The arguments are typed
// on every path, even the failing ones, so their own errors still appear. Success yields the class
// type and not what the constructor returns.
template <typename Call>
KelvType constructorCall(TypeCheckerImpl& checker, Call& node, const KelvType& classType) {
  if (classType.isGenericWithoutArguments()) {
    checker.typeArguments(node.arguments);
    return checker.reporter.report(diag::TypeArgumentsRequired, {node.getLocation()},
                                   arg::symbol(classType.toString()));
  }
  const SymbolPtr classSymbol = classType.getSymbol();
  // No message is given here for a type without a symbol or for an interface; the caller just
  // receives the error type.
  if (!classSymbol || classSymbol->kind == symbol_table::InterfaceKind) {
    checker.typeArguments(node.arguments);
    return KelvType::errorType();
  }
  auto* members = static_cast<symbol_table::MemberedSymbol*>(classSymbol.get());
  const SymbolPtr found = members->memberScope ? members->memberScope->find(checker.constructorName) : nullptr;
  auto [ok, argumentTypes] = checker.typeArguments(node.arguments);
  if (!ok) return KelvType::errorType();
  // Every class gets a default constructor when linked; one without any is built without arguments.
  if (!found) {
    // With no constructor, zero arguments give the class type, while two arguments are reported
    // with the count 2.
    if (argumentTypes.empty()) return classType;
    return checker.reporter.report(diag::NoOverloadForArgumentCount, {node.getLocation()},
                                   arg::symbol(classType.toString()), arg::args(std::to_string(argumentTypes.size())));
  }

  const std::shared_ptr<const SubstitutionMap> map = checker.typeUtils.getSubstitutionMap(classType);
  // Replaces the class's generic parameters by the arguments of the class type: for `Box<int>`, a
  // constructor parameter of type `T` becomes int. A missing or empty map leaves the type as it
  // is.
  auto substitute = [&checker, &map](const KelvType& type) {
    return map && !map->empty() ? checker.typeUtils.substituteGenericArguments(type, map) : type;
  };
  SymbolPtr constructor = found;
  if (found->kind == symbol_table::OverloadedKind) {
    const auto& set = symbol_table::getOverloadSet(*found);
    // The callback specialises each candidate before it is compared with the arguments, so
    // overloads compete with their concrete parameter types and not with `T`.
    const Maybe<std::vector<SymbolPtr>> chosen = checker.overloadChooser->choose(
        argumentTypes, set, [&substitute](KelvType* type, symbol_table::Symbol*) { *type = substitute(*type); });
    if (!chosen || chosen->empty()) return KelvType::errorType();
    // More than one survivor means that none is better than the rest, so the call is refused
    // instead of taking the first.
    if (chosen->size() > 1) {
      checker.reportAmbiguousCall(node, *chosen);
      return KelvType::errorType();
    }
    constructor = chosen->front();
  }
  auto* declaration = parser::nodeAs<parser::ConstructorDeclaration>(parser::symbolNode(*constructor));
  if (!declaration) return KelvType::errorType();
  KelvType type = TypeCreator::getConstructorType(*declaration);
  if (type.isError()) return KelvType::errorType();
  // The specialisation given to the chooser does not reach this type, which is built afresh from
  // the declaration, so it is applied again before the arguments are checked.
  type = substitute(type);
  if (!checker.helper->checkCallArguments(argumentTypes, type, node, checker.reporter)) return KelvType::errorType();
  // Replaces what the visit of the callee stored there, so the node now names the chosen
  // constructor and its specialised type. This happens only once the arguments have passed.
  if (node.callee) {
    ga::setSymbol(*node.callee, constructor);
    type_store::setType(*node.callee, type);
  }
  return classType;
}

}  // namespace

// The cast is unchecked: a node that is not a `new` expression has to be a call expression, as it
// is for both callers here.
KelvType TypeCheckerImpl::resolveConstructorCall(parser::Expression& node, const KelvType& classType) {
  if (auto* construction = parser::nodeAs<parser::NewExpression>(&node)) {
    return constructorCall(*this, *construction, classType);
  }
  return constructorCall(*this, static_cast<parser::CallExpression&>(node), classType);
}

// Visiting the callee gives the class type, which may still lack its generic arguments. These are
// filled in first, because the constructor lookup rejects a generic class without them.
KelvType TypeCheckerImpl::typeThisOrSuperCall(parser::CallExpression& call) {
  KelvType type = visitOptionalChild(call.callee);
  if (type.isError() || !call.callee) return KelvType::errorType();
  if (type.isExternal()) return KelvType::noneType();
  if (type.isGenericWithoutArguments()) {
    auto [classNode, classSymbol] = parser::findEnclosingClass(&call);
    if (isKind(call.callee.get(), NodeKind::ThisExpression)) {
      if (classSymbol && (classSymbol->kind == symbol_table::ClassKind)) {
        // Inside the class its own parameters serve as arguments, so `this(...)` in `Box<T>`
        // builds a `Box<T>`.
        type =
            typeUtils.substituteOwnGenericParameters(type, static_cast<const symbol_table::Struct*>(classSymbol.get()));
      }
    } else if (classNode != nullptr) {
      // The arguments come from the base clause: in a class that extends `Base<int>`, `super(...)`
      // is checked against `Base<int>`.
      if (parser::Type* reference = getSuperClassReference(*classNode)) {
        type = typeUtils.substituteGenericArguments(type, typeUtils.getSubstitutionMap(typeOfTypeNode(*reference)));
      }
    }
  }
  KelvType constructed = resolveConstructorCall(call, type);
  // The callee was typed before the constructor was looked up, so its earlier symbol and type must
  // be cleared when that lookup fails.
  if (constructed.isError()) {
    ga::setSymbol(*call.callee, nullptr);
    type_store::setType(*call.callee, KelvType::errorType());
  }
  return constructed;
}

KelvType TypeCheckerImpl::visitWithResult(parser::NewExpression& node) {
  const KelvType calleeType = visitOptionalChild(node.callee);
  const SymbolPtr symbol = node.callee ? ga::getSymbol(*node.callee) : nullptr;
  if (calleeType.isError()) {
    typeArguments(node.arguments);
    return KelvType::errorType();
  }
  // The arguments must not have been typed before this point, as the constructor path types them
  // itself.
  if (symbol && (symbol->kind == symbol_table::ClassKind || symbol->kind == symbol_table::InterfaceKind)) {
    return resolveConstructorCall(node, calleeType);
  }
  auto [ok, argumentTypes] = typeArguments(node.arguments);
  if (!ok) return KelvType::errorType();
  if (calleeType.isExternal()) return KelvType::externalType();
  const common::SourceLocation& at = node.callee ? node.callee->getLocation() : node.getLocation();
  // A function may stand after `new` only if it returns external; the expression then has that
  // return type.
  if (calleeType.getTag() == KelvType::Callable) {
    const KelvType& returned = calleeType.getReturnType();
    if (!returned.isExternal()) return reporter.report(diag::FunctionNotExternal, {at});
    return helper->checkCallArguments(argumentTypes, calleeType, node, reporter) ? returned : KelvType::errorType();
  }
  // A dotted name can be quoted in the message; any other expression gets the general one.
  if (node.callee && isDottedNameOrThis(node.callee.get())) {
    return reporter.report(diag::NotInstantiable, {at}, arg::symbol(getExpressionFqn(*node.callee)));
  }
  return reporter.report(diag::NewOperand, {at});
}

}  // namespace kelv::frontend
