/*
 * Computes the types of annotation nodes from the bottom up and reports annotations that are not
 * allowed. The methods for compound types first have the checker type the children and return a
 * child's error type without a further report. Names go through a symbol lookup, a test of the
 * symbol's kind and a test for missing type arguments. Arrays, callbacks and instantiations are
 * then built by TypeCreator from the node itself, so the children must be typed before that call.
 * Variance checks climb the parent links, which therefore have to be in place.
 */
#include "frontend/check/type_reference_checker.h"

#include <string_view>

#include "compiler/diagnostics/error_reporter.h"
#include "frontend/check/type_checker.h"
#include "frontend/check/type_store.h"
#include "frontend/type/creation/type_creator.h"
#include "frontend/type/type_objects.h"
#include "parser/ast/annotations.h"
#include "parser/ast/global_annotations.h"
#include "parser/ast/queries.h"
#include "parser/ast/type_printer.h"
#include "symbol_table/scope.h"
#include "symbol_table/symbol.h"

namespace kelv::frontend {

using parser::NodeKind;

namespace {

// Null gives false, so the loops that climb through enclosing type nodes also stop at the root of
// the tree.
bool isTypeNode(const parser::Node* node) {
  if (!node) return false;
  switch (node->nodeKind()) {
    case NodeKind::IdentifierType:
    case NodeKind::MemberedType:
    case NodeKind::ArrayType:
    case NodeKind::CallbackType:
    case NodeKind::GenericInstantiationType:
    case NodeKind::NullableType:
    case NodeKind::ExistentType:
      return true;
    default:
      return false;
  }
}

// Compares against the return type slot itself, so a type nested inside the return type, such as
// the element of an array, does not count.
bool isReturnTypeOfParent(parser::Node& node) {
  parser::Node* parent = node.parent;
  if (!parent) return false;
  switch (parent->nodeKind()) {
    case NodeKind::FunctionDeclaration:
      return parser::nodeCast<parser::FunctionDeclaration>(parent)->returnType.get() == &node;
    case NodeKind::FunctionExpression:
      return parser::nodeCast<parser::FunctionExpression>(parent)->returnType.get() == &node;
    case NodeKind::CallbackType:
      return parser::nodeCast<parser::CallbackType>(parent)->returnType.get() == &node;
    default:
      return false;
  }
}

std::string symbolName(const symbol_table::Symbol& symbol) { return symbol.name; }

}  // namespace

KelvType TypeReferenceChecker::typeOfIdentifierType(parser::IdentifierType& node) {
  if (node.keyword) {
    const std::string& keyword = node.name;
    // These two keywords depend on where they stand, so they are checked by position before the
    // general primitive lookup.
    if (std::string_view(keyword) == "auto") return typeOfAutoKeyword(node);
    if (std::string_view(keyword) == "void") return typeOfVoidKeyword(node);
    return TypeCreator::primitiveTypeByName(node);
  }
  // Read in place when linking bound the name: most type names are.
  std::shared_ptr<symbol_table::Symbol> lookedUp;
  // Points either at the pointer held by the annotation or at the local `lookedUp`, which avoids
  // copying a shared pointer for names that are already bound.
  const std::shared_ptr<symbol_table::Symbol>* bound = &global_annotation::getSymbol(node);
  if (!*bound) {
    // The name alone: the head of a dotted type is resolved one member at a time by the enclosing types.
    // Where clauses of methods hang off the method without a scope of their own.
    const symbol_table::Scope* scope = nullptr;
    // Starts at the node and takes the nearest scope up the parent chain. Without any scope the
    // lookup is skipped and the result is the error type.
    for (parser::Node* at = &node; at && !scope; at = at->parent) scope = at->scope.get();
    if (scope) lookedUp = symbol_table::lookupQualified(scope, node.name, symbol_table::MergedModules);
    bound = &lookedUp;
  }
  const std::shared_ptr<symbol_table::Symbol>& symbol = *bound;
  // Neither an unresolved name nor a conflicting one is reported here; the error type alone
  // carries the failure to the caller.
  if (!symbol || symbol->kind == symbol_table::Conflict) return KelvType::errorType();
  // Non-null only when the lookup above found the symbol, so a binding that was already there is
  // not written again.
  if (lookedUp) global_annotation::setSymbol(node, symbol);
  if (!acceptsSymbolKind(node, *symbol, node)) return KelvType::errorType();
  KelvType type = TypeCreator::typeOfSymbol(*symbol);
  if (!checkTypeArgumentsGiven(node, type)) return KelvType::errorType();
  return type;
}

// Accepts void directly in a return type slot. A wrapped void is an error even there, because its
// parent is then the wrapper and not the function.
KelvType TypeReferenceChecker::typeOfVoidKeyword(parser::IdentifierType& node) {
  if (isReturnTypeOfParent(node)) return KelvType::voidType();
  parser::Node* outer = nullptr;
  bool nullable = false;
  bool existent = false;
  // Climbs through nullable and existent wrappers only, leaving `outer` at the outermost one so
  // that the report covers the whole annotation.
  for (parser::Node* up = node.parent; up; up = up->parent) {
    if (up->nodeKind() == NodeKind::NullableType) {
      nullable = true;
    } else if (up->nodeKind() == NodeKind::ExistentType) {
      existent = true;
    } else {
      break;
    }
    outer = up;
  }
  if (!outer) return reporter_->report(diag::VoidMisplaced, {node.getLocation()});
  // The suffix comes from the two flags and not from the nesting: with both wrappers it is "?+" in
  // either order, with the nullable one alone "?", and otherwise "+".
  const std::string suffix = nullable && existent ? "?+" : nullable ? "?" : "+";
  return reporter_->report(diag::OptionalVoid, {outer->getLocation()}, arg::type("void" + suffix));
}

KelvType TypeReferenceChecker::typeOfAutoKeyword(parser::IdentifierType& node) {
  parser::Node* declaration = node.parent;
  bool allowed = declaration && declaration->nodeKind() == NodeKind::VariableDeclaration;
  if (allowed) {
    // Steps over the node that holds the declaration, then over modifiers, to reach what encloses
    // the variable. A class or interface there means a field, for which auto is refused; having
    // nothing there is accepted.
    parser::Node* up = declaration->parent ? declaration->parent->parent : nullptr;
    while (up && up->nodeKind() == NodeKind::StatementModifier) up = up->parent;
    allowed = !up || (up->nodeKind() != NodeKind::ClassDeclaration && up->nodeKind() != NodeKind::InterfaceDeclaration);
  }
  if (!allowed) return reporter_->report(diag::AutoMisplaced, {node.getLocation()});
  return KelvType::autoType();
}

// Tells whether the symbol can stand as a type, and reports it if not. `printed` is used for the
// text of the message alone.
bool TypeReferenceChecker::acceptsSymbolKind(parser::Node& node, const symbol_table::Symbol& symbol,
                                             parser::Type& printed) {
  switch (symbol.kind) {
    case symbol_table::ClassKind:
    case symbol_table::InterfaceKind:
    case symbol_table::EnumKind:
    case symbol_table::GenericParameterKind:
      return true;
    case symbol_table::ModuleKind:
      // A module is fine as a step inside a dotted type: in `m.C` the name `m` passes, while an
      // annotation consisting of `m` alone is reported.
      if (node.parent && node.parent->nodeKind() == NodeKind::MemberedType) return true;
      break;
    default:
      break;
  }
  reporter_->report(diag::TypeExpected, {node.getLocation()}, arg::name(typeToString(printed)));
  return false;
}

// A generic type may appear bare just as the base of an instantiation. In `A<A>` with a generic A,
// the first name passes and the second is reported, since it is an argument and not the base.
bool TypeReferenceChecker::checkTypeArgumentsGiven(parser::Node& node, const KelvType& type) {
  if (!type.isGenericWithoutArguments()) return true;
  parser::Node* parent = node.parent;
  if (auto* instantiation = parser::nodeAs<parser::GenericInstantiationType>(parent);
      instantiation && instantiation->base.get() == &node) {
    return true;
  }
  reporter_->report(diag::TypeArgumentsRequired, {node.getLocation()}, arg::symbol(type.toMessageString()));
  return false;
}

KelvType TypeReferenceChecker::typeOfMemberedType(parser::MemberedType& node) {
  // Dotted types resolve from the left: for `a.b.C` this call types `a.b`, which in turn types
  // `a`.
  KelvType base = checker_->typeOf(node.base.get());
  if (base.isError()) return base;
  if (!node.member) return KelvType::errorType();
  auto [type, symbol] = checker_->resolveMember(node.member->name, node, base);
  // Without a symbol there is no kind to test, so whatever type the member resolution gave is
  // passed on.
  if (!symbol) return type;
  global_annotation::setSymbol(node, symbol);
  if (!acceptsSymbolKind(node, *symbol, node)) return KelvType::errorType();
  // A resolved member may come back without a type, in which case the type is derived from its
  // symbol.
  if (type.isNone()) type = TypeCreator::typeOfSymbol(*symbol);
  if (!checkTypeArgumentsGiven(node, type)) return KelvType::errorType();
  // The member name is a node of its own and gets the type too, unless it already has one.
  type_store::setTypeIfNone(*node.member, type);
  return type;
}

// Returns false only for a variance nested in another one. A misplaced variance is reported but
// returns true, so the callers go on and the annotation still gets a type.
bool TypeReferenceChecker::checkVariances(parser::Node& node) {
  if (isVarianceAllowedHere(node)) {
    if (isInsideVarianceAnnotation(node)) {
      reporter_->report(diag::SeveralVariances, {node.getLocation()});
      return false;
    }
  } else {
    reporter_->report(diag::VarianceMisplaced, {node.getLocation()});
  }
  return true;
}

KelvType TypeReferenceChecker::typeOfArrayType(parser::ArrayType& node) {
  KelvType element = checker_->typeOf(node.elementType.get());
  if (element.isError()) return element;
  if (node.variance == parser::Variance::None) {
    // An existent element is refused only in an array without variance; the other branch tests for
    // a class-like element instead.
    if (element.getTag() == KelvType::Optional && element.isExistent()) {
      return reporter_->report(diag::ExistentArrayElement, {node.getLocation()}, arg::type(element.toMessageString()));
    }
  } else {
    if (!checkVariances(node)) return KelvType::errorType();
    if (!element.isStructLike()) {
      // Reported without returning: the array type is still created, so code using the annotation
      // has a type to work with.
      reporter_->report(diag::VarianceOnNonClass, {node.getLocation()}, arg::type(element.toMessageString()));
    }
  }
  return TypeCreator::createForArrayNode(node);
}

KelvType TypeReferenceChecker::typeOfCallbackType(parser::CallbackType& node) {
  KelvType returned = checker_->typeOf(node.returnType.get());
  if (returned.isError()) return returned;
  // When this field is set the parameters are not typed at all; the whole signature is printed in
  // the message.
  if (node.variadicIndexes) {
    return reporter_->report(diag::SeveralVariadicParameters, {node.getLocation()}, arg::signature(typeToString(node)));
  }
  for (auto& parameter : node.cbParams) {
    if (checker_->typeOf(parameter.get()).isError()) return KelvType::errorType();
  }
  return TypeCreator::createForCallbackNode(node);
}

KelvType TypeReferenceChecker::typeOfNullableType(parser::NullableType& node) {
  KelvType inner = checker_->typeOf(node.type.get());
  // Error and none are handed back unwrapped, so callers can still recognise them by a plain test.
  // typeOfExistentType keeps the same rule.
  if (inner.isError() || inner.isNone()) return inner;
  return TypeCreator::makeNullable(inner);
}

KelvType TypeReferenceChecker::typeOfExistentType(parser::ExistentType& node) {
  KelvType inner = checker_->typeOf(node.type.get());
  if (inner.isError() || inner.isNone()) return inner;
  return TypeCreator::makeExistent(inner);
}

KelvType TypeReferenceChecker::typeOfGenericInstantiationType(parser::GenericInstantiationType& node) {
  if (!node.base) return KelvType::errorType();
  KelvType base = checker_->typeOf(node.base.get());
  if (base.isError()) return base;
  // The base has to be generic and still lack its arguments. It gets this far bare because
  // checkTypeArgumentsGiven lets the base slot of an instantiation through.
  if (!base.isGenericWithoutArguments()) {
    return reporter_->report(diag::NotGeneric, {node.getLocation()}, arg::symbol(typeToString(*node.base)));
  }
  if (node.hasVariances() && !checkVariances(node)) return KelvType::errorType();
  // Arguments and variances are parallel lists, and the shorter one bounds the loop so that
  // neither is read past its end.
  const std::size_t count = std::min(node.genericArguments.size(), node.variances.size());
  std::size_t kept = 0;
  for (std::size_t i = 0; i < count; ++i) {
    KelvType argument = checker_->typeOf(node.genericArguments[i].get());
    if (argument.isError()) return argument;
    if (node.variances[i] != parser::Variance::None && !argument.isStructLike()) {
      reporter_->report(diag::VarianceOnNonClass, {node.getLocation()}, arg::type(argument.toMessageString()));
    }
    // Reads the type recorded on the argument, so it comes after the typing. Its result is
    // ignored: the report is made, but the instantiation is still built, unlike in
    // checkGenericInstantiation.
    checkExistentGenericArgument(*node.genericArguments[i], *node.base);
    ++kept;
  }
  auto symbol = base.getSymbol();
  if (!symbol) return KelvType::errorType();
  global_annotation::setSymbol(node, symbol);
  auto* parameters = getGenericParameters(*symbol);
  if (!parameters) return reporter_->report(diag::NotGeneric, {node.getLocation()}, arg::symbol(symbolName(*symbol)));
  // Compares the arguments handled in the loop with the declared parameters: one argument for a
  // class with two parameters gives 1 against 2 and is reported.
  if (kept != parameters->size()) {
    return reporter_->report(diag::GenericArgumentCount, {node.getLocation()}, arg::fqn(symbolName(*symbol)),
                             arg::expect(std::to_string(parameters->size())),
                             arg::received(std::to_string(node.genericArguments.size())));
  }
  return TypeCreator::createForGenericInstantiationNode(node);
}

// Returns false after reporting an existent type used as a generic argument. An argument with no
// recorded type passes.
bool TypeReferenceChecker::checkExistentGenericArgument(parser::Node& argument, parser::Node& base) {
  const KelvType& type = global_annotation::getTypeOrNone(argument);
  if (type.getTag() != KelvType::Optional || !type.isExistent()) return true;
  if (auto* identifier = parser::nodeAs<parser::Identifier>(&base)) {
    const std::string& baseName = identifier->name;
    // Exempt by its spelling alone; the symbol behind the identifier is not consulted.
    if (baseName == "unsafe_cast") return true;
  }
  auto symbol = global_annotation::getSymbol(base);
  const std::string fqn = symbol ? symbol->name : global_annotation::getTypeOrError(base).toMessageString();
  reporter_->report(diag::ExistentGenericArgument, {argument.getLocation()}, arg::type(type.toMessageString()),
                    arg::genericFqn(fqn));
  return false;
}

bool TypeReferenceChecker::isVarianceAllowedHere(parser::Node& node) {
  // Skips the enclosing type nodes to find what carries the whole annotation, so a nested array is
  // judged by the same owner as the outermost type.
  parser::Node* up = node.parent;
  while (isTypeNode(up)) up = up->parent;
  if (!up) return false;
  switch (up->nodeKind()) {
    case NodeKind::VariableDeclaration:
    case NodeKind::FunctionDeclaration:
      return true;
    case NodeKind::FormalParameter: {
      parser::Node* next = up->parent;
      while (next && next->nodeKind() == NodeKind::ParameterModifier) next = next->parent;
      // Parameters accept variance except the one of a catch clause; modifiers between the
      // parameter and its owner are skipped first.
      return !next || next->nodeKind() != NodeKind::CatchClause;
    }
    default:
      return false;
  }
}

bool TypeReferenceChecker::isInsideVarianceAnnotation(parser::Node& node) {
  parser::Node* child = &node;
  // `child` trails one step behind `up`, so at each instantiation it is the argument, or the base,
  // through which the climb arrived.
  for (parser::Node* up = node.parent; isTypeNode(up); child = up, up = up->parent) {
    if (auto* array = parser::nodeAs<parser::ArrayType>(up); array && array->variance != parser::Variance::None) {
      return true;
    }
    if (auto* instantiation = parser::nodeAs<parser::GenericInstantiationType>(up)) {
      for (std::size_t i = 0; i < instantiation->genericArguments.size() && i < instantiation->variances.size(); ++i) {
        // Only the variance of the slot climbed through counts. If the first argument has a
        // variance and the second has none, a node below the second is not inside a variance at
        // this level.
        if (instantiation->genericArguments[i].get() == child &&
            instantiation->variances[i] != parser::Variance::None) {
          return true;
        }
      }
    }
  }
  return false;
}

}  // namespace kelv::frontend
