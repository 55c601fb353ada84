// Tests, small expressions, names and member accesses of the tree-building conveniences.
#include "frontend/lower/kit/tree_building.h"

#include "frontend/link/stdlib_symbols.h"
#include "frontend/lower/kit/transformation_helper.h"
#include "frontend/lower/kit/typed_node_creator.h"
#include "frontend/type/creation/type_creator.h"
#include "frontend/type/type_utils.h"
#include "parser/ast/annotations.h"
#include "parser/ast/global_annotations.h"
#include "parser/ast/queries.h"
#include "parser/ast/symbol_node.h"
#include "parser/ast/transformation_annotations.h"
#include "symbol_table/symbol.h"

namespace kelv::frontend {

using parser::BinaryExpression;
using parser::UnaryExpression;

// Builds small typed expression trees for lowering passes: null and undefined tests, casts,
// boxing, default values, identifiers and member accesses. Functions that take an expression by
// value own it from then on and hand back a new tree that contains it, while those taking a slot
// swap the node in place. Nodes come from the node creator, reached through self(), a downcast
// that holds because TransformationHelper is the class deriving from this one. Facts worth keeping
// between calls, such as chosen constructors, boxing types, cast callee types and the name kinds
// read, live in that helper. Boxing runs from boxPrimitive through createConstructorCall, and
// generic parameter access goes through getOrCreateGenericParamField.
TransformationHelper& TreeBuilding::self() { return static_cast<TransformationHelper&>(*this); }

namespace {

// Replaces the slot's node by what make builds from it; the new node takes over the parent.
template <typename Make>
void replaceInSlot(std::unique_ptr<parser::Expression>& slot, Make make) {
  // Read before the move: the slot is empty while make runs, so the old node can no longer be
  // reached through it.
  parser::Node* parent = slot->parent;
  // make owns the old node and usually nests it inside the new one. It must return a node, since
  // the next line dereferences the result.
  slot = make(std::move(slot));
  slot->parent = parent;
}

}  // namespace

// Loose comparison, which in JavaScript semantics holds for undefined as well as null. The strict
// variants below tell the two apart.
TreeBuilding::ExpressionPtr TreeBuilding::createEqualityTest(bool negate, ExpressionPtr expression) {
  TypedNodeCreator& nodes = self().nodeCreator();
  // The literal is made in a statement of its own because it borrows the expression's scope, and
  // the pointer is null once the expression has been moved into the comparison.
  auto null = nodes.createNullLiteral(expression->scope);
  return nodes.createBinaryExpression(negate ? BinaryExpression::NotEqual : BinaryExpression::Equal,
                                      std::move(expression), std::move(null), KelvType::boolType());
}

TreeBuilding::ExpressionPtr TreeBuilding::createStrictNullTest(bool negate, ExpressionPtr expression) {
  TypedNodeCreator& nodes = self().nodeCreator();
  auto null = nodes.createNullLiteral(expression->scope);
  return nodes.createBinaryExpression(negate ? BinaryExpression::StrictNotEqual : BinaryExpression::StrictEqual,
                                      std::move(expression), std::move(null), KelvType::boolType());
}

// Unlike the loose test, a value of null does not count as undefined here.
TreeBuilding::ExpressionPtr TreeBuilding::createStrictUndefinedTest(bool negate, ExpressionPtr expression) {
  TypedNodeCreator& nodes = self().nodeCreator();
  auto undefined = nodes.createUndefinedLiteral(expression->scope);
  return nodes.createBinaryExpression(negate ? BinaryExpression::StrictNotEqual : BinaryExpression::StrictEqual,
                                      std::move(expression), std::move(undefined), KelvType::boolType());
}

TreeBuilding::ExpressionPtr TreeBuilding::createEmptyValueTest(const KelvType& optionalType, ExpressionPtr expression) {
  // getOptionalKind is asked of optional types alone; any other type gets the stand-by value 3.
  // Kind 2 then yields expr == null, kind 0 yields expr === null, and kind 1 or a non-optional
  // type with its 3 falls through to expr === undefined.
  const std::uint32_t kind = optionalType.getTag() == KelvType::Optional ? optionalType.getOptionalKind() : 3;
  if (kind == 2) return createEqualityTest(false, std::move(expression));
  if (kind == 0) return createStrictNullTest(false, std::move(expression));
  return createStrictUndefinedTest(false, std::move(expression));
}

void TreeBuilding::replaceWithNotNullTest(ExpressionPtr& slot) {
  // Passing true for negate picks NotEqual, so the slot's test holds when the value is neither
  // null nor undefined.
  replaceInSlot(slot, [this](ExpressionPtr expression) { return createEqualityTest(true, std::move(expression)); });
}

TreeBuilding::ExpressionPtr TreeBuilding::createInstanceOfTest(ExpressionPtr expression, const KelvType& type) {
  TypedNodeCreator& nodes = self().nodeCreator();
  ExpressionPtr right;
  if (type.getTag() == KelvType::Struct) {
    // The right operand is completed before the expression is moved, as both branches read its
    // scope.
    right = nodes.createClassTypeReference(type, expression->scope);
  } else if (type.getTag() == KelvType::GenericParameter) {
    // A generic parameter has no class to name, so the operand is an internal identifier tied to
    // the parameter's own symbol.
    right = nodes.createInternalIdentifier(true, expression->scope, type, type.getSymbol());
  } else {
    // The expression is destroyed on return and its side effects go with it, so a caller that
    // needs them must keep them elsewhere.
    return nodes.createUndefinedLiteral(expression->scope);
  }
  return nodes.createBinaryExpression(BinaryExpression::Instanceof, std::move(expression), std::move(right),
                                      KelvType::boolType());
}

TreeBuilding::ExpressionPtr TreeBuilding::createDoubleNegation(ExpressionPtr expression) {
  TypedNodeCreator& nodes = self().nodeCreator();
  // The inner negation turns the value into a boolean and the outer one restores its sense: 0
  // becomes true, then false.
  return nodes.createUnaryExpression(UnaryExpression::Not,
                                     nodes.createUnaryExpression(UnaryExpression::Not, std::move(expression)));
}

std::unique_ptr<parser::CallExpression> TreeBuilding::createUnsafeCast(ExpressionPtr expression,
                                                                       const KelvType& target) {
  TypedNodeCreator& nodes = self().nodeCreator();
  KelvType source = global_annotation::getTypeOrNone(*expression).resolveTypeList();
  // An expression without a real type is treated as external, so the callee type has a usable
  // source and such casts to one target share a single kept entry.
  if (!source.isRealType()) source = KelvType::externalType();
  const KelvType calleeType = self().unsafeCastCalleeType(target, source);
  // The expression lives on as the call's argument: its handle stays valid while it is read.
  const symbol_table::ScopeHandle& scope = expression->scope;
  auto name = nodes.createIdentifier("unsafe_cast", true, scope, calleeType);
  // The identifier, the instantiation and the call are each marked as directive nodes, so code
  // that looks at any one of them can tell it belongs to a directive. Keep the three marks
  // together.
  annotation::markDirectiveNode(*name);
  std::vector<std::unique_ptr<parser::Type>> typeArguments;
  typeArguments.push_back(nodes.createTypeReference(target, scope));
  auto instantiation = nodes.createGenericInstantiation(std::move(name), std::move(typeArguments), calleeType);
  annotation::markDirectiveNode(*instantiation);
  // Moving the pointer leaves the node where it is, so the scope reference taken from it above
  // remains valid. The call is typed as the target, not as the source.
  auto call = nodes.createCallExpression(std::move(instantiation), makeExpressionList(std::move(expression)), target);
  annotation::markDirectiveNode(*call);
  annotation::markUnsafeCast(*call);
  return call;
}

void TreeBuilding::createValueOfCall(ExpressionPtr& slot) {
  // Optionality is stripped so that the member is looked up on the underlying type's symbol. This
  // happens before the replacement, which empties the slot.
  const KelvType type = global_annotation::getTypeOrNone(*slot).stripOptional();
  SymbolPtr valueOf = self().stdlibSymbols().findMemberNamed(type.getSymbol(), "valueOf", {});
  replaceInSlot(slot, [&](ExpressionPtr object) -> ExpressionPtr {
    return self().nodeCreator().createSymbolCall(std::move(object), valueOf, {});
  });
}

std::unique_ptr<parser::NewExpression> TreeBuilding::createConstructorCall(ExpressionPtr argument,
                                                                           const KelvType& argumentType,
                                                                           const KelvType& classType) {
  TypedNodeCreator& nodes = self().nodeCreator();
  const TransformationHelper::ConstructorChoice& choice = self().constructorTaking(classType, argumentType);
  // A handle: the usual path makes both of its nodes in the scope without finding it again.
  const symbol_table::ScopeHandle scope = argument->scope;
  std::unique_ptr<parser::NewExpression> result;
  // The short path needs the constructor and all three types. If one is missing, the slower paths
  // below build the node first and set types on it afterwards.
  if (choice.constructor && !choice.declared.isNone() && !choice.substituted.isNone() && !classType.isNone()) {
    // The callee is typed with the substituted type and the result with the class type at
    // once: the choice holds the constructor's own type, which need not be read again.
    return nodes.createNewExpressionTyped(choice.constructor, makeExpressionList(std::move(argument)), scope,
                                          choice.substituted, classType);
  }
  if (choice.constructor) {
    result = nodes.createNewExpression(choice.constructor, makeExpressionList(std::move(argument)), scope);
    // Replaces whatever type the callee was given on creation with the one that has the class's
    // type arguments put in.
    global_annotation::setType(*result->callee, choice.substituted);
  } else {
    // No constructor accepts the argument type, so the callee is a plain reference to the class
    // and no constructor symbol is involved.
    result = nodes.createNewExpressionSimple(nodes.createClassTypeReference(classType, scope),
                                             makeExpressionList(std::move(argument)), classType);
  }
  // Shared by both slower paths; the one with a constructor has not passed the class type to the
  // creator.
  global_annotation::setType(*result, classType);
  return result;
}

std::unique_ptr<parser::NewExpression> TreeBuilding::boxPrimitive(ExpressionPtr expression,
                                                                  const KelvType& wrapperType) {
  // The value's type matters only when no wrapper is given.
  const KelvType valueType =
      wrapperType.isNone() ? global_annotation::getTypeOrNone(*expression).stripOptional() : KelvType();
  // Copies: building the call may box again.
  const TransformationHelper::BoxingTypes boxing = self().boxingTypes(valueType, wrapperType);
  // The constructor is chosen by the primitive type from the boxing answer, not by the
  // expression's own type. Both are KelvType arguments, so swapping them would still compile.
  return createConstructorCall(std::move(expression), boxing.primitive, boxing.wrapper);
}

TreeBuilding::ExpressionPtr TreeBuilding::createDefaultValue(const KelvType& type, const ScopeRef& scope) {
  TypedNodeCreator& nodes = self().nodeCreator();
  const std::uint32_t tag = type.getTag();
  // Arrays are settled first, whatever their tag, so an array variable starts as an empty array
  // rather than null.
  if (tag == KelvType::MixedArray || tag == KelvType::NestedExternalArray || type.isArray()) {
    return nodes.createArrayExpression({}, type, scope);
  }
  if (tag == KelvType::Primitive) {
    const std::uint32_t kind = type.getPrimitiveKind();
    // A range test: it relies on the numeric kinds lying together from ByteKind to DoubleKind. A
    // non-numeric kind added between them would silently start as 0.
    if (kind >= ByteKind && kind <= DoubleKind) return nodes.createNumericLiteral(0, scope, type);
    if (kind == CharKind) return nodes.createCharLiteral(0, scope);
    if (kind == StringKind) return nodes.createEmptyStringLiteral(scope);
    if (kind == BoolKind) return nodes.createBooleanLiteral(false, scope);
    if (kind == ExternalKind || kind == VoidKind) return nodes.createUndefinedLiteral(scope);
  }
  // Reached by non-array types that are not primitive, such as a class, and by primitive kinds
  // none of the tests above names.
  return nodes.createNullLiteral(scope);
}

TreeBuilding::ExpressionPtr TreeBuilding::createObjectMethodCallee(const std::string& memberName,
                                                                   const ScopeRef& scope) {
  TypedNodeCreator& nodes = self().nodeCreator();
  // Going through an empty object and call lets the receiver be passed as the first argument. For
  // example, hasOwnProperty gives {}.hasOwnProperty.call, to be applied to (object, key), which
  // works even if the object redefines that member.
  auto member = nodes.createMemberAccess(nodes.createObjectExpression(scope), memberName, KelvType::externalType());
  return nodes.createMemberAccess(std::move(member), "call", KelvType::externalType());
}

TreeBuilding::ExpressionList TreeBuilding::createSymbolIdentifiers(const std::vector<SymbolPtr>& symbols,
                                                                   const ScopeRef& scope) {
  ExpressionList identifiers;
  // One new identifier per symbol, in the same order; createTypedSymbolIdentifiers depends on that
  // to pair types by position.
  for (const SymbolPtr& symbol : symbols)
    identifiers.push_back(self().nodeCreator().createSymbolIdentifier(symbol, scope));
  return identifiers;
}

TreeBuilding::ExpressionList TreeBuilding::createTypedSymbolIdentifiers(const std::vector<SymbolPtr>& symbols,
                                                                        const std::vector<KelvType>& types,
                                                                        const ScopeRef& scope) {
  ExpressionList identifiers = createSymbolIdentifiers(symbols, scope);
  // Stops at the shorter list. With three symbols and two types, the third identifier keeps the
  // type it was created with; surplus types are ignored.
  for (std::size_t i = 0; i < identifiers.size() && i < types.size(); ++i) {
    global_annotation::setType(*identifiers[i], types[i]);
  }
  return identifiers;
}

std::unique_ptr<parser::Identifier> TreeBuilding::createParameterIdentifier(parser::Parameter& parameter,
                                                                            const ScopeRef& scope) {
  return self().nodeCreator().createSymbolIdentifier(getParameterSymbol(&parameter), scope);
}

std::unique_ptr<parser::Identifier> TreeBuilding::createParameterIdentifier(parser::Parameter& parameter,
                                                                            const symbol_table::ScopeHandle& scope) {
  return self().nodeCreator().createSymbolIdentifier(getParameterSymbol(&parameter), scope);
}

std::unique_ptr<parser::MemberExpression> TreeBuilding::createFreshInternalMemberAccess(ExpressionPtr object) {
  return createInternalMemberAccess(std::move(object), 1, KelvType::stringType());
}

std::unique_ptr<parser::MemberExpression> TreeBuilding::createInternalMemberAccess(ExpressionPtr object,
                                                                                   std::uint32_t nameKind,
                                                                                   const KelvType& type) {
  TypedNodeCreator& nodes = self().nodeCreator();
  // Recorded whenever such an access is built, since isNameKindRead answers from these notes. An
  // access made without it could read a member that was left out.
  self().noteNameKindRead(nameKind);
  auto member = nodes.createMemberAccess(std::move(object), nodes.makeInternalName(), type);
  // The kind goes on the property node, not on the member expression. As the name is newly made,
  // the kind is what accesses to the same member have in common.
  global_annotation::setNameKind(*member->property, nameKind);
  return member;
}

TreeBuilding::SymbolPtr TreeBuilding::getOrCreateGenericParamField(parser::Declaration& classDeclaration,
                                                                   parser::GenericParameter& parameter) {
  // The field is remembered on the parameter itself, so later calls return it without looking at
  // classDeclaration. Pass the declaration that owns the parameter.
  if (SymbolPtr existing = transformation_annotation::getGenericParamValue(parameter)) return existing;
  SymbolPtr field = self().nodeCreator().addField(classDeclaration, KelvType::externalType(),
                                                  TypedNodeCreator::kPlaceholderInitializer);
  // Interfaces need a declaration info on the field's node, made here if absent. The field and its
  // node are checked first, as either may be null.
  if (classDeclaration.nodeKind() == parser::NodeKind::InterfaceDeclaration && field && field->node) {
    annotation::getOrCreateDeclarationInfo(*parser::symbolNode(*field));
  }
  // Stored last, once the field is complete. A null field would not satisfy the check at the top,
  // so the next request would try again.
  transformation_annotation::setGenericParamValue(parameter, field);
  return field;
}

std::unique_ptr<parser::MemberExpression> TreeBuilding::createGenericParamFieldAccess(
    ExpressionPtr object, parser::GenericParameter& parameter, parser::Declaration& classDeclaration) {
  // Building an access may itself create the field, so asking for a read can change the class
  // declaration.
  SymbolPtr field = getOrCreateGenericParamField(classDeclaration, parameter);
  return self().nodeCreator().createSymbolReference(std::move(object), field);
}

TreeBuilding::ExpressionList TreeBuilding::makeExpressionList(ExpressionPtr expression) {
  ExpressionList list;
  // Pushed rather than given in braces: an initializer list copies its elements, and a unique_ptr
  // cannot be copied.
  list.push_back(std::move(expression));
  return list;
}

TreeBuilding::StatementList TreeBuilding::makeStatementList(StatementPtr statement) {
  StatementList list;
  list.push_back(std::move(statement));
  return list;
}

}  // namespace kelv::frontend
