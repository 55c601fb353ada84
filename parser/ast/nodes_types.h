/*
 * Represents written types as trees in which a composite type owns the types it is built from,
 * with IdentifierType as the named leaf. Whether a type is external is worked out in
 * IdentifierType alone; the composite types answer false whatever they contain. Parameters,
 * generic arguments and modifier nodes are here as well, because declarations, statements and
 * expressions build on them.
 */
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "parser/ast/nodes_expressions.h"

namespace kelv::parser {

// Written before a type argument or an array's element type.
struct Variance {
  // A plain enum inside a struct: the names stay scoped, yet the values convert to the
  // std::uint32_t members that store them.
  enum Value : std::uint32_t { None = 0, Descend = 1, Ascend = 2 };
};

struct IdentifierType final : Type, Named {
  KELV_NODE(IdentifierType, Type)
  template <typename S>
  static auto fields(S& s) {
    return std::tie(s.name, s.keyword, s.member);
  }
  bool isExternalType() const override;
  // In the head (see NodeBase): `keyword`, a built-in name, not a user type to look up, and
  // `member`, the name after "." of a member type.
};

// The member is a single name, so a longer path can nest only on the left: a.b.c has a.b as its
// base and c as its member.
struct MemberedType final : Type {
  KELV_NODE(MemberedType, Type)
  template <typename S>
  static auto fields(S& s) {
    return std::tie(s.base, s.member);
  }
  bool isExternalType() const override { return false; }

  std::unique_ptr<Type> base;
  std::unique_ptr<IdentifierType> member;
};

struct ArrayType final : Type {
  KELV_NODE(ArrayType, Type)
  template <typename S>
  static auto fields(S& s) {
    return std::tie(s.elementType, s.dimensions, s.variance);
  }
  // Holds even when the element type is external: an array of external values is not itself
  // external.
  bool isExternalType() const override { return false; }

  std::unique_ptr<Type> elementType;
  std::uint32_t dimensions = 0;
  std::uint32_t variance = Variance::None;
};

struct CallbackType final : Type {
  KELV_NODE(CallbackType, Type)
  template <typename S>
  static auto fields(S& s) {
    return std::tie(s.returnType, s.cbParams, s.paramNames, s.variadicIndex, s.variadicIndexes);
  }
  bool isExternalType() const override { return false; }

  std::unique_ptr<Type> returnType;
  std::vector<std::unique_ptr<Type>> cbParams;
  // Runs in step with cbParams, so a nameless parameter still takes up an entry.
  std::vector<std::unique_ptr<Identifier>> paramNames;  // null where a parameter has no name
  // Position in cbParams, counted from zero: 2 when the third parameter is variadic. The type is
  // signed so that -1 can mean none.
  std::int64_t variadicIndex = -1;
  // Present only when more than one parameter is variadic.
  std::unique_ptr<std::vector<std::uint64_t>> variadicIndexes;
};

// Shared by the type form and the expression form of an instantiation. The two lists are parallel,
// so adding or removing an argument must change both.
struct GenericInstantiationArguments {
  bool hasVariances() const;

  std::vector<std::unique_ptr<Type>> genericArguments;
  std::vector<std::uint32_t> variances;  // one per argument
};

struct GenericInstantiationType final : Type, GenericInstantiationArguments {
  KELV_NODE(GenericInstantiationType, Type)
  template <typename S>
  static auto fields(S& s) {
    // The arguments come before the base, so a default visit sees them first.
    return std::tie(s.genericArguments, s.variances, s.base);
  }
  bool isExternalType() const override { return false; }

  std::unique_ptr<Type> base;
};

struct NullableType final : Type {
  KELV_NODE(NullableType, Type)
  template <typename S>
  static auto fields(S& s) {
    return std::tie(s.type);
  }
  bool isExternalType() const override { return false; }

  std::unique_ptr<Type> type;
};

struct ExistentType final : Type {
  KELV_NODE(ExistentType, Type)
  template <typename S>
  static auto fields(S& s) {
    return std::tie(s.type);
  }
  bool isExternalType() const override { return false; }

  std::unique_ptr<Type> type;
};

// The same construct in expression position: the base is an expression, and the node can stand
// wherever an operand can.
struct GenericInstantiation final : Expression, GenericInstantiationArguments {
  KELV_NODE(GenericInstantiation, Expression)
  template <typename S>
  static auto fields(S& s) {
    return std::tie(s.genericArguments, s.variances, s.base);
  }

  std::unique_ptr<Expression> base;
};

struct FormalParameter final : Parameter, Symboled {
  KELV_NODE(FormalParameter, Parameter)
  template <typename S>
  static auto fields(S& s) {
    // The type is walked before the name.
    return std::tie(s.symbol, s.type, s.name, s.variadic);
  }
  bool isExternal() const override;

  std::unique_ptr<Type> type;  // always present: untyped parameters get "external"
  std::unique_ptr<Identifier> name;
  bool variadic = false;
};

// Also used for where clauses that a function puts on parameters of its enclosing declaration, see
// Function::externalGenericConstraints.
struct GenericParameter final : Node, Symboled {
  KELV_NODE(GenericParameter, Node)
  template <typename S>
  static auto fields(S& s) {
    return std::tie(s.symbol, s.name, s.constraints);
  }

  std::unique_ptr<Identifier> name;
  std::vector<std::unique_ptr<Type>> constraints;
};

// The three modifier nodes differ in the category they derive from and wrap, so a modified
// statement, expression or parameter fits wherever a bare one is accepted.
struct StatementModifier final : Statement, Modifier<Statement> {
  KELV_NODE(StatementModifier, Statement)
};

struct ExpressionModifier final : Expression, Modifier<Expression> {
  KELV_NODE(ExpressionModifier, Expression)
};

struct ParameterModifier final : Parameter, Modifier<Parameter> {
  KELV_NODE(ParameterModifier, Parameter)
};

// Appends the keyword of a modifier id ("prototype" for 10, "unknown" for others).
void appendModifierText(std::string& text, std::uint32_t modifier);

}  // namespace kelv::parser
