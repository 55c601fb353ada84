#pragma once
#include <memory>
#include <type_traits>
#include <vector>

#include "parser/ast/nodes.h"

namespace kelv::parser {

// The visit operations in their fixed slot order.
#define KELV_VISIT_ORDER(X)   \
  X(IllegalExpression)        \
  X(GlrForkExpression)        \
  X(RawExpression)            \
  X(BooleanLiteral)           \
  X(NumericLiteral)           \
  X(CharLiteral)              \
  X(StringLiteral)            \
  X(RegExpLiteral)            \
  X(UndefinedLiteral)         \
  X(NullLiteral)              \
  X(MemberExpression)         \
  X(CallExpression)           \
  X(NewExpression)            \
  X(ConditionalExpression)    \
  X(LogicalExpression)        \
  X(UpdateExpression)         \
  X(AssignmentExpression)     \
  X(BinaryExpression)         \
  X(UnaryExpression)          \
  X(SequenceExpression)       \
  X(GroupExpression)          \
  X(FunctionExpression)       \
  X(ObjectExpression)         \
  X(Property)                 \
  X(ArrayExpression)          \
  X(SuperExpression)          \
  X(ThisExpression)           \
  X(CastExpression)           \
  X(GenericInstantiation)     \
  X(ExportStatement)          \
  X(ImportStatement)          \
  X(ExternalStatement)        \
  X(ExternalDeclarator)       \
  X(VariableStatement)        \
  X(VariableDeclaration)      \
  X(VariableDeclarator)       \
  X(FunctionDeclarationLink)  \
  X(FunctionDeclaration)      \
  X(ModuleDeclaration)        \
  X(ParameterModifier)        \
  X(ExpressionModifier)       \
  X(StatementModifier)        \
  X(ConstructorDeclaration)   \
  X(ClassDeclaration)         \
  X(InterfaceDeclaration)     \
  X(Enumerator)               \
  X(EnumDeclaration)          \
  X(GlrForkStatement)         \
  X(DebuggerStatement)        \
  X(ForEachStatement)         \
  X(ForInStatement)           \
  X(ForStatement)             \
  X(DoWhileStatement)         \
  X(WhileStatement)           \
  X(TryStatement)             \
  X(CatchClause)              \
  X(ThrowStatement)           \
  X(ReturnStatement)          \
  X(SwitchStatement)          \
  X(SwitchCase)               \
  X(WithStatement)            \
  X(ContinueStatement)        \
  X(BreakStatement)           \
  X(LabeledStatement)         \
  X(IfStatement)              \
  X(ForHeaderStatement)       \
  X(ExpressionStatement)      \
  X(WrongStatement)           \
  X(EmptyStatement)           \
  X(DocComment)               \
  X(GenericParameter)         \
  X(FormalParameter)          \
  X(BlockStatement)           \
  X(GenericInstantiationType) \
  X(CallbackType)             \
  X(ArrayType)                \
  X(ExistentType)             \
  X(NullableType)             \
  X(MemberedType)             \
  X(IdentifierType)           \
  X(Identifier)               \
  X(Program)

// The type-node kinds: a walk that acts only on code leaves them unvisited with
// KELV_TYPE_NODE_VISITS(KELV_SKIP_VISIT).
#define KELV_TYPE_NODE_VISITS(X) \
  X(IdentifierType)              \
  X(MemberedType)                \
  X(ArrayType)                   \
  X(CallbackType)                \
  X(GenericInstantiationType)    \
  X(NullableType)                \
  X(ExistentType)
#define KELV_SKIP_VISIT(Name) \
  void visit(::kelv::parser::Name&) override {}

namespace detail {
template <typename F>
struct IsNodePointer : std::false_type {};
template <typename T>
struct IsNodePointer<std::unique_ptr<T>> {
  static constexpr bool value = std::is_base_of_v<Node, T>;
  static constexpr bool isType = std::is_base_of_v<Type, T>;
};
}  // namespace detail

class Visitor {
 public:
  virtual ~Visitor() = default;

#define KELV_PURE_VISIT(Name) virtual void visit(Name& node) = 0;
  KELV_VISIT_ORDER(KELV_PURE_VISIT)
#undef KELV_PURE_VISIT

