/*
 * Judges from syntax, symbols and types whether an expression can be read again or evaluated
 * without effects. isStableOperand is the base case of isInertValue and writesNothing; both
 * recurse through isPrimitiveOperationOf, passing themselves as the test for the operands.
 * isSafeToEvaluateTwice follows a list of its own. These four predicates answer false for node
 * kinds they do not name. The remaining functions collect the parameters a subtree writes and
 * redirect a node's symbol to its getter.
 */
#include "frontend/lower/kit/split_queries.h"

#include "frontend/type/kelv_type.h"
#include "parser/ast/global_annotations.h"
#include "parser/ast/modifiers_resolver.h"
#include "parser/ast/nodes.h"
#include "parser/ast/queries.h"
#include "parser/ast/visitor.h"
#include "symbol_table/symbol.h"

namespace kelv::frontend {

using parser::NodeKind;

namespace {

// `this` and the literals of values: the same value at every read, read without effects.
bool isConstantOperand(NodeKind kind) {
  switch (kind) {
    case NodeKind::ThisExpression:
    case NodeKind::NullLiteral:
    case NodeKind::UndefinedLiteral:
    case NodeKind::StringLiteral:
    case NodeKind::CharLiteral:
    case NodeKind::NumericLiteral:
    case NodeKind::BooleanLiteral:
      return true;
    default:
      return false;
  }
}

// Gathers the symbols of formal parameters that are assigned, updated or used as a loop target,
// without duplicates. A target is noted before its children are visited, so `p = q = 1` gives p,
// then q.
class WrittenParameters : public parser::VisitorVisitChildrenByDefault {
 public:
  WrittenParameters() { skipTypeNodes = true; }
  using VisitorVisitChildrenByDefault::visit;
  void visit(parser::AssignmentExpression& node) override {
    note(node.left.get());
    visitChildren(node);
  }
  void visit(parser::UpdateExpression& node) override {
    note(node.argument.get());
    visitChildren(node);
  }
  // `for (p in ...)` writes p at each step.
  void visit(parser::ForInStatement& node) override {
    noteLoopTarget(node.left.get());
    visitChildren(node);
  }
  void visit(parser::ForEachStatement& node) override {
    noteLoopTarget(node.left.get());
    visitChildren(node);
  }
  std::vector<const symbol_table::Symbol*> found;

