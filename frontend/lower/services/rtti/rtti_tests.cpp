// Instance tests against generic parameters, generic instances and interfaces, and the
// to-string of values whose type is a generic parameter constrained to `*`, `enum` or
// `function`.
#include <utility>

#include "frontend/lower/kit/transformation_helper.h"
#include "frontend/lower/kit/tree_rewriting.h"
#include "frontend/lower/kit/typed_node_creator.h"
#include "frontend/lower/services/rtti/generic_rtti_helper_impl.h"
#include "frontend/type/creation/type_creator.h"
#include "frontend/type/type_objects.h"
#include "frontend/type/utils/generic_constraints.h"
#include "parser/ast/annotations.h"
#include "parser/ast/global_annotations.h"
#include "parser/ast/nodes.h"
#include "parser/ast/queries.h"
#include "parser/ast/symbol_node.h"
#include "symbol_table/symbol.h"

namespace kelv::frontend {

using parser::NodeKind;

namespace {

// Takes over ownership of the clone under the narrower pointer type. The cast holds because the
// clone of an expression is itself an expression.
std::unique_ptr<parser::Expression> cloneExpression(const parser::Expression& expression) {
  return std::unique_ptr<parser::Expression>(static_cast<parser::Expression*>(expression.clone().release()));
}

// Looks at the outermost tag only: an optional T is tagged Optional and does not count, so callers
// that want it to must strip the wrapper first.
bool isGenericParameter(const KelvType& type) { return type.getTag() == KelvType::GenericParameter; }

// True where the declared type itself lets null through: an optional, or a generic parameter whose
// constraint admits null.
bool needsSpecNullGuard(const KelvType& valueType) {
  return valueType.getTag() == KelvType::Optional ||
         (isGenericParameter(valueType) && hasNullableConstraint(valueType));
}

}  // namespace

// Builds "value != null && test(value)". The right side is evaluated only for a value that is not
// null, so the test may read members from it.
GenericRttiHelperImpl::ExpressionPtr GenericRttiHelperImpl::withNullGuard(
    ExpressionPtr value, const std::function<ExpressionPtr(ExpressionPtr)>& test) {
  // The copy must be made in a statement of its own, before the value is moved into the test; the
  // order in which call arguments are evaluated is not fixed.
  auto notNull = helper_.createEqualityTest(true, cloneExpression(*value));
  return nodes().createLogicalExpression(parser::LogicalExpression::And, std::move(notNull), test(std::move(value)),
                                         KelvType::boolType());
}

// The order of the branches matters: type arguments are looked at before the interface check, so a
// generic interface such as Bar<int> is tested by its descriptor fields and not by a marker. A
// target that is neither a generic parameter nor a struct gives the literal false.
GenericRttiHelperImpl::ExpressionPtr GenericRttiHelperImpl::createInstanceTest(ExpressionPtr value,
                                                                               const KelvType& type,
                                                                               const EnclosingFunctionStack& stack) {
  // Type and scope are read now because the value is moved away in the branches below.
  KelvType valueType = global_annotation::getTypeOrNone(*value);
  ScopeRef scope = value->scope;
  const KelvType& target = type.stripOptional();
  ExpressionPtr test;
  if (isGenericParameter(target)) {
    test = genericParameterTest(std::move(value), target, stack);
  } else if (target.isStruct() && target.hasTypeArguments()) {
    test = genericInstanceTest(std::move(value), target, stack);
  } else if (target.isStruct() && target.isInterfaceType()) {
    test = interfaceTest(std::move(value), target);
  } else if (target.isStruct()) {
    // A class without type arguments keeps a real instanceof, and returns before the result types
    // are noted, which is done only for the tests built in its place.
    return nodes().createBinaryExpression(parser::BinaryExpression::Instanceof, std::move(value),
                                          nodes().createClassTypeReference(target, scope), KelvType::boolType());
  } else {
    return nodes().createBooleanLiteral(false, scope);
  }
  annotation::setBinExprResultTypes(*test, valueType, type);
  return test;
}

void GenericRttiHelperImpl::declareInstanceTestMembers(const KelvType& type, std::vector<std::string>& names) {
  // As createInstanceTest would for a descriptor's parameter (of external type), member by
  // member: declared if new, then named by the access the test reads it through.
  auto read = [&](const SymbolPtr& member) {
    // Adds one internal name for each member that is missing or still has no name; a member
    // already named adds nothing.
    if (!member || member->name.empty()) names.push_back(nodes().makeInternalName());
  };
  if (!type.isStructLike()) return;
  const KelvType& target = type.stripOptional();
  if (!target.isStruct()) return;
  SymbolPtr symbol = target.getSymbol();
  if (target.hasTypeArguments()) {
    auto* parameters = symbol ? getGenericParameters(*symbol) : nullptr;
    const std::size_t count = target.getTypeArguments()->size();
    // Mirrors genericInstanceTest, which answers false in these cases without reading a field, so
    // no field needs declaring.
    if (count == 0 || !parameters || parameters->size() != count) return;
    auto& declaration = *parser::symbolNode<parser::Declaration>(*symbol);
    for (const auto& parameter : *parameters) read(helper_.getOrCreateGenericParamField(declaration, *parameter));
  } else if (target.isInterfaceType()) {
    read(markerMember(*parser::symbolNode<parser::Declaration>(*symbol)));
  }
}

// Hands the question to the parameter's descriptor at run time: the result calls the descriptor's
// instance check with the value, cast to the external type.
GenericRttiHelperImpl::ExpressionPtr GenericRttiHelperImpl::genericParameterTest(ExpressionPtr value,
                                                                                 const KelvType& parameter,
                                                                                 const EnclosingFunctionStack& stack) {
  KelvType valueType = global_annotation::getTypeOrNone(*value);
  ScopeRef scope = value->scope;
  // Used for both returns below, with and without the null guard, so the call is put together in
  // one place.
  auto build = [&](ExpressionPtr v) -> ExpressionPtr {
    auto descriptor = genericParameterDescriptor(parameter, scope, stack);
    auto isInstance =
        helper_.createInternalMemberAccess(std::move(descriptor), IsInstanceKind, KelvType::externalType());
    ExpressionList arguments;
    arguments.push_back(helper_.createUnsafeCast(std::move(v), KelvType::externalType()));
    return nodes().createCallExpression(std::move(isInstance), std::move(arguments), KelvType::boolType());
  };
  // The descriptor's own test already answers false for null.
  if (needsSpecNullGuard(valueType)) return withNullGuard(std::move(value), build);
  return build(std::move(value));
}

// Compares the descriptor fields of the value with those of the wanted type. For Pair<K, V> tested
// against Pair<int, string> the result is: value is not null, and its field for K equals the
// descriptor of int, and its field for V equals the descriptor of string.
GenericRttiHelperImpl::ExpressionPtr GenericRttiHelperImpl::genericInstanceTest(ExpressionPtr value,
                                                                                const KelvType& type,
                                                                                const EnclosingFunctionStack& stack) {
  ScopeRef scope = value->scope;
  SymbolPtr classSymbol = type.getSymbol();
  const auto& arguments = *type.getTypeArguments();
  auto* parameters = classSymbol ? getGenericParameters(*classSymbol) : nullptr;
  std::size_t count = arguments.size();
  // Without parameters to compare one by one there is no field to read, so the answer is false.
  // Past this line count is at least 1, which the steps below rely on.
  if (count == 0 || !parameters || parameters->size() != count) return nodes().createBooleanLiteral(false, scope);
  auto& declaration = *parser::symbolNode<parser::Declaration>(*classSymbol);

  // The fields are read from the value, so a null value must not reach them: the test is
  // guarded whatever the value's declared type (a class-typed value may hold null).
  std::vector<ExpressionPtr> terms;
  // An instance's own this is not null, so it goes without the guard.
  if (value->kind != NodeKind::ThisExpression)
    terms.push_back(helper_.createEqualityTest(true, cloneExpression(*value)));
  for (std::size_t i = 0; i < count; ++i) {
    // Each term needs an expression of its own: copies for all but the last, which takes the
    // original. With two arguments, i = 0 clones and i = 1 moves, so the value is still there
    // whenever it is copied.
    ExpressionPtr object = i + 1 == count ? std::move(value) : cloneExpression(*value);
    auto field = helper_.createGenericParamFieldAccess(std::move(object), *(*parameters)[i], declaration);
    auto descriptor = argumentDescriptor(arguments[i].type, scope, stack);
    terms.push_back(nodes().createBinaryExpression(parser::BinaryExpression::Equal, std::move(field),
                                                   std::move(descriptor), KelvType::boolType()));
  }
  // Joined from the left, as in (a && b) && c, so the null test placed first is evaluated before
  // any field is read. The list is not empty, since count is at least 1.
  ExpressionPtr result = std::move(terms.front());
  for (std::size_t i = 1; i < terms.size(); ++i) {
    result = nodes().createLogicalExpression(parser::LogicalExpression::And, std::move(result), std::move(terms[i]),
                                             KelvType::boolType());
  }
  return result;
}

GenericRttiHelperImpl::ExpressionPtr GenericRttiHelperImpl::interfaceTest(ExpressionPtr value, const KelvType& type) {
  SymbolPtr interfaceSymbol = type.getSymbol();
  auto& declaration = *parser::symbolNode<parser::Declaration>(*interfaceSymbol);
  // The marker is declared here if no class has asked for it yet; addInterfaceMembers uses the
  // same symbol, so both sides agree on the member.
  SymbolPtr marker = markerMember(declaration);
  auto build = [&](ExpressionPtr v) -> ExpressionPtr {
    // Implementing classes hold true in this member. An object without it yields undefined, which
    // the double negation turns into false, so the test always has a boolean result.
    auto member = nodes().createSymbolReference(std::move(v), marker, KelvType::externalType());
    return helper_.createDoubleNegation(std::move(member));
  };
  // Reading the marker of null would throw: guarded whatever the declared type.
  if (value->kind == NodeKind::ThisExpression) return build(std::move(value));
  return withNullGuard(std::move(value), build);
}

void GenericRttiHelperImpl::rewriteInstanceOf(parser::BinaryExpression& expression, ExpressionPtr& slot,
                                              const EnclosingFunctionStack& stack) {
  if (expression.op != parser::BinaryExpression::Instanceof || !expression.left || !expression.right) return;
  // Both types are copied before the left operand is moved out, since they are still needed for
  // the annotation at the end.
  KelvType target = global_annotation::getTypeOrNone(*expression.right);
  KelvType valueType = global_annotation::getTypeOrNone(*expression.left);
  ExpressionPtr test;
  if (isGenericParameter(target)) {
    test = genericParameterTest(std::move(expression.left), target, stack);
  } else if (target.isStruct() && target.hasTypeArguments()) {
    test = genericInstanceTest(std::move(expression.left), target, stack);
  } else if (target.isStruct() && target.isInterfaceType()) {
    test = interfaceTest(std::move(expression.left), target);
  } else {
    // An instanceof against a class without type arguments stays as written; nothing has been
    // moved out of the expression at this point.
    return;
  }
  annotation::setBinExprResultTypes(*test, valueType, target);
  // The parent is read before the slot is overwritten, because that assignment drops the old
  // expression; it must not be touched afterwards.
  parser::Node* parent = expression.parent;
  test->parent = parent;
  slot = std::move(test);
}

// One matching constraint is enough, and a type that is not itself a generic parameter never
// matches. Callers strip an optional wrapper beforehand if it should count.
bool printsThroughDescriptor(const KelvType& type, StdlibSymbols& stdlib) {
  if (!isGenericParameter(type)) return false;
  for (const KelvType& constraint : getGenericParameterConstraints(type, stdlib)) {
    if (constraint.isStar() || constraint.isEnumKeywordType() || constraint.isFunctionKeywordType()) return true;
  }
  return false;
}

// A toString call the rtti step rewrites stands in the checked trees already, or appears when an
// inlined body's parameter takes such a value; lowering writes no other. Optional values count:
// the nullable lowering reads them through a temporary of the inner type.
void GenericRttiHelperImpl::foreseeReads(const parser::CallExpression& call) {
  // The flag is only ever raised here, so once one such call has been seen the remaining calls
  // need no look.
  if (toStringReadsForeseen_) return;
  // Read in place: nearly every value is of another kind.
  auto printsThrough = [&](const parser::Node* value) {
    const KelvType* type = value ? global_annotation::findType(*value) : nullptr;
    // A quick filter on the tag, so that the constraints are gathered only for the few types that
    // can match.
    if (!type || (type->getTag() != KelvType::GenericParameter && type->getTag() != KelvType::Optional)) return false;
    return printsThroughDescriptor(type->stripOptional(), stdlib_);
  };
  if (auto* member = parser::nodeAs<parser::MemberExpression>(call.callee)) {
    auto* property = parser::nodeAs<parser::Identifier>(member->property);
    // Only the written form value.toString counts; a computed access is not taken, even if its key
    // has that name.
    if (!member->computed && property && property->name == "toString" && printsThrough(member->object.get())) {
      toStringReadsForeseen_ = true;
      return;
    }
  }
  for (const auto& argument : call.arguments) {
    // The call itself need not be a toString: once it is inlined, the body's parameter takes this
    // value and a toString on it appears. The type is tested first, as it rules out nearly all
    // arguments.
    if (printsThrough(argument.get()) && helper_.isInlinedCall(call)) {
      toStringReadsForeseen_ = true;
      return;
    }
  }
}

// Turns value.toString() into a call on the descriptor of the value's type, with the value as its
// argument. The member's name is not checked here, so the caller must already know that the call
// is a toString.
void GenericRttiHelperImpl::rewriteToStringCall(parser::CallExpression& call, const EnclosingFunctionStack& stack) {
  auto* member = parser::nodeAs<parser::MemberExpression>(call.callee);
  if (!call.arguments.empty() || !member) return;
  if (member->computed || !member->object) return;
  KelvType valueType = global_annotation::getTypeOrNone(*member->object);
  if (!isGenericParameter(valueType)) return;
  // From here on the old member has lost its object, so each check that may leave the call
  // unchanged has to come before this line.
  ExpressionPtr value = std::move(member->object);
  auto descriptor = genericParameterDescriptor(valueType, call.scope, stack);
  auto callee = helper_.createInternalMemberAccess(std::move(descriptor), ToStringOfKind, KelvType::externalType());
  auto argument = helper_.createUnsafeCast(std::move(value), KelvType::externalType());
  nodes().setParent(call, *argument);
  call.arguments.insert(call.arguments.begin(), std::move(argument));
  nodes().setParent(call, *callee);
  // Replacing the callee destroys the old member expression, so member must not be used after
  // this.
  call.callee = std::move(callee);
}

}  // namespace kelv::frontend
