// Names, member accesses, calls and the other expressions whose Kelvar meaning JavaScript
// spells differently.
#include "frontend/link/stdlib_symbols.h"
#include "frontend/lower/kit/transform_utils.h"
#include "frontend/lower/services/closures/closure_generator.h"
#include "frontend/lower/services/conversions/conversion_generator.h"
#include "frontend/lower/services/rtti/rtti_generator_helper.h"
#include "frontend/lower/steps/main/main_phase_impl.h"
#include "frontend/type/type_utils.h"
#include "frontend/type/utils/primitive_wrapper_mapper.h"
#include "parser/ast/annotations.h"
#include "parser/ast/global_annotations.h"
#include "parser/ast/modifiers_resolver.h"
#include "parser/ast/queries.h"
#include "parser/ast/symbol_node.h"
#include "parser/ast/transformation_annotations.h"
#include "symbol_table/symbol.h"

namespace kelv::frontend {

using namespace parser;
namespace ga = global_annotation;

// The slot that owns the node while it is visited, when it was reached through one.
MainAstTransformPhase::ExpressionPtr* MainAstTransformPhase::slotOf(const Node& node) {
  // The top of the stack is believed only when it holds this very node. A node reached some other
  // way gives null, and callers then leave it where it is rather than overwrite a slot that
  // belongs to something else.
  if (expressionSlots.empty()) return nullptr;
  ExpressionPtr* slot = expressionSlots.back();
  return slot->get() == &node ? slot : nullptr;
}

// Registers the arguments of a generic type, not the type itself. An argument that still contains
// a generic parameter is skipped: of the arguments <string, T> only string reaches rtti_.
void MainAstTransformPhase::registerType(const KelvType& type) {
  if (type.isNone() || !type.hasTypeArguments()) return;
  // Neighbouring nodes mostly share one type object: its arguments are registered already.
  if (type.getTypeObject() == lastRegistered_.getTypeObject() && type.getTag() == lastRegistered_.getTag()) return;
  const auto& arguments = type.getTypeArguments();
  if (!arguments) return;
  // Remembered only once arguments were found, so a type object that had none yet is looked at
  // again next time.
  lastRegistered_ = type;
  for (const auto& argument : *arguments) {
    if (!typeUtils_.containsGenericParameter(argument.type)) rtti_.registerType(argument.type);
  }
}

// What gets registered depends on the tag: the element for an array, so string for string[], the
// type itself for an enum, and the type arguments for the rest.
void MainAstTransformPhase::registerElementOrArguments(const KelvType& type) {
  if (type.getTag() == KelvType::Array) {
    const KelvType element = type.getElementType();
    if (!typeUtils_.containsGenericParameter(element)) rtti_.registerType(element);
    return;
  }
  if (type.getTag() == KelvType::Enum) {
    rtti_.registerType(type);
    return;
  }
  registerType(type);
}

void MainAstTransformPhase::visit(Identifier& node) {
  if (!node.isReference) return;
  registerType(ga::getTypeOrNone(node));
  // A property that is being assigned to keeps its plain form here, because JavaScript cannot
  // assign to the result of a getter call.
  if (!modifiers_.isPropertyNode(node) || isAssignmentTarget(&node)) return;
  if (ExpressionPtr* slot = slotOf(node)) context_.convertToGetterCall(*slot);
}

// C.staticMember becomes a name bound to the member itself.
bool MainAstTransformPhase::replaceStaticMember(MemberExpression& node, ExpressionPtr& slot) {
  if (node.computed) return false;
  SymbolPtr symbol = ga::getSymbol(node);
  if (!symbol || !symbol->node) return false;
  auto* declaration = parser::symbolNode(*symbol);
  // Only functions and variables can be named directly this way; a member declared as anything
  // else keeps its member expression.
  if (declaration->kind != NodeKind::FunctionDeclaration && declaration->kind != NodeKind::VariableDeclarator) {
    return false;
  }
  if (!isStaticMethodOrFieldSymbol(*symbol, modifiers_)) return false;
  // Read before the slot is overwritten below, which destroys the object together with the member
  // expression.
  const KelvType objectType = node.object ? ga::getTypeOrNone(*node.object) : KelvType();
  // Bare: it takes the member's own type, symbol and every other annotation, as they are (the
  // member is destroyed below).
  auto identifier = nodes_.createInternalIdentifier(true, node.scope, KelvType());
  identifier->moveAnnotationsFrom(node);
  transformation_annotation::setOrigMemberedExpressionType(*identifier, objectType);
  LocationInfo location = Node::releaseLocation(node);
  Node::setLocation(location, *identifier);
  identifier->parent = node.parent;
  // The reference is taken first because the move empties the pointer. Once the slot is assigned,
  // node no longer exists and must not be read.
  Identifier& replacement = *identifier;
  slot = std::move(identifier);
  // The new name gets the same treatment as any other: the slot now holds it, so slotOf finds it
  // and a static property still becomes a getter call.
  visit(replacement);
  return true;
}

void MainAstTransformPhase::visit(MemberExpression& node) {
  registerType(ga::getTypeOrNone(node));
  visitChildExpression(node.object);
  // The word after a dot is not an expression of its own, so it is left unvisited; only an index
  // is evaluated.
  if (node.computed) visitChildExpression(node.property);
  ExpressionPtr* slot = slotOf(node);
  if (!slot) return;
  // On true the node has been destroyed, so nothing after this line may run for it.
  if (replaceStaticMember(node, *slot)) return;
  if (!node.computed) {
    // Done before the rewrites below, so that a getter call or a closure is built over the
    // converted object.
    if (wrappers_.isMemberOfWrappedValue(node)) conversions_.convertToTypeOf(node.object, KelvType());
    if (modifiers_.isPropertyMember(node)) {
      // The return below applies to assignment targets too, so a property never reaches the
      // closure test.
      if (!isAssignmentTarget(&node)) context_.convertToGetterCall(*slot);
      return;
    }
    if (closures_.needsClosure(node)) closures_.generateClosure(node, enclosingFunctions_.currentMethod(), *slot);
    return;
  }
  if (!node.object) return;
  const KelvType objectType = ga::getTypeOrNone(*node.object);
  // This part deals with indexing alone: a wrapped object or a dictionary is replaced by its value
  // before the index applies to it.
  if (wrappers_.needsUnwrap(objectType) || stdlib_.isDictionaryType(objectType)) {
    conversions_.createValueOf(node.object);
  }
  // The object's type is asked for again because createValueOf may have put another expression in
  // its place. Elements that are written to are left out, since a converted value is no longer
  // something to assign to.
  if (isArrayLike(ga::getTypeOrNone(*node.object)) && !isAssignmentTarget(&node)) {
    conversions_.convert(*slot, ga::getTypeOrNone(node), &pending_, kCoerceSameType);
  }
}

void MainAstTransformPhase::visit(CallExpression& node) {
  visitChildren(node);
  // Tested after the children were visited, so the type is that of the callee as it now stands,
  // which may be a replacement.
  if (node.callee && stdlib_.isFunctionType(ga::getTypeOrNone(*node.callee))) {
    conversions_.createValueOf(node.callee);
  }
}

// An integer quotient is truncated where it is computed, not only where it is stored: `(a / b) * 2`
// and an array element must not see its fraction. An int product is exact modulo 2^32 there too.
void MainAstTransformPhase::visit(BinaryExpression& node) {
  // Operands go first, so an inner quotient is already whole when the outer one is built: (7 / 2)
  // / 2 gives 3 / 2 and then 1, with no fraction carried along.
  visitChildren(node);
  if (node.op == BinaryExpression::Mul) {
    if (ExpressionPtr* slot = slotOf(node)) conversions_.multiplyExactly(*slot);
    return;
  }
  if (node.op != BinaryExpression::Div) return;
  const KelvType type = ga::getTypeOrNone(node);
  // The range test depends on the order in which the primitive kinds are declared: whatever lies
  // from ByteKind to UnsignedLongKind counts as integral. Char is tested by itself.
  const bool integral = type.isPrimitiveId(CharKind) || (type.isPrimitive() && type.getPrimitiveKind() >= ByteKind &&
                                                         type.getPrimitiveKind() <= UnsignedLongKind);
  ExpressionPtr* slot = slotOf(node);
  if (!integral || !slot) return;
  // Types other than the two long ones are coerced in place. JavaScript's bitwise operators cut
  // their operands to 32 bits, so 5000000000 | 0 would give 705032704, which is why the long types
  // take the path below.
  if (!type.isPrimitiveId(LongKind) && !type.isPrimitiveId(UnsignedLongKind)) {
    conversions_.coerceGenericResult(*slot, type);
    return;
  }
  // A long is a number that no bitwise operator keeps whole: the library's truncation, a
  // function of its own that no local name of the caller can hide.
  Node* parent = node.parent;
  // Taken, like the parent, before the quotient moves into the argument list, because the finished
  // call has to stand where the quotient stood.
  const auto scope = node.scope;
  SymbolPtr truncate;
  // Without the library, or without a truncate that takes a double, truncate stays null and the
  // call goes to JavaScript's Math.trunc. That rounds toward zero: -7 / 2 is -3.5 and becomes -3.
  if (libraryIncluded_) {
    if (SymbolPtr math = stdlib_.findSymbolByFqnOrNull("System.Math")) {
      truncate = stdlib_.findMemberNamed(math, "truncate", {KelvType::doubleType()});
    }
  }
  TypedNodeCreator::ExpressionList arguments;
  // This leaves the slot empty until one of the two branches below fills it again.
  arguments.push_back(std::move(*slot));
  if (truncate) {
    *slot = nodes_.createMethodCall(truncate, std::move(arguments), scope, type);
  } else {
    auto math = nodes_.createIdentifier("Math", true, scope, KelvType::externalType());
    auto trunc = nodes_.createMemberAccess(std::move(math), "trunc", KelvType::externalType());
    *slot = nodes_.createCallExpression(std::move(trunc), std::move(arguments), type);
  }
  (*slot)->parent = parent;
}

void MainAstTransformPhase::visit(UnaryExpression& node) {
  visitChildren(node);
  // The operand is brought to the type of the whole expression only when the flag is set on the
  // node; otherwise it stays as its own visit left it.
  if (node.argument && annotation::getExpressionInfoFlag(node)) {
    conversions_.convert(node.argument, ga::getTypeOrNone(node), &pending_, kConvertNoFlags);
  }
}

// `this` (or `super`) in a function nested in a method reads the method's alias of `this`.
void MainAstTransformPhase::replaceByThisAlias(Expression& node) {
  // Directly in the method `this` is already right. A nested JavaScript function can have a `this`
  // of its own, hence the alias, but one typed external is meant as it is written.
  if (!nested_ || ga::getTypeOrNone(node).isExternal()) return;
  Node* method = enclosingFunctions_.currentMethod();
  ExpressionPtr* slot = slotOf(node);
  if (!method || !slot) return;
  auto alias = context_.createThisOrSuperReference(node, *method);
  // Copied now, because the assignment that follows destroys the node.
  alias->parent = node.parent;
  *slot = std::move(alias);
}

void MainAstTransformPhase::visit(ThisExpression& node) { replaceByThisAlias(node); }
void MainAstTransformPhase::visit(SuperExpression& node) { replaceByThisAlias(node); }

void MainAstTransformPhase::visit(GenericInstantiation& node) {
  const KelvType type = ga::getTypeOrNone(node);
  registerType(type);
  // A callable's return type may be generic as well, and its arguments are registered separately.
  if (type.getTag() == KelvType::Callable) registerType(type.getReturnType());
  visitChildren(node);
  // Comes after the children, so the closure is built around operands that are already lowered.
  if (closures_.needsInstantiationClosure(node)) {
    if (ExpressionPtr* slot = slotOf(node)) {
      closures_.generateInstantiationClosure(node, enclosingFunctions_.currentMethod(), *slot);
    }
  }
}

void MainAstTransformPhase::visit(GenericInstantiationType& node) {
  registerType(ga::getTypeOrNone(node));
  visitChildren(node);
}

void MainAstTransformPhase::visit(ArrayType& node) {
  const KelvType type = ga::getTypeOrNone(node);
  if (type.getTag() == KelvType::Array) {
    const KelvType element = type.getElementType();
    // Here the element type itself is registered, whereas registerType would take only its type
    // arguments. An element such as T is skipped, as it names no concrete type.
    if (!typeUtils_.containsGenericParameter(element)) rtti_.registerType(element);
  }
  visitChildren(node);
}

void MainAstTransformPhase::visit(IdentifierType& node) { registerElementOrArguments(ga::getTypeOrNone(node)); }

// /pattern/flags becomes new System.RegExp('pattern'[, 'flags']).
void MainAstTransformPhase::visit(RegExpLiteral& node) {
  ExpressionPtr* slot = slotOf(node);
  SymbolPtr regExpClass = libraryIncluded_ ? stdlib_.getRegExpClass() : nullptr;
  // Without a slot or the library's class, the literal stays as a JavaScript regular expression.
  if (!slot || !regExpClass) return;
  // Kept in step with the arguments, since the constructor is looked up by these types: /a+/ asks
  // for one string, /a+/gi for two.
  std::vector<KelvType> argumentTypes{KelvType::stringType()};
  TypedNodeCreator::ExpressionList arguments;
  arguments.push_back(nodes_.createStringLiteral(node.pattern, node.scope));
  if (!node.flags.empty()) {
    argumentTypes.push_back(KelvType::stringType());
    arguments.push_back(nodes_.createStringLiteral(node.flags, node.scope));
  }
  SymbolPtr constructor = stdlib_.findConstructor(regExpClass, argumentTypes, [](KelvType&) {});
  // Nothing in the tree has been touched so far, so giving up here keeps the literal intact.
  if (!constructor) return;
  auto replacement = nodes_.createNewExpression(constructor, std::move(arguments), node.scope);
  LocationInfo location = Node::releaseLocation(node);
  Node::setLocation(location, *replacement);
  replacement->parent = node.parent;
  *slot = std::move(replacement);
}

}  // namespace kelv::frontend