 private:
  // Only a plain name counts as a write to the parameter: `(p) = 1` is noted once the group is
  // stripped, while `p.x = 1` changes an object and leaves p as it was.
  void note(parser::Node* target) {
    target = target != nullptr ? stripGroupExpressions(target) : nullptr;
    if (target == nullptr || target->nodeKind() != NodeKind::Identifier) return;
    const symbol_table::Symbol* symbol = global_annotation::getSymbol(*target).get();
    const parser::Node* declaration = declarationOf(symbol);
    if (declaration == nullptr || declaration->nodeKind() != NodeKind::FormalParameter) return;
    for (const symbol_table::Symbol* known : found) {
      if (known == symbol) return;
    }
    found.push_back(symbol);
  }
  // A left side that is not a ForHeaderStatement is passed over.
  void noteLoopTarget(parser::Statement* left) {
    if (auto* header = parser::nodeAs<parser::ForHeaderStatement>(left)) note(header->expression.get());
  }
};

}  // namespace

// Takes a name, a constant or a field directly on `this`, unless it is a property, whose read
// would run a getter. So `this.x` can pass, but `this.x.y` and `a.x` cannot, because their object
// is not `this`.
bool isStableOperand(parser::Node* node, const ModifiersResolver& modifiers) {
  node = node != nullptr ? stripGroupExpressions(node) : nullptr;
  if (node == nullptr) return false;
  switch (node->nodeKind()) {
    case NodeKind::Identifier:
      return !modifiers.isPropertyNode(*node);
    case NodeKind::MemberExpression: {
      auto& member = parser::nodeCast<parser::MemberExpression>(*node);
      return !member.computed && !member.optional && member.object &&
             member.object->nodeKind() == NodeKind::ThisExpression && !modifiers.isPropertyMember(member);
    }
    default:
      return isConstantOperand(node->nodeKind());
  }
}

namespace {

// Operands and results of primitive types only: no conversion of an object, which would run
// its methods.
bool isPrimitiveValue(const parser::Node* node) {
  // A node without a known type counts as not primitive, and void is refused because it yields no
  // value to operate on.
  const KelvType* type = node != nullptr ? global_annotation::findType(*node) : nullptr;
  return type != nullptr && type->isPrimitive() && !type->isPrimitiveId(VoidKind);
}

// Walks an operation whose parts all satisfy `part`, with primitive operands.
template <typename Part>
bool isPrimitiveOperationOf(parser::Node& node, const Part& part) {
  switch (node.nodeKind()) {
    case NodeKind::UnaryExpression: {
      auto& unary = parser::nodeCast<parser::UnaryExpression>(node);
      // Unary operators are accepted by name, so one that is not listed here is refused.
      const bool plain = unary.op == parser::UnaryExpression::Plus || unary.op == parser::UnaryExpression::Minus ||
                         unary.op == parser::UnaryExpression::BitNot || unary.op == parser::UnaryExpression::Not;
      return plain && isPrimitiveValue(unary.argument.get()) && part(unary.argument.get());
    }
    case NodeKind::BinaryExpression: {
      auto& binary = parser::nodeCast<parser::BinaryExpression>(node);
      // Binary operators are the other way round: these three are refused and the rest pass, so an
      // operator added to the enum is accepted unless it is excluded here.
      const bool plain = binary.op != parser::BinaryExpression::Instanceof &&
                         binary.op != parser::BinaryExpression::In &&
                         binary.op != parser::BinaryExpression::NullCoalescing;
      return plain && isPrimitiveValue(binary.left.get()) && isPrimitiveValue(binary.right.get()) &&
             part(binary.left.get()) && part(binary.right.get());
    }
    case NodeKind::LogicalExpression: {
      auto& logical = parser::nodeCast<parser::LogicalExpression>(node);
      return isPrimitiveValue(logical.left.get()) && isPrimitiveValue(logical.right.get()) &&
             part(logical.left.get()) && part(logical.right.get());
    }
    default:
      return false;
  }
}

}  // namespace

// With primitive operands, `a + this.n * 2` passes: `a` is stable, and the product is taken apart
// into `this.n` and `2`, both stable. `a.n + 1` fails, since `a.n` is neither stable nor an
// operation.
bool isInertValue(parser::Node* node, const ModifiersResolver& modifiers) {
  node = node != nullptr ? stripGroupExpressions(node) : nullptr;
  if (node == nullptr) return false;
  if (isStableOperand(node, modifiers)) return true;
  return isPrimitiveOperationOf(*node, [&](parser::Node* part) { return isInertValue(part, modifiers); });
}

// Asks less than isInertValue: the value may differ at a later read, as long as reading it changes
// nothing. A plain field such as `a.n` can therefore pass here.
bool writesNothing(parser::Node* node, const ModifiersResolver& modifiers) {
  node = node != nullptr ? stripGroupExpressions(node) : nullptr;
  if (node == nullptr) return false;
  if (isStableOperand(node, modifiers)) return true;
  switch (node->nodeKind()) {
    case NodeKind::CastExpression: {
      auto& cast = parser::nodeCast<parser::CastExpression>(*node);
      // Converting an external value may run its own methods.
      const KelvType& source = global_annotation::getTypeOrNone(*cast.expression);
      return !source.isExternalOrReturnsExternal() && writesNothing(cast.expression.get(), modifiers);
    }
    case NodeKind::MemberExpression: {
      auto& member = parser::nodeCast<parser::MemberExpression>(*node);
      if (!member.object || member.optional || modifiers.isPropertyMember(member)) return false;
      // The optional wrapper is taken off first, so an array that may be null is still recognised
      // by its Array tag.
      const KelvType& object = global_annotation::getTypeOrNone(*member.object).stripOptional();
      if (object.isExternalOrReturnsExternal()) return false;
      if (member.computed) {
        // Array elements only: reading an entry of a dictionary is a call.
        if (object.getTag() != KelvType::Array || !writesNothing(member.property.get(), modifiers)) return false;
      } else if (global_annotation::getTypeOrNone(member).getTag() == KelvType::Callable) {
        return false;  // a method read as a value is bound: a closure is made
      }
      // The rest of the chain is judged in the same way: `a.b[i].c` leads to `a.b[i]`, then to
      // `i`, `a.b` and `a`, and one refusal refuses the whole.
      return writesNothing(member.object.get(), modifiers);
    }
    default:
      return isPrimitiveOperationOf(*node, [&](parser::Node* part) { return writesNothing(part, modifiers); });
  }
}

// A node without a symbol, or with one of another kind, stays as it is. The kind test is what
// permits the static_cast.
void readThroughGetter(parser::Node& copy) {
  const auto& symbol = global_annotation::getSymbol(copy);
  if (symbol && symbol->kind == symbol_table::GetterAndSetterKind) {
    global_annotation::setSymbol(copy, static_cast<symbol_table::GetterAndSetter&>(*symbol).getter);
  }
}

std::vector<const symbol_table::Symbol*> parametersWrittenIn(parser::Node& node) {
  WrittenParameters walk;
  node.accept(walk);
  // `found` is a member of the local walker, so without std::move the return would copy the
  // vector.
  return std::move(walk.found);
}

bool isSafeToEvaluateTwice(parser::Node* node, const ModifiersResolver& modifiers) {
  // Groups and casts are peeled in whatever order they nest, so the expression inside them is the
  // one judged.
  while (node != nullptr) {
    if (auto* group = parser::nodeAs<parser::GroupExpression>(node)) {
      node = group->expression.get();
    } else if (auto* cast = parser::nodeAs<parser::CastExpression>(node)) {
      node = cast->expression.get();
    } else {
      break;
    }
  }
  // Having nothing to evaluate counts as repeatable, whereas the other predicates answer false for
  // null.
  if (node == nullptr) return true;
  switch (node->nodeKind()) {
    case NodeKind::Identifier:
      return !modifiers.isPropertyNode(*node);
    case NodeKind::MemberExpression: {
      auto& member = parser::nodeCast<parser::MemberExpression>(*node);
      // `a.b.c` is followed down to `a`, with the type of the object checked at each step. `a[i]`
      // is refused as computed, and `f().c` because a call is not among the accepted kinds.
      if (member.computed || modifiers.isPropertyMember(member) || !member.object) return false;
      if (global_annotation::getTypeOrNone(*member.object).isExternalOrReturnsExternal()) return false;
      return isSafeToEvaluateTwice(member.object.get(), modifiers);
    }
    case NodeKind::SequenceExpression:
      for (auto& element : parser::nodeCast<parser::SequenceExpression>(*node).expressions) {
        if (!isSafeToEvaluateTwice(element.get(), modifiers)) return false;
      }
      return true;
    case NodeKind::GenericInstantiation:
    case NodeKind::SuperExpression:
    case NodeKind::RegExpLiteral:
      return true;
    default:
      return isConstantOperand(node->nodeKind());
  }
}

}  // namespace kelv::frontend
