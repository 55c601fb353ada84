// The call and `new` checks of TypeCheckHelper: whether a callee can be called, how the
// arguments pair up with the parameters of the chosen signature, and how a callee is named.
#include <string>

#include "compiler/diagnostics/error_reporter.h"
#include "frontend/check/conversion_rules.h"
#include "frontend/check/type_store.h"
#include "frontend/check/typecheck_helper.h"
#include "frontend/link/stdlib_symbols.h"
#include "frontend/type/creation/type_creator.h"
#include "frontend/type/type_utils.h"
#include "parser/ast/annotations.h"
#include "parser/ast/global_annotations.h"
#include "parser/ast/modifiers_resolver.h"
#include "parser/ast/nodes.h"
#include "parser/ast/queries.h"
#include "parser/ast/symbol_node.h"
#include "parser/ast/visitor.h"
#include "symbol_table/symbol.h"

namespace kelv::frontend {

namespace {

using parser::Node;
using parser::NodeKind;

bool isPlainMemberAccess(const Node* node) {
  const auto* member = parser::nodeAs<parser::MemberExpression>(node);
  return member && !member->computed;
}

// Tells whether the callee can be written as a dotted name, which decides if a diagnostic can
// mention it by name.
bool isDottedCallee(Node& callee) {
  return isKind(&callee, NodeKind::Identifier) || (isPlainMemberAccess(&callee) && isDottedNameOrThis(&callee));
}

// Searches the whole parent chain, so a call nested deep inside a constructor body also counts.
bool hasEnclosingConstructor(Node& node) {
  for (Node* above = node.parent; above != nullptr; above = above->parent) {
    if (above->nodeKind() == NodeKind::ConstructorDeclaration) return true;
  }
  return false;
}

// A generated this(...) or super(...) call has no location of its own: its diagnostics point
// at the base-class reference of the class heading.
common::SourceLocation callLocation(parser::CallExpression& call) {
  if (call.location) return *call.location;
  Node* callee = call.callee.get();
  if ((isKind(callee, NodeKind::ThisExpression) || isKind(callee, NodeKind::SuperExpression)) &&
      hasEnclosingConstructor(call)) {
    return getSuperClassReferenceLocation(&call);
  }
  return common::SourceLocation::emptyLocation();
}

// Unlike a constructor call, a `new` without a location has no substitute position and is reported
// at the empty location.
common::SourceLocation callLocation(parser::NewExpression& call) {
  return call.location ? *call.location : common::SourceLocation::emptyLocation();
}

std::string joinTypes(const std::vector<KelvType>& types) {
  std::string text;
  for (std::size_t i = 0; i < types.size(); ++i) {
    if (i != 0) text += ", ";
    text += types[i].toString();
  }
  return text;
}

// Matches the arguments with the parameters one by one and reports the first mismatch. It also
// writes to the tree as it goes, so a failure part way leaves the types and marks already set on
// earlier arguments. `call.arguments` must hold at least as many entries as `arguments`.
template <typename Call>
bool pairArguments(TypeCheckHelper& helper, const std::vector<KelvType>& arguments, const KelvType& signature,
                   Call& call, common::ErrorReporter& reporter) {
  const std::size_t n = arguments.size();
  // Asks for the parameter types laid out for n arguments. A result of another length means that
  // the signature cannot take that many.
  auto expanded = signature.getParameterTypes(n);
  if (expanded->size() != n) {
    reporter.report(diag::NoOverloadForArgumentCount, {callLocation(call)},
                    arg::symbol(helper.calleeDisplayName(*call.callee)), arg::args(std::to_string(n)));
    return false;
  }
  const bool exactCount = signature.getParameterCount() == n;
  const std::uint64_t variadic = signature.getVariadicParameterIndex();
  for (std::size_t i = 0; i < n; ++i) {
    const KelvType& argument = arguments[i];
    const KelvType& parameter = (*expanded)[i];
    // An error type on either side fails the call without a report from here, since a signature
    // message would add nothing useful about a type that is already wrong.
    if (argument.isError() || parameter.isError()) return false;
    Node* argumentNode = call.arguments[i].get();
    if (helper.rules().isImplicitlyConvertible(argument, parameter)) {
      if (argumentNode != nullptr &&
          (parameter.isPrimitive() || parameter.isArray() || parameter.getTag() == KelvType::Callable)) {
        // Records the type the argument was matched with, replacing the one on the node.
        // Parameters of other kinds leave the node's type untouched.
        type_store::setType(*argumentNode, argument);
      }
      continue;
    }
    // A whole array may be passed in place of the variadic values. With a single variadic
    // parameter of numbers, a call with one number array has n = 1 and index 0: the array does not
    // convert to a number but does convert to a number array, so it is marked. With two arrays the
    // count is no longer exact and the call fails. The plain conversion is tried first, so an
    // argument that fits as an element is not marked.
    if (exactCount && variadic == i &&
        helper.rules().isImplicitlyConvertible(argument, TypeCreator::makeArray(parameter, 1, NoVariance))) {
      if (argumentNode != nullptr) {
        type_store::setType(*argumentNode, argument);
        tc_annotation::markVariadicArrayArgument(*argumentNode);
      }
      continue;
    }
    const std::string name = helper.calleeDisplayName(*call.callee);
    // The message lists all argument types, not just the one that failed, because the signature as
    // a whole did not match.
    reporter.report(diag::NoOverloadForSignature, {callLocation(call)}, arg::symbol(name),
                    arg::signature(joinTypes(arguments)));
    return false;
  }
  return true;
}

// Checks the arguments of a call whose parameters are unknown: each has to convert to the external
// type. Unlike pairArguments, it carries on after a failure, so one call can produce several
// reports.
template <typename Call>
bool checkExternalArguments(TypeCheckHelper& helper, const std::vector<KelvType>& arguments, Call& call,
                            common::ErrorReporter& reporter) {
  bool passed = true;
  for (std::size_t i = 0; i < arguments.size(); ++i) {
    if (helper.rules().isImplicitlyConvertible(arguments[i], KelvType::externalType())) continue;
    // The type list may be longer than the argument nodes; a type without a node is reported at
    // the empty location.
    Node* argumentNode = i < call.arguments.size() ? call.arguments[i].get() : nullptr;
    const common::SourceLocation location =
        argumentNode != nullptr ? argumentNode->getLocation() : common::SourceLocation::emptyLocation();
    helper.rules().reportConversionError(arguments[i], KelvType::externalType(), location, reporter);
    passed = false;
  }
  return passed;
}

}  // namespace

// Returns true if the callee can be called. The failures are tried from the most specific to the
// least, so the user gets the most telling message; an error type or a missing callee gives false
// without one.
bool TypeCheckHelper::checkCallee(parser::CallExpression& call, const KelvType& calleeType,
                                  common::ErrorReporter& reporter) {
  if (calleeType.isError()) return false;
  if (calleeType.isExternal() || calleeType.getTag() == KelvType::Callable) return true;
  // A value of the library's function type is callable when its first type argument is a
  // signature. The emptiness test has to precede `front()`.
  if (stdlib().isFunctionType(calleeType) && calleeType.hasTypeArguments() && !calleeType.getTypeArguments()->empty() &&
      calleeType.getTypeArguments()->front().type.getTag() == KelvType::Callable) {
    return true;
  }
  if (!call.callee) return false;
  Node& callee = *call.callee;
  const auto& symbol = global_annotation::getSymbol(callee);
  // Tested before the general messages, because calling an accessor deserves its own explanation
  // even when the callee is a dotted name.
  if (symbol && modifiers().isPropertySymbol(*symbol)) {
    reporter.report(diag::AccessorCalled, {call.getLocation()});
    return false;
  }
  if (isDottedCallee(callee)) {
    reporter.report(diag::NotCallable, {callee.getLocation()}, arg::symbol(calleeDisplayName(*call.callee)));
    return false;
  }
  // What is left has no dotted name to print, such as the result of another call, so the message
  // goes without one.
  reporter.report(diag::CalleeNotCallable, {callee.getLocation()});
  return false;
}

bool TypeCheckHelper::checkCallArguments(const std::vector<KelvType>& argumentTypes, const KelvType& signature,
                                         parser::CallExpression& call, common::ErrorReporter& reporter) {
  return pairArguments(*this, argumentTypes, signature, call, reporter);
}

bool TypeCheckHelper::checkCallArguments(const std::vector<KelvType>& argumentTypes, const KelvType& signature,
                                         parser::NewExpression& call, common::ErrorReporter& reporter) {
  return pairArguments(*this, argumentTypes, signature, call, reporter);
}

bool TypeCheckHelper::checkExternalCallArguments(const std::vector<KelvType>& argumentTypes,
                                                 parser::CallExpression& call, common::ErrorReporter& reporter) {
  return checkExternalArguments(*this, argumentTypes, call, reporter);
}

bool TypeCheckHelper::checkExternalCallArguments(const std::vector<KelvType>& argumentTypes,
                                                 parser::NewExpression& call, common::ErrorReporter& reporter) {
  return checkExternalArguments(*this, argumentTypes, call, reporter);
}

// Picks a name for messages, trying the symbol, then a recorded class type, then the source text.
// The result is empty when none applies, so callers must accept an empty name.
std::string TypeCheckHelper::calleeDisplayName(parser::Expression& callee) {
  const auto symbol = global_annotation::getSymbol(callee);
  if (symbol) return memberDisplayName(callee, symbol);
  const KelvType& recorded = global_annotation::getTypeOrNone(callee);
  if (recorded.isStruct()) return recorded.toString();
  if (auto* identifier = parser::nodeAs<parser::Identifier>(&callee)) return identifier->name;
  if (isKind(&callee, NodeKind::MemberExpression) && isDottedNameOrThis(&callee)) return getExpressionFqn(callee);
  return "";
}

// Names a member of a generic class together with the type arguments of the object it is called
// on. Wherever a piece for that is missing, it falls back to the plain symbol name.
std::string TypeCheckHelper::memberDisplayName(parser::Expression& callee,
                                               const std::shared_ptr<symbol_table::Symbol>& symbol) {
  const KelvType& recorded = global_annotation::getTypeOrNone(callee);
  if (stdlib().isFunctionType(recorded)) return recorded.toString();
  if (!isPlainMemberAccess(&callee)) return symbol->name;
  auto& member = static_cast<parser::MemberExpression&>(callee);
  if (!member.object) return symbol->name;
  // The arguments come from the type of the object, while the class name below comes from the
  // declaration that encloses the member.
  auto arguments = typeUtils().getTypeArgumentsAsClass(global_annotation::getTypeOrError(*member.object));
  if (!arguments || arguments->empty()) return symbol->name;
  Node* declaration = findEnclosingDeclaration(parser::symbolNode(*symbol));
  if (!isKind(declaration, NodeKind::ClassDeclaration) && !isKind(declaration, NodeKind::InterfaceDeclaration)) {
    return symbol->name;
  }
  auto* structure = parser::asStructure(*declaration);
  const auto classSymbol = structure != nullptr ? structure->getSymbol() : nullptr;
  // The declaring class itself must be generic; otherwise the object's arguments would be printed
  // after a class that takes none.
  if (!classSymbol || !TypeCreator::typeOfSymbol(*classSymbol).isGenericWithoutArguments()) return symbol->name;
  std::string text = classSymbol->name + "<";
  for (std::size_t i = 0; i < arguments->size(); ++i) {
    if (i != 0) text += ", ";
    text += (*arguments)[i].toString();
  }
  // The member's own name is cut to its last part because the class name already stands in front.
  // For a class `Map`, arguments string and number and a member ending in `set`, the text is
  // `Map<string, number>.set`.
  return text + ">." + fqnLastPart(symbol->name);
}

}  // namespace kelv::frontend
