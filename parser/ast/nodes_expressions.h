#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "parser/ast/node.h"

namespace kelv::parser {

// Fields are listed once per class in `fields`, in declared order; cloning, parent
// links and the default child visits all walk that list.

struct Identifier final : Expression, Named {
  KELV_NODE(Identifier, Expression)
  template <typename S>
  static auto fields(S& s) {
    return std::tie(s.name, s.isReference);
  }
  // isReference (in the head, see NodeBase): resolved by scope lookup (an operand), as
  // opposed to a name that only names something.
};

struct ThisExpression final : Expression {
  KELV_NODE(ThisExpression, Expression)
};

struct SuperExpression final : Expression {
  KELV_NODE(SuperExpression, Expression)
};

struct GroupExpression final : Expression {
  KELV_NODE(GroupExpression, Expression)
  template <typename S>
  static auto fields(S& s) {
    return std::tie(s.expression);
  }

  std::unique_ptr<Expression> expression;
};

struct SequenceExpression final : Expression {
  KELV_NODE(SequenceExpression, Expression)
  template <typename S>
  static auto fields(S& s) {
    return std::tie(s.expressions);
  }

  std::vector<std::unique_ptr<Expression>> expressions;
};

struct CastExpression final : Expression {
  KELV_NODE(CastExpression, Expression)
  template <typename S>
  static auto fields(S& s) {
    return std::tie(s.type, s.expression);
  }

  std::unique_ptr<Type> type;
  std::unique_ptr<Expression> expression;
};

struct UnaryExpression final : Expression {
  KELV_NODE(UnaryExpression, Expression)
  template <typename S>
  static auto fields(S& s) {
    return std::tie(s.op, s.argument);
  }

  enum Op : std::uint32_t { Plus = 0, Minus, BitNot, Not, Delete, Typeof, Typeid };

  std::uint32_t op = Plus;
  std::unique_ptr<Expression> argument;
};

struct BinaryExpression final : Expression {
  KELV_NODE(BinaryExpression, Expression)
  template <typename S>
  static auto fields(S& s) {
    return std::tie(s.op, s.left, s.right);
  }

  enum Op : std::uint32_t {
    Add = 0,
    Sub,
    Mul,
    Div,
    Mod,
    BitAnd,
    BitOr,
    BitXor,
    LeftShift,
    RightShift,
    UnsignedRightShift,
    Equal,
    NotEqual,
    StrictEqual,
    StrictNotEqual,
    Less,
    Greater,
    LessEqual,
    GreaterEqual,
    NullCoalescing,
    Instanceof,
    In,
  };

  std::uint32_t op = Add;
  std::unique_ptr<Expression> left;
  std::unique_ptr<Expression> right;
};

struct AssignmentExpression final : Expression {
  KELV_NODE(AssignmentExpression, Expression)
  template <typename S>
  static auto fields(S& s) {
    return std::tie(s.op, s.left, s.right);
  }

  enum Op : std::uint32_t {
    Assign = 0,
    AddAssign,
    SubAssign,
    MulAssign,
    DivAssign,
    ModAssign,
    BitAndAssign,
    BitOrAssign,
    BitXorAssign,
    LeftShiftAssign,
    RightShiftAssign,
    UnsignedRightShiftAssign,
    NullCoalescingAssign,
  };

  std::uint32_t op = Assign;
  std::unique_ptr<Expression> left;   // the target
  std::unique_ptr<Expression> right;  // the value
};

struct UpdateExpression final : Expression {
  KELV_NODE(UpdateExpression, Expression)
  template <typename S>
  static auto fields(S& s) {
    return std::tie(s.op, s.argument, s.prefix);
  }

  enum Op : std::uint32_t { Increment = 0, Decrement = 1 };

  std::uint32_t op = Increment;
  std::unique_ptr<Expression> argument;
  bool prefix = false;
};

struct LogicalExpression final : Expression {
  KELV_NODE(LogicalExpression, Expression)
  template <typename S>
  static auto fields(S& s) {
    return std::tie(s.op, s.left, s.right);
  }

  enum Op : std::uint32_t { And = 0, Or = 1 };

  std::uint32_t op = And;
  std::unique_ptr<Expression> left;
  std::unique_ptr<Expression> right;
};

// Declared test, alternate, consequent; built and visited in source order.
struct ConditionalExpression final : Expression {
  KELV_NODE(ConditionalExpression, Expression)
  template <typename S>
  static auto fields(S& s) {
    return std::tie(s.test, s.alternate, s.consequent);
  }