  // While a child reached through a slot is visited, the address of the owning pointer
  // that holds it is on top of the matching stack, so a pass can replace the child.
  // Inline: every child of every walk goes through these.
  void visitChildExpression(std::unique_ptr<Expression>& slot) {
    if (trackExpressionSlots) {
      visitTrackedExpression(slot);
    } else if (slot) {
      slot->accept(*this);
    }
  }
  void visitChildStatement(std::unique_ptr<Statement>& slot) {
    if (trackStatementSlots) {
      visitTrackedStatement(slot);
    } else if (slot) {
      slot->accept(*this);
    }
  }
  void visitChildNode(Node* node);
  // The count is taken once: elements appended during the walk are not visited.
  void visitChildExpressions(std::vector<std::unique_ptr<Expression>>& expressions);
  void visitChildStatements(std::vector<std::unique_ptr<Statement>>& statements);
  void visitGenericParameters(std::unique_ptr<GenericParameterList>& parameters);
  void visitStructureMembers(Structure& structure);

  // The default child visits. Fields are walked in declared order: Expression and
  // Statement fields through a slot, abstract classes through accept, concrete classes by
  // a direct visit. The overloads below are the rows that differ from that rule.
  template <typename T>
  void visitChildren(T& node);
  void visitChildren(AssignmentExpression& node);
  void visitChildren(ConditionalExpression& node);
  void visitChildren(GenericInstantiation& node);
  void visitChildren(GenericInstantiationType& node);
  void visitChildren(CallbackType& node);
  void visitChildren(FunctionDeclarationLink& node);
  void visitChildren(ClassDeclaration& node);
  void visitChildren(InterfaceDeclaration& node);

  bool trackExpressionSlots = false;
  bool trackStatementSlots = false;
  // A walk that acts only on code sets this: a type annotation's subtree is then never
  // entered (nor its nodes read), which spares a sixth of a typed program's nodes.
  bool skipTypeNodes = false;
  std::vector<std::unique_ptr<Expression>*> expressionSlots;
  std::vector<std::unique_ptr<Statement>*> statementSlots;

 private:
  // Inline, so that each child field dispatches from a call site of its own.
  void visitTrackedExpression(std::unique_ptr<Expression>& slot) {
    pushSlot(expressionSlots, &slot);
    if (slot) slot->accept(*this);
    if (trackExpressionSlots) expressionSlots.pop_back();
  }
  void visitTrackedStatement(std::unique_ptr<Statement>& slot) {
    pushSlot(statementSlots, &slot);
    if (slot) slot->accept(*this);
    if (trackStatementSlots) statementSlots.pop_back();
  }
  template <typename S>
  static void pushSlot(std::vector<S*>& slots, S* slot) {
    if (slots.size() == slots.capacity()) reserveSlots(slots);
    slots.push_back(slot);
  }
  // A walk starts with room for a deep nesting, not with a regrowth at each level.
  static void reserveSlots(std::vector<std::unique_ptr<Expression>*>& slots);
  static void reserveSlots(std::vector<std::unique_ptr<Statement>*>& slots);

  template <typename T>
  void visitField(T&) {}
  template <typename T>
  void visitField(NotAChild<T>&) {}
  template <typename T>
  void visitField(std::unique_ptr<T>& field);
  template <typename T>
  void visitField(std::vector<T>& field);

