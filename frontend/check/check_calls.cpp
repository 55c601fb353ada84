// Typing of calls: the intrinsic calls, the callee and its overloads, the specialisation of the
// callee by the generic arguments of its object, the argument check and generic inference.
#include "compiler/diagnostics/error_reporter.h"
#include "frontend/check/generic_args_inferencer.h"
#include "frontend/check/overload_chooser.h"
#include "frontend/check/type_checker_impl.h"
#include "frontend/check/type_reference_checker.h"
#include "frontend/check/type_store.h"
#include "frontend/check/typecheck_helper.h"
#include "frontend/link/stdlib_symbols.h"
#include "frontend/type/creation/type_creator.h"
#include "frontend/type/type_utils.h"
#include "frontend/type/utils/generic_constraints.h"
#include "parser/ast/annotations.h"
#include "parser/ast/global_annotations.h"
#include "parser/ast/nodes.h"
#include "parser/ast/queries.h"
#include "parser/ast/symbol_node.h"
#include "symbol_table/symbol.h"

namespace kelv::frontend {

namespace {

using parser::Node;
using parser::NodeKind;
using SymbolPtr = TypeCheckerImpl::SymbolPtr;
namespace ga = global_annotation;

// Accepts a.b and gives null for a[b], so that callers can rely on a property that is a plain name
// and may carry a symbol.
parser::MemberExpression* asPlainMember(Node* node) {
  auto* member = parser::nodeAs<parser::MemberExpression>(node);
  if (!member) return nullptr;
  return member->computed ? nullptr : member;
}

// Folds three cases into one null: no symbol, a symbol without a node, and a declaration that is
// not a function.
parser::FunctionDeclaration* asFunctionDeclaration(const SymbolPtr& symbol) {
  if (!symbol || symbol->node == nullptr) return nullptr;
  auto* node = parser::symbolNode(*symbol);
  return parser::nodeAs<parser::FunctionDeclaration>(node);
}

// A null or empty map returns the type unchanged, so the result of a map lookup can be passed on
// untested.
KelvType substituted(ITypeUtils& utils, const KelvType& type, const std::shared_ptr<const SubstitutionMap>& map) {
  return map && !map->empty() ? utils.substituteGenericArguments(type, map) : type;
}

// A missing argument gives the none type, so an intrinsic called with too few arguments never
// reads past the end of the list.
KelvType visitedArgument(TypeCheckerImpl& checker, parser::CallExpression& call, std::size_t index) {
  return index < call.arguments.size() ? checker.visitOptionalChild(call.arguments[index]) : KelvType::noneType();
}

// unsafe_cast<T>(value): T whatever the value is, unless the value is already wrong.
KelvType typeUnsafeCast(TypeCheckerImpl& checker, parser::CallExpression& call) {
  // Stays none when the call names no target type, and none is then the type of the cast.
  KelvType target = KelvType::noneType();
  if (isKind(call.callee.get(), NodeKind::GenericInstantiation)) {
    auto& instantiation = static_cast<parser::GenericInstantiation&>(*call.callee);
    // This path does not visit the callee, so both the instantiation and its base are given a type
    // here; otherwise they would be left untyped.
    type_store::setType(instantiation, KelvType::externalType());
    if (instantiation.base) type_store::setType(*instantiation.base, KelvType::externalType());
    const KelvType value =
        call.arguments.empty() ? KelvType::noneType() : visitedArgument(checker, call, call.arguments.size() - 1);
    if (!instantiation.genericArguments.empty() && instantiation.genericArguments.front()) {
      target = checker.typeOf(instantiation.genericArguments.front().get());
    }
    return value.isError() ? KelvType::errorType() : target;
  }
  if (call.callee) type_store::setType(*call.callee, KelvType::externalType());
  const KelvType value =
      call.arguments.empty() ? KelvType::noneType() : visitedArgument(checker, call, call.arguments.size() - 1);
  return value.isError() ? KelvType::errorType() : target;
}

// The flag is needed because none is also a possible type of a handled call, for example one
// without arguments, so the returned type alone cannot tell the caller whether to go on.
KelvType typeIntrinsicCall(TypeCheckerImpl& checker, parser::CallExpression& call, bool& handled) {
  handled = true;
  if (annotation::isUnsafeCast(call)) return typeUnsafeCast(checker, call);
  if (annotation::isAllowPrivate(call)) {
    if (call.callee) type_store::setType(*call.callee, KelvType::externalType());
    return visitedArgument(checker, call, 0);
  }
  if (annotation::isDceFlag(call)) {
    if (call.callee) type_store::setType(*call.callee, KelvType::externalType());
    // The first argument is given its type without a visit; the type of the call is that of the
    // second.
    if (!call.arguments.empty() && call.arguments.front())
      type_store::setType(*call.arguments.front(), KelvType::stringType());
    return visitedArgument(checker, call, 1);
  }
  handled = false;
  return KelvType::noneType();
}

// The order of the steps matters. Arguments are typed before the callee, because an overload is
// chosen by their types, and because the guard of a call nested in them would otherwise clear the
// optional state that this callee leaves. The callee's type is then specialised, first by the
// generic arguments of its object or class and then by the function's own parameters, before the
// arguments are checked and the remaining parameters inferred. A step that fails ends the call
// with the error type.
KelvType typeCall(TypeCheckerImpl& checker, parser::CallExpression& call) {
  bool handled = false;
  const KelvType intrinsic = typeIntrinsicCall(checker, call, handled);
  if (handled) return intrinsic;

  Node* callee = call.callee.get();
  if (isKind(callee, NodeKind::ThisExpression) || isKind(callee, NodeKind::SuperExpression)) {
    KelvType constructed = checker.typeThisOrSuperCall(call);
    // None means that the special rule does not apply, and the call is typed like any other.
    if (!constructed.isNone()) return constructed;
  }

  auto [ok, argumentTypes] = checker.typeArguments(call.arguments);
  if (!ok) {
    // The callee is still visited, so that its own errors are reported too, but no overload is
    // chosen from argument types already known to be wrong.
    checker.visitOptionalChild(call.callee);
    return KelvType::errorType();
  }
  KelvType calleeType = checker.resolveCallTarget(call, argumentTypes).resolveTypeList();
  callee = call.callee.get();  // the visit may have replaced it
  if (callee == nullptr || !checker.helper->checkCallee(call, calleeType, checker.reporter)) {
    return KelvType::errorType();
  }
  // Read only after resolveCallTarget, which replaces the symbol of an overload set on the callee
  // with the chosen candidate.
  const SymbolPtr symbol = ga::getSymbol(*callee);

  parser::MemberExpression* member = asPlainMember(callee);
  if (member != nullptr && !calleeType.isExternalOrReturnsExternal()) {
    if (member->object) {
      // The object's type arguments replace the class parameters: if a method of C<T> returns T,
      // calling it on a C<string> gives a signature that returns string.
      calleeType = substituted(checker.typeUtils, calleeType,
                               checker.typeUtils.getSubstitutionMap(ga::getTypeOrError(*member->object)));
    }
    // A sort that takes no parameters gets no comparison from the caller, so the elements
    // themselves must be comparable.
    if (calleeType.getTag() == KelvType::Callable && calleeType.getParameterCount() == 0 && symbol &&
        symbol->name == "System.Array.sort" && !checker.checkArraySortElement(call, *call.callee)) {
      return KelvType::errorType();
    }
  } else if (member == nullptr && isKind(callee, NodeKind::Identifier) && !calleeType.isExternalOrReturnsExternal()) {
    // A bare name has no object to take type arguments from; if it is a method, the class being
    // checked supplies them.
    calleeType = substituted(checker.typeUtils, calleeType, checker.ownerClassSubstitutionMap(symbol));
  }

  if (calleeType.isGenericWithoutArguments()) {
    parser::FunctionDeclaration* function = asFunctionDeclaration(symbol);
    if (function != nullptr && hasGenericParameters(*symbol)) {
      calleeType = checker.typeUtils.instantiateWithOwnGenericParameters(calleeType, *function);
    }
  }

  // For a value of the library's function type, the callable is the first type argument. Arguments
  // are checked against that inner signature, while calleeType keeps the wrapper and is what the
  // callee node receives.
  KelvType signature = calleeType;
  if (checker.stdlib.isFunctionType(calleeType) && calleeType.hasTypeArguments() &&
      !calleeType.getTypeArguments()->empty()) {
    signature = calleeType.getTypeArguments()->front().type;
  }

  if (calleeType.isExternal()) {
    checker.helper->checkExternalCallArguments(argumentTypes, call, checker.reporter);
  } else if (!checker.helper->checkCallArguments(argumentTypes, signature, call, checker.reporter)) {
    return KelvType::errorType();
  }

  if (calleeType.getTag() == KelvType::Callable) {
    checker.inferencer->infer(calleeType, call, argumentTypes, checker.reporter);
    // Inference may have changed calleeType, so the earlier copy is renewed; otherwise the return
    // type read below could still name parameters that are now known.
    signature = calleeType;
  }
  if (signature.isNone() || signature.isError()) return KelvType::errorType();
  type_store::setType(*call.callee, calleeType);
  KelvType returned = signature.getReturnType();
  if (checker.pendingOptionalCall) returned = TypeCreator::makeOptional(returned, checker.pendingOptionalKind);
  return returned;
}

}  // namespace

KelvType TypeCheckerImpl::visitWithResult(parser::CallExpression& node) {
  // What this call's callee left pending never reaches another call, whichever way it ends.
  common::ScopeGuard clearPending([this] {
    pendingOptionalCall = false;
    pendingOptionalKind = 0;
  });
  return typeCall(*this, node);
}

// Goes on after a wrong argument, so that each one reports its own errors. An empty slot adds the
// none type, which keeps the types aligned with the arguments by index.
std::pair<bool, TypeVector> TypeCheckerImpl::typeArguments(
    std::vector<std::unique_ptr<parser::Expression>>& arguments) {
  bool ok = true;
  TypeVector types;
  types.reserve(arguments.size());
  for (auto& slot : arguments) {
    types.push_back(visitOptionalChild(slot));
    if (types.back().isError()) ok = false;
  }
  return {ok, std::move(types)};
}

// Takes the slot and not the node, because a visit may replace the node in it. The type is read
// from the shared `result` at once, before another visit overwrites it.
KelvType TypeCheckerImpl::visitOptionalChild(std::unique_ptr<parser::Expression>& slot) {
  if (!slot) return KelvType::noneType();
  visitChildExpression(slot);
  return result;
}

// Visits the callee and, if its symbol stands for an overload set, picks the candidate that fits
// the argument types. A callee without overloads keeps the type of its visit. No match gives the
// error type, and more than one is reported as ambiguous.
KelvType TypeCheckerImpl::resolveCallTarget(parser::CallExpression& call, TypeVector& argumentTypes) {
  const KelvType calleeType = visitOptionalChild(call.callee);
  if (calleeType.isError() || !call.callee) return calleeType;
  parser::Expression& callee = *call.callee;
  const SymbolPtr overloaded = ga::getSymbol(callee);
  if (!overloaded || overloaded->kind != symbol_table::OverloadedKind) return calleeType;

  // Choosing reads the set and adds nothing to it.
  const symbol_table::SymbolSet& candidates = symbol_table::getOverloadSet(*overloaded);
  if (candidates.empty()) return KelvType::errorType();
  parser::GenericInstantiation* instantiation = parser::nodeAs<parser::GenericInstantiation>(&callee);
  // In f<T>(x) the name sits in the base of the instantiation; in f(x) the callee itself is the
  // base.
  Node* base = instantiation != nullptr ? instantiation->base.get() : &callee;
  parser::MemberExpression* baseMember = asPlainMember(base);

  std::shared_ptr<const SubstitutionMap> map;
  // Computed access counts here as well, unlike for baseMember: the map needs only the type of the
  // object, not a property name.
  if (auto* access = parser::nodeAs<parser::MemberExpression>(base)) {
    if (access->object) map = typeUtils.getSubstitutionMap(ga::getTypeOrError(*access->object));
  } else {
    // The first candidate stands for the whole set when the owner class is looked up; the test for
    // an empty set above ensures that it exists.
    map = ownerClassSubstitutionMap(candidates.front());
  }

  // One captured pointer: the adjuster is stored without an allocation.
  struct AdjustContext {
    ITypeUtils& utils;
    const std::shared_ptr<const SubstitutionMap>& map;
    parser::GenericInstantiation* instantiation;
  } context{typeUtils, map, instantiation};
  // Brings a candidate to the form it has at this call before it is compared: the class parameters
  // are replaced first, then the function's own, by the arguments written at the call if there are
  // any. The context refers to locals, so the adjuster must not outlive this method.
  auto adjust = [&context](KelvType* type, symbol_table::Symbol* symbol) {
    if (context.map && !context.map->empty()) *type = context.utils.substituteGenericArguments(*type, context.map);
    auto* function = parser::nodeAs<parser::FunctionDeclaration>(parser::symbolNode(*symbol));
    if (!function || !hasGenericParameters(*symbol)) return;
    *type = context.instantiation != nullptr
                ? context.utils.instantiateWithExplicitArguments(*type, *function, *context.instantiation)
                : context.utils.instantiateWithOwnGenericParameters(*type, *function);
  };
  const Maybe<std::vector<SymbolPtr>> chosen = overloadChooser->choose(argumentTypes, candidates, adjust);
  if (!chosen || chosen->empty()) return KelvType::errorType();
  if (chosen->size() > 1) return reportAmbiguousCall(call, *chosen);

  const SymbolPtr& selected = chosen->front();
  // From here on the callee names one declaration instead of the set. The property and the base of
  // an instantiation are updated below too, so that each of these nodes gives the same symbol.
  ga::setSymbol(callee, selected);
  KelvType type =
      selected->node != nullptr ? TypeCreator::getFunctionType(*parser::symbolNode(*selected)) : KelvType::errorType();
  if (parser::MemberExpression* member = asPlainMember(&callee)) {
    if (member->property) ga::setSymbol(*member->property, selected);
  }
  if (instantiation != nullptr) {
    if (baseMember != nullptr) {
      if (baseMember->property) ga::setSymbol(*baseMember->property, selected);
      if (baseMember->object) {
        // Must happen here: typeCall applies the object's arguments only when the callee itself is
        // a member, and in a.f<T>(x) the member lies beneath the instantiation.
        type = substituted(typeUtils, type, typeUtils.getSubstitutionMap(ga::getTypeOrError(*baseMember->object)));
      }
    }
    if (base != nullptr) {
      ga::setSymbol(*base, selected);
      type_store::setType(*base, type);
    }
    // A deferred check can run now, since the base has just received its single symbol and its
    // type.
    if (tc_annotation::isInstantiationDeferred(*instantiation)) {
      type = typeReferenceChecker->checkGenericInstantiation(*instantiation);
    }
  }
  return type;
}

// Gives null, which substituted() takes as no change, unless the symbol is a function with an
// owner class and the code being checked is in a class or interface. The cast to Struct relies on
// that test of the kind.
std::shared_ptr<const SubstitutionMap> TypeCheckerImpl::ownerClassSubstitutionMap(const SymbolPtr& symbol) {
  parser::FunctionDeclaration* function = asFunctionDeclaration(symbol);
  if (function == nullptr || !ga::hasOwnerClass(*function) || !currentClassSymbol) return nullptr;
  if (currentClassSymbol->kind != symbol_table::ClassKind && currentClassSymbol->kind != symbol_table::InterfaceKind) {
    return nullptr;
  }
  return typeUtils.getHierarchySubstitutionMap(static_cast<const symbol_table::Struct*>(currentClassSymbol.get()));
}

KelvType TypeCheckerImpl::reportAmbiguousCall(parser::Expression& call, const std::vector<SymbolPtr>& candidates) {
  std::vector<common::SourceLocation> locations{call.getLocation()};
  for (const SymbolPtr& candidate : candidates) {
    auto* declaration = parser::symbolNode(*candidate);
    // A candidate without a declaration still adds an empty location, so that the entries after
    // the call match the candidates one to one.
    locations.push_back(declaration != nullptr ? declaration->getLocation() : parser::emptyLocation());
  }
  const std::string name = candidates.empty() ? std::string() : candidates.front()->name;
  return reporter.report(diag::AmbiguousCall, locations, arg::fqn(name));
}

bool TypeCheckerImpl::checkArraySortElement(parser::CallExpression& call, parser::Expression& callee) {
  KelvType element = KelvType::voidType();
  if (parser::MemberExpression* member = asPlainMember(&callee)) {
    if (member->object) {
      auto arguments = typeUtils.getTypeArgumentsAsClass(ga::getTypeOrError(*member->object));
      if (arguments && !arguments->empty()) element = arguments->front().type;
    }
  }
  // Primitive and external elements pass without the interface, and if the interface is not known
  // there is nothing to test against.
  if (element.isPrimitiveOrExternal() || !comparableInterface) return true;
  // The interface is instantiated with the element type itself, so elements of type P must be
  // comparable to P and not merely to some other type.
  const KelvType comparable = TypeCreator::instantiateStruct(comparableInterface, element, NoVariance);
  if (element.isStruct()) {
    if (comparable.isBaseStructOf(element)) return true;
  } else if (element.getTag() == KelvType::GenericParameter) {
    // One fitting constraint is enough, since whatever type is later put in for the parameter has
    // to meet it.
    for (const KelvType& constraint : getGenericParameterConstraints(element, stdlib)) {
      if (constraint.isStruct() && (constraint == comparable || comparable.isBaseStructOf(constraint))) return true;
    }
  }
  reporter.report(diag::SortNotComparable, {call.getLocation()}, arg::class_(element.toString()));
  return false;
}

}  // namespace kelv::frontend
