/*
 * Implements the parts of the tree walk that need not be inline: growth of the slot stacks, entry
 * points for child lists, and child visits whose order or fields differ from the default. They
 * lead back into the visitor's virtual visits, so a subclass controls what happens at each node.
 */
#include "parser/ast/visitor.h"

namespace kelv::parser {

namespace {
template <typename S>
void reserveAtLeast(std::vector<S*>& slots) {
  constexpr std::size_t kFirstCapacity = 32;
  // Called when a stack is full: capacity goes from 0 to 32, then doubles to 64 and onward.
  slots.reserve(slots.capacity() < kFirstCapacity ? kFirstCapacity : 2 * slots.capacity());
}
}  // namespace

void Visitor::reserveSlots(std::vector<std::unique_ptr<Expression>*>& slots) { reserveAtLeast(slots); }
void Visitor::reserveSlots(std::vector<std::unique_ptr<Statement>*>& slots) { reserveAtLeast(slots); }

void Visitor::visitChildNode(Node* node) {
  // No slot is pushed for this child, so a pass can't replace it through the slot stacks.
  if (node != nullptr) node->accept(*this);
}

void Visitor::visitChildExpressions(std::vector<std::unique_ptr<Expression>>& expressions) { visitField(expressions); }

void Visitor::visitChildStatements(std::vector<std::unique_ptr<Statement>>& statements) { visitField(statements); }

void Visitor::visitGenericParameters(std::unique_ptr<GenericParameterList>& parameters) { visitField(parameters); }

void Visitor::visitStructureMembers(Structure& structure) {
  // The fold over the comma operator visits the fields strictly from left to right.
  std::apply([this](auto&&... field) { (visitField(field), ...); }, Structure::fields(structure));
}

void Visitor::visitChildren(ClassDeclaration& node) { visitStructureMembers(node); }
void Visitor::visitChildren(InterfaceDeclaration& node) { visitStructureMembers(node); }

// The value before the target.
void Visitor::visitChildren(AssignmentExpression& node) {
  visitChildExpression(node.right);
  visitChildExpression(node.left);
}

// Source order, not declared order.
void Visitor::visitChildren(ConditionalExpression& node) {
  visitChildExpression(node.test);
  visitChildExpression(node.consequent);
  visitChildExpression(node.alternate);
}

void Visitor::visitChildren(GenericInstantiation& node) {
  visitChildExpression(node.base);
  visitField(node.genericArguments);
}

void Visitor::visitChildren(GenericInstantiationType& node) {
  // The base is entered even when skipTypeNodes is set, because visitChildNode does not consult
  // that flag.
  visitChildNode(node.base.get());
  visitField(node.genericArguments);
}

// Parameter names are not visited.
void Visitor::visitChildren(CallbackType& node) {
  visitChildNode(node.returnType.get());
  visitField(node.cbParams);
}

// The linked declaration lives elsewhere; it is visited, not owned.
void Visitor::visitChildren(FunctionDeclarationLink& node) { visitChildNode(node.declaration); }

Structure* asStructure(Node& node) {
  // The result points into the node passed in and is not a new object.
  if (auto* klass = nodeAs<ClassDeclaration>(&node)) return klass;
  if (auto* interface = nodeAs<InterfaceDeclaration>(&node)) return interface;
  return nullptr;
}

}  // namespace kelv::parser
