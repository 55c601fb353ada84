// Where declarations and expressions stand.
#include "parser/ast/global_annotations.h"
#include "parser/ast/queries.h"
#include "parser/ast/symbol_node.h"
#include "symbol_table/scope.h"
#include "symbol_table/symbol.h"

namespace kelv::frontend {

using namespace parser;

namespace {

// A member wrapped in modifiers has a StatementModifier as its parent, so a plain parent test
// would miss the class. For static(public(method)) this passes both modifiers and returns the
// class.
Node* firstNonModifierAncestor(Node* node) {
  Node* above = node ? node->parent : nullptr;
  while (above != nullptr && above->kind == NodeKind::StatementModifier) above = above->parent;
  return above;
}

bool isClassOrInterface(const Node* node) {
  return isKind(node, NodeKind::ClassDeclaration) || isKind(node, NodeKind::InterfaceDeclaration);
}

bool isForInOrForEach(const Node* node) {
  return isKind(node, NodeKind::ForInStatement) || isKind(node, NodeKind::ForEachStatement);
}

Node* grandParent(Node* node) { return node && node->parent ? node->parent->parent : nullptr; }

// The VariableStatement of a declarator standing directly inside a class.
Node* fieldStatementOf(Node* declarator) {
  // A declarator's parent is the VariableDeclaration and the next one up is the statement. A local
  // variable gets this far too, and is told apart by the container test below.
  Node* statement = grandParent(declarator);
  if (!isKind(statement, NodeKind::VariableStatement)) return nullptr;
  return isKind(firstNonModifierAncestor(statement), NodeKind::ClassDeclaration) ? statement : nullptr;
}

// The cast to T is unchecked, so T must be the class that belongs to the kind, or Node itself when
// just the identity matters.
template <typename T>
T* nearestAncestor(Node* node, NodeKind kind) {
  for (Node* above = node ? node->parent : nullptr; above != nullptr; above = above->parent) {
    if (above->kind == kind) return static_cast<T*>(above);
  }
  return nullptr;
}

// Compares node identity, not text. In (x) = 1 the left side is the group, so x itself does not
// match.
bool isAssignmentWithLeft(const Node* parent, const Node* node) {
  const auto* assignment = nodeAs<AssignmentExpression>(parent);
  return assignment && assignment->left.get() == node;
}

}  // namespace

// Expects the node that the modifiers wrap: a method, a nested type or the VariableStatement of a
// field. A declarator fails here because its parent is the VariableDeclaration; use
// isFieldDeclarator for it.
bool isClassMember(Node* node) { return isKind(firstNonModifierAncestor(node), NodeKind::ClassDeclaration); }
bool isClassOrInterfaceMember(Node* node) { return isClassOrInterface(firstNonModifierAncestor(node)); }
bool isFieldDeclarator(Node* declarator) { return fieldStatementOf(declarator) != nullptr; }

// Asks the resolver, whereas hasStaticModifier looks just at the modifiers written in the tree.
// Keep the two apart when choosing a predicate.
bool isResolvedStatic(Node* node, const ModifiersResolver& modifiers) {
  return node != nullptr && (modifiers.getModifiers(*node).bits & ModifiersResolver::kStatic) != 0;
}

// The cast holds because fieldStatementOf has already established that the first ancestor past the
// modifiers is a ClassDeclaration.
ClassDeclaration* getFieldOwnerClass(Node* declarator) {
  Node* statement = fieldStatementOf(declarator);
  return statement ? static_cast<ClassDeclaration*>(firstNonModifierAncestor(statement)) : nullptr;
}

bool isStaticFieldDeclarator(Node* node) {
  Node* statement = fieldStatementOf(node);
  return statement != nullptr && hasStaticModifier(statement);
}

// Takes the VariableDeclaration, one level above what isStaticFieldDeclarator takes, so the
// statement is its direct parent.
bool isStaticFieldDeclaration(Node* declaration) {
  Node* statement = declaration ? declaration->parent : nullptr;
  return isKind(statement, NodeKind::VariableStatement) &&
         isKind(firstNonModifierAncestor(statement), NodeKind::ClassDeclaration) && hasStaticModifier(statement);
}

// The kind of the node is not tested, so the caller has to know that it holds a method.
bool isNonStaticMethod(Node* node) { return isClassOrInterfaceMember(node) && !hasStaticModifier(node); }

// The test differs by kind: a constructor counts without a look at its parent, functions count in
// classes and interfaces, enums in classes alone. A nested class or interface is not a member in
// this sense.
bool isClassMemberDeclaration(Node* node) {
  if (node == nullptr) return false;
  switch (node->nodeKind()) {
    case NodeKind::ConstructorDeclaration:
      return true;
    case NodeKind::VariableDeclarator:
      return isFieldDeclarator(node);
    case NodeKind::FunctionDeclaration:
      return isClassOrInterfaceMember(node);
    case NodeKind::EnumDeclaration:
      return isClassMember(node);
    default:
      return false;
  }
}

bool isStaticClassMember(Node* node, const ModifiersResolver& modifiers) {
  return isClassOrInterfaceMember(node) && isResolvedStatic(node, modifiers);
}

bool isStaticField(Node* node, const ModifiersResolver& modifiers) {
  return isFieldDeclarator(node) && isResolvedStatic(node, modifiers);
}

// Fields and methods need separate membership tests because a declarator sits two levels below the
// statement that stands in the class.
bool isStaticMethodOrFieldDeclaration(Node* node, const ModifiersResolver& modifiers) {
  const bool member = (isKind(node, NodeKind::FunctionDeclaration) && isClassOrInterfaceMember(node)) ||
                      (isKind(node, NodeKind::VariableDeclarator) && isFieldDeclarator(node));
  return member && isResolvedStatic(node, modifiers);
}

// The first ancestor outside the skipped kinds decides. For x in a field initialized with g(x),
// the climb passes the call, the declarator, the declaration and the statement and ends at the
// class, giving true; for a local variable it ends at some other node, giving false.
bool isInFieldInitializer(Node* node) {
  for (Node* above = node ? node->parent : nullptr; above != nullptr; above = above->parent) {
    const bool skipped = isExpression(above) || isKind(above, NodeKind::StatementModifier) ||
                         isKind(above, NodeKind::VariableDeclarator) || isKind(above, NodeKind::VariableDeclaration) ||
                         isKind(above, NodeKind::VariableStatement);
    if (!skipped) return above->kind == NodeKind::ClassDeclaration;
  }
  return false;
}

// Nested plain statements are passed, so a statement inside a top-level loop still counts, while
// one inside a function stops at the function's declaration. Program is tested first because it is
// the goal of the climb and must not be judged by the statement test.
bool isTopLevelCode(Node* node) {
  for (Node* above = node ? node->parent : nullptr; above != nullptr; above = above->parent) {
    if (above->kind == NodeKind::Program) return true;
    if (!isStatementKind(above->kind) || isDeclarationKind(above->kind)) return false;
  }
  return false;
}

bool isParentTopLevelCode(Node* node) { return node != nullptr && isTopLevelCode(node->parent); }

// Every node between the start and the module must be of a passable kind; the first other one ends
// the climb with false. This is stricter than isDeclaredInModule, which goes by scopes.
bool isInModuleDeclarationContext(Node* node) {
  for (Node* above = node ? node->parent : nullptr; above != nullptr; above = above->parent) {
    if (above->kind == NodeKind::ModuleDeclaration) return true;
    const auto kind = static_cast<std::uint64_t>(above->nodeKind());
    // These are raw kind numbers, so they have to be kept in step with the numbering of the node
    // kinds.
    const bool passable = isExpression(above) || (kind >= 2 && kind <= 6) || kind == 38 || kind == 44 || kind == 45 ||
                          kind == 46 || kind == 47 || kind == 48;
    if (!passable) return false;
  }
  return false;
}

// The context test starts from the class and not from the node, so whatever lies between the node
// and its class, such as a method body, cannot block it.
bool isEnclosingClassInModule(Node* node) {
  auto* klass = nearestAncestor<ClassDeclaration>(node, NodeKind::ClassDeclaration);
  return klass != nullptr && isInModuleDeclarationContext(klass);
}

// Follows the scope chain instead of the parent chain, so intermediate nodes do not matter. The
// node holds its scope weakly: if the scope was never set or is already gone, the answer is false.
bool isDeclaredInModule(Node* node) {
  if (node == nullptr) return false;
  auto scope = node->scope.lock();
  if (!scope) return false;
  return scope->anyAncestor(
      [](symbol_table::Scope* s) { return s->owner != nullptr && s->owner->kind == symbol_table::ModuleKind; }, false);
}

bool isStaticMemberInModule(Node* node, const ModifiersResolver& modifiers) {
  return isDeclaredInModule(node) && isClassOrInterfaceMember(node) && isResolvedStatic(node, modifiers);
}

// Compares the nearest class nodes by identity. Two nodes that are both outside a class give null
// on each side and count as the same; a node in a nested class differs from one in the outer
// class.
bool isInSameClass(Node* a, Node* b) {
  return nearestAncestor<Node>(a, NodeKind::ClassDeclaration) == nearestAncestor<Node>(b, NodeKind::ClassDeclaration);
}

// Goes by the declaration node, so two separate declarations of one module count as different. Two
// nodes outside modules compare equal.
bool isInSameModule(Node* a, Node* b) {
  return nearestAncestor<Node>(a, NodeKind::ModuleDeclaration) == nearestAncestor<Node>(b, NodeKind::ModuleDeclaration);
}

bool hasForInOrForEachParent(Node* node) { return isForInOrForEach(firstNonModifierAncestor(node)); }
// Only the header's own expression: an expression inside the collection or the body also has
// the loop above its parent, and reads there are no writes.
bool isLoopHeaderTarget(Node* node) {
  Node* header = node ? node->parent : nullptr;
  auto* forHeader = nodeAs<ForHeaderStatement>(header);
  // The header must hold exactly this node; a part of a larger header expression is not the
  // target.
  if (!forHeader || forHeader->expression.get() != node) return false;
  Node* loop = header->parent;
  if (auto* forIn = nodeAs<ForInStatement>(loop)) return forIn->left.get() == header;
  auto* forEach = nodeAs<ForEachStatement>(loop);
  return forEach && forEach->left.get() == header;
}

bool isExternalImportOrEmptyStatement(Node* node) {
  return isKind(node, NodeKind::ExternalStatement) || isKind(node, NodeKind::ImportStatement) ||
         isKind(node, NodeKind::EmptyStatement);
}

// Modifiers are stripped first, because a wrapped import or module would otherwise show up as a
// StatementModifier and fail the kind tests.
bool isModuleBodyStatement(Node* statement) {
  Node* stripped = stripStatementModifiers(statement);
  return isExternalImportOrEmptyStatement(stripped) || isKind(stripped, NodeKind::ModuleDeclaration);
}

bool isFunctionLikeNode(Node* node) {
  return isKind(node, NodeKind::ConstructorDeclaration) || isKind(node, NodeKind::FunctionDeclaration) ||
         isKind(node, NodeKind::FunctionExpression);
}

bool isFunctionSymbol(const symbol_table::Symbol& symbol) { return isFunctionLikeNode(declarationOf(symbol)); }

bool isToStringMethod(FunctionDeclaration& function) {
  return function.name && function.name->name == "toString" && function.params.empty() &&
         isClassOrInterfaceMember(&function);
}

bool isExceptionGetMessageMethod(FunctionDeclaration& function) {
  if (!function.name || function.name->name != "getMessage") return false;
  // Two levels can be empty here: the pointer when no owner is recorded, and the symbol it points
  // to. Both are tested before the name is read.
  const SymbolPtr* owner = global_annotation::findOwnerClass(function);
  if (owner == nullptr || !*owner || (*owner)->name != "System.Exception") return false;
  // The library's own class: a user module System cannot stand in for it.
  const auto* declaration = symbolNode(**owner);
  return declaration != nullptr && declaration->getLocation().library;
}

// Uses the recorded owner, not the parent chain. The hasOwnerClass test must come first, since the
// next line dereferences the result twice.
bool isInterfaceMethod(Node* node) {
  if (node == nullptr || !global_annotation::hasOwnerClass(*node)) return false;
  return (*global_annotation::findOwnerClass(*node))->kind == symbol_table::InterfaceKind;
}

// Decides by position and type alone; whether the declarator already has an initializer is left to
// the caller.
bool needsDefaultInitializer(VariableDeclarator& declarator) {
  if (!isKind(grandParent(&declarator), NodeKind::VariableStatement)) return false;
  auto* declaration = dynamic_cast<VariableDeclaration*>(declarator.parent);
  if (declaration == nullptr || !declaration->type) return false;
  const KelvType& type = global_annotation::getTypeOrNone(*declaration->type);
  if (type.getTag() == KelvType::GenericParameter || type.getTag() == KelvType::Callable) return false;
  // An external type needs the default just in a field: an external local gives false, the same
  // declarator in a class gives true. Generic parameters and callables have already been ruled out
  // for both.
  return !type.isExternal() || isFieldDeclarator(&declarator);
}

// Looks through what may stand between a function name and its call. For f in (f<T>)(x), the climb
// passes the instantiation and the group and then finds the group as the callee.
bool isCallee(Node* node) {
  Node* below = node;
  Node* above = node ? node->parent : nullptr;
  while (above != nullptr) {
    auto* instantiation = nodeAs<GenericInstantiation>(above);
    // An instantiation is passed only from its base. A node among the type arguments stops here
    // and does not become a callee.
    if (above->kind != NodeKind::GroupExpression && !(instantiation && instantiation->base.get() == below)) break;
    below = above;
    above = above->parent;
  }
  auto* call = nodeAs<CallExpression>(above);
  // Comparing with the last node passed separates the callee from the arguments, which have the
  // same call as parent.
  return call && call->callee.get() == below;
}

bool isLeftOfAssignment(Node* node) { return node != nullptr && isAssignmentWithLeft(node->parent, node); }

// True for x += 1 and for an update such as x++, false for x = 1. Together with isWriteOnlyTarget
// it splits the cases of isAssignmentTarget in two, so a change to one of the three has to be
// matched in the others.
bool isReadModifyWriteTarget(Node* node) {
  if (node == nullptr) return false;
  Node* parent = node->parent;
  if (isKind(parent, NodeKind::UpdateExpression)) return true;
  return isAssignmentWithLeft(parent, node) &&
         static_cast<AssignmentExpression*>(parent)->op != AssignmentExpression::Assign;
}

bool isAssignmentTarget(Node* node) {
  if (node == nullptr) return false;
  Node* parent = node->parent;
  return isKind(parent, NodeKind::UpdateExpression) || isAssignmentWithLeft(parent, node) || isLoopHeaderTarget(node);
}

bool isWriteOnlyTarget(Node* node) {
  if (node == nullptr) return false;
  Node* parent = node->parent;
  if (isAssignmentWithLeft(parent, node)) {
    return static_cast<AssignmentExpression*>(parent)->op == AssignmentExpression::Assign;
  }
  if (isKind(parent, NodeKind::UpdateExpression)) return false;
  // The variable in a loop header receives a value from the loop and its old one is not read, so
  // it counts with plain assignment.
  return isLoopHeaderTarget(node);
}

// Groups are passed, unlike in the target tests above: x in (x) = 1 is not read. The right side of
// an assignment and the left side of x += 1 are, and so is a node with no assignment around it.
bool isValueRead(Node* node) {
  Node* below = node;
  Node* above = node ? node->parent : nullptr;
  while (isKind(above, NodeKind::GroupExpression)) {
    below = above;
    above = above->parent;
  }
  auto* assignment = nodeAs<AssignmentExpression>(above);
  if (!assignment) return true;
  return !(assignment->op == AssignmentExpression::Assign && assignment->right.get() != below);
}

// A null node counts as used. Just the direct parent is examined: i++ as the update of a for loop
// is unused, but the same expression as its condition is used.
bool isExpressionValueUsed(Node* node) {
  if (node == nullptr) return true;
  Node* parent = node->parent;
  if (isKind(parent, NodeKind::ExpressionStatement)) return false;
  auto* loop = nodeAs<ForStatement>(parent);
  return !(loop && loop->update.get() == node);
}

namespace {
bool isDottedNameWith(Node* node, bool allowThis) {
  if (node == nullptr) return false;
  if (node->kind == NodeKind::Identifier) return true;
  if (allowThis && node->kind == NodeKind::ThisExpression) return true;
  auto* member = nodeAs<MemberExpression>(node);
  if (!member) return false;
  return !member->computed && isDottedNameWith(member->object.get(), allowThis) &&
         isDottedNameWith(member->property.get(), allowThis);
}
}  // namespace

bool isDottedName(Node* node) { return isDottedNameWith(node, false); }
bool isDottedNameOrThis(Node* node) { return isDottedNameWith(node, true); }

bool isPlainNumericLiteral(Node* node) {
  auto* literal = nodeAs<NumericLiteral>(node);
  return literal && literal->suffix.empty();
}

// The minus is a separate node around the literal, so -5 is matched as a unary expression over 5.
// The argument is not unwrapped, hence -(5) does not match.
bool isNegatedPlainNumericLiteral(Node* node) {
  auto* unary = nodeAs<UnaryExpression>(node);
  if (!unary) return false;
  return unary->op == UnaryExpression::Minus && isPlainNumericLiteral(unary->argument.get());
}

bool isSignedPlainNumericLiteral(Node* node) {
  return isPlainNumericLiteral(node) || isNegatedPlainNumericLiteral(node);
}

// Tells the casts that need a test at run time from those the types already settle. Missing types
// or an operand that is not a struct give false.
bool isRuntimeCheckedCast(CastExpression& cast) {
  if (!cast.type || !cast.expression) return false;
  const KelvType& target = global_annotation::getTypeOrNone(*cast.type);
  const KelvType& operand = global_annotation::getTypeOrNone(*cast.expression);
  const bool targetOk = target.getTag() == KelvType::Struct || target.getTag() == KelvType::GenericParameter;
  if (!targetOk || operand.getTag() != KelvType::Struct) return false;
  if (target.getTag() == KelvType::GenericParameter) return true;
  // A downcast: with Animal as the base of Dog, casting an Animal to Dog is checked, since the
  // object may be another kind of Animal. The opposite cast falls through to the last line and
  // gives false for a class target.
  if (operand.isBaseStructOf(target)) return true;
  // A cast to an interface is checked unless the operand's static type is already known to
  // implement it.
  return target.isInterfaceType() && !target.isBaseStructOf(operand);
}

bool isOptionalNarrowingCast(const KelvType& source, const KelvType& target) {
  if (source.getTag() != KelvType::Optional || target.isExternal()) return false;
  if (target.getTag() != KelvType::Optional) return true;
  // Optional kind 2 as the target is not a narrowing, whatever the source. Otherwise a change of
  // kind is: from 0 to 1 gives true, from 1 to 1 false.
  return target.getOptionalKind() != 2 && target.getOptionalKind() != source.getOptionalKind();
}

}  // namespace kelv::frontend