  // A walk is bound by reading nodes it has not touched yet: the heads of a node's children
  // are asked for before the first child is visited, so their reads overlap with that work.
  template <typename T>
  void prefetchField(T&) {}
  template <typename T>
  void prefetchField(std::unique_ptr<T>& field);
};

template <typename T>
inline void prefetchNode(const std::unique_ptr<T>& node) {
  __builtin_prefetch(node.get());
}

// Asked for when a node is dispatched, so that a visit reading its children in an order of
// its own gains as much as the default visits.
template <typename T>
void prefetchChildren(T& node, bool skipTypeNodes) {
  if constexpr (detail::HasFields<T>::value) {
    auto each = [skipTypeNodes](auto&& field) {
      using F = std::remove_cv_t<std::remove_reference_t<decltype(field)>>;
      if constexpr (detail::IsNodePointer<F>::value) {
        if (!(detail::IsNodePointer<F>::isType && skipTypeNodes)) prefetchNode(field);
      }
    };
    std::apply([&](auto&&... field) { (each(field), ...); }, T::fields(node));
  }
}

template <typename T>
void Visitor::prefetchField(std::unique_ptr<T>& field) {
  if constexpr (std::is_base_of_v<Node, T>) {
    if constexpr (std::is_base_of_v<Type, T>) {
      if (skipTypeNodes) return;
    }
    prefetchNode(field);
  }
}

template <typename T>
void Visitor::visitField(std::unique_ptr<T>& field) {
  if constexpr (std::is_same_v<T, Expression>) {
    visitChildExpression(field);
  } else if constexpr (std::is_same_v<T, Statement>) {
    visitChildStatement(field);
  } else if constexpr (std::is_base_of_v<Node, T>) {
    if constexpr (std::is_base_of_v<Type, T>) {
      if (skipTypeNodes) return;
    }
    if (!field) return;
    if constexpr (std::is_abstract_v<T>) {
      field->accept(*this);
    } else {
      visit(*field);
    }
  } else if (field) {
    visitField(*field);  // an optional list
  }
}

template <typename T>
void Visitor::visitField(std::vector<T>& field) {
  const std::size_t count = field.size();
  for (std::size_t i = 0; i < count; ++i) {
    // The next element's head is read while this one is visited.
    if (i + 1 < count) prefetchField(field[i + 1]);
    visitField(field[i]);
  }
}

template <typename T>
void Visitor::visitChildren(T& node) {
  if constexpr (detail::HasFields<T>::value) {
    std::apply([&](auto&&... field) { (visitField(field), ...); }, T::fields(node));
  }
}

// Null for anything but a class or interface declaration.
Structure* asStructure(Node& node);

// Does nothing unless overridden.
class VisitorAssertByDefault : public Visitor {
 public:
#define KELV_EMPTY_VISIT(Name) \
  void visit(Name&) override {}
  KELV_VISIT_ORDER(KELV_EMPTY_VISIT)
#undef KELV_EMPTY_VISIT
};

// Walks the whole tree.
class VisitorVisitChildrenByDefault : public Visitor {
 public:
#define KELV_CHILDREN_VISIT(Name) \
  void visit(Name& node) override { visitChildren(node); }
  KELV_VISIT_ORDER(KELV_CHILDREN_VISIT)
#undef KELV_CHILDREN_VISIT
};

// Reaches every top-level declaration (through modules and statement modifiers) and
// nothing below them.
class VisitorNothingByDefault : public VisitorAssertByDefault {
 public:
  void visit(Program& node) override { visitChildren(node); }
  void visit(ModuleDeclaration& node) override { visitChildren(node); }
  void visit(StatementModifier& node) override { visitChildren(node); }
  using VisitorAssertByDefault::visit;
};

// The after-visit policy that never acts.
template <typename R>
struct DumpOnAfterVisitObj {
  template <typename N>
  void operator()(N&, const R&) {}
};

// Each visit stores the value of visitWithResult in result, then hands node and
// result to the policy.
template <typename R, typename OnAfterVisit>
class VisitorWithResult : public Visitor {
 public:
#define KELV_RESULT_VISIT(Name)     \
  void visit(Name& node) override { \
    result = visitWithResult(node); \
    onAfterVisit(node, result);     \
  }
  KELV_VISIT_ORDER(KELV_RESULT_VISIT)
#undef KELV_RESULT_VISIT

#define KELV_PURE_VISIT_WITH_RESULT(Name) virtual R visitWithResult(Name& node) = 0;
  KELV_VISIT_ORDER(KELV_PURE_VISIT_WITH_RESULT)
#undef KELV_PURE_VISIT_WITH_RESULT

  R result{};
  OnAfterVisit onAfterVisit{};
};

}  // namespace kelv::parser