  std::unique_ptr<Expression> test;
  std::unique_ptr<Expression> alternate;
  std::unique_ptr<Expression> consequent;
};

struct CallExpression final : Expression {
  KELV_NODE(CallExpression, Expression)
  template <typename S>
  static auto fields(S& s) {
    return std::tie(s.callee, s.arguments);
  }

  std::unique_ptr<Expression> callee;
  std::vector<std::unique_ptr<Expression>> arguments;
};

struct NewExpression final : Expression {
  KELV_NODE(NewExpression, Expression)
  template <typename S>
  static auto fields(S& s) {
    return std::tie(s.callee, s.arguments);
  }

  std::unique_ptr<Expression> callee;
  std::vector<std::unique_ptr<Expression>> arguments;
};

struct MemberExpression final : Expression {
  KELV_NODE(MemberExpression, Expression)
  template <typename S>
  static auto fields(S& s) {
    return std::tie(s.object, s.property, s.computed, s.optional);
  }

  // The access kind the factory takes.
  enum Access : std::int32_t { Dot = 0, OptionalDot = 1, Computed = 2 };

  // In the head (see NodeBase): `computed`, written in square brackets, and `optional`,
  // written with "?.".
  std::unique_ptr<Expression> object;
  std::unique_ptr<Expression> property;
};

struct ArrayExpression final : Expression {
  KELV_NODE(ArrayExpression, Expression)
  template <typename S>
  static auto fields(S& s) {
    return std::tie(s.elements);
  }

  std::vector<std::unique_ptr<Expression>> elements;  // null for a hole
};

struct Property final : Node {
  KELV_NODE(Property, Node)
  template <typename S>
  static auto fields(S& s) {
    return std::tie(s.kind, s.key, s.value);
  }

  std::string kind;  // "init"; hides the node kind, which stays reachable as nodeKind()
  std::unique_ptr<Expression> key;
  std::unique_ptr<Expression> value;
};

struct ObjectExpression final : Expression {
  KELV_NODE(ObjectExpression, Expression)
  template <typename S>
  static auto fields(S& s) {
    return std::tie(s.properties);
  }

  std::vector<std::unique_ptr<Property>> properties;
};

struct NullLiteral final : Literal {
  KELV_NODE(NullLiteral, Literal)
};

struct UndefinedLiteral final : Literal {
  KELV_NODE(UndefinedLiteral, Literal)
};

struct BooleanLiteral final : Literal {
  KELV_NODE(BooleanLiteral, Literal)
  template <typename S>
  static auto fields(S& s) {
    return std::tie(s.value);
  }

  bool value = false;
};

struct NumericLiteral final : Literal {
  KELV_NODE(NumericLiteral, Literal)
  template <typename S>
  static auto fields(S& s) {
    return std::tie(s.value, s.suffix);
  }

  // Interned: most programs repeat a few numbers, and an atom takes a word where a string
  // takes four.
  common::Atom value;  // the normalized text
  common::Atom suffix;
};

struct StringLiteral final : Literal {
  KELV_NODE(StringLiteral, Literal)
  template <typename S>
  static auto fields(S& s) {
    return std::tie(s.value, s.raw);
  }

  std::string value;  // decoded
  std::string raw;    // source form, written to the output
};

struct CharLiteral final : Literal {
  KELV_NODE(CharLiteral, Literal)
  template <typename S>
  static auto fields(S& s) {
    return std::tie(s.value, s.raw);
  }

  std::string value;  // UTF-8 text of the character
  std::string raw;    // source form between the backticks
};

struct RegExpLiteral final : Literal {
  KELV_NODE(RegExpLiteral, Literal)
  template <typename S>
  static auto fields(S& s) {
    return std::tie(s.pattern, s.flags);
  }

  std::string pattern;
  std::string flags;
};

// The alternative parses of one ambiguous expression, in the order tried.
struct GlrForkExpression final : Expression {
  KELV_NODE(GlrForkExpression, Expression)
  template <typename S>
  static auto fields(S& s) {
    return std::tie(s.cases);
  }

  std::vector<std::unique_ptr<Expression>> cases;
};

struct IllegalExpression final : Expression {
  KELV_NODE(IllegalExpression, Expression)
};

// JavaScript text that code generation writes unchanged.
struct RawExpression final : Expression {
  KELV_NODE(RawExpression, Expression)
  template <typename S>
  static auto fields(S& s) {
    return std::tie(s.code);
  }

  std::string code;
};

// Replaces the value and gives the literal the matching single-quoted source form.
void setStringLiteralText(StringLiteral& literal, const std::string& value);

}  // namespace kelv::parser
