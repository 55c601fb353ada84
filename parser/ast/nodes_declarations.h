/*
 * Declares the tree nodes for everything a program can declare, from classes and functions to
 * modules, enums and variables. Structure and Function are plain bases that hold members common to
 * two node classes; a node class adds its kind through KELV_NODE. A node owns its parts through
 * unique_ptr, so destroying a declaration destroys what hangs below it, except for the function a
 * FunctionDeclarationLink points to. A member left out of fields is missed by the generic walks,
 * so a new member has to be added there too.
 */
#pragma once
#include <memory>
#include <string>
#include <vector>

#include "parser/ast/nodes_statements.h"

namespace kelv::parser {

using GenericParameterList = std::vector<std::unique_ptr<GenericParameter>>;

// Not a node by itself. Because fields is a template on the object passed in, both derived
// declarations use it unchanged.
struct Structure : Symboled {
  template <typename S>
  static auto fields(S& s) {
    // The order is also the walk order: a default visit reaches the body before the inherited
    // types and the generic parameters.
    return std::tie(s.symbol, s.name, s.body, s.inherits, s.genericParams);
  }

  std::unique_ptr<Identifier> name;
  std::vector<std::unique_ptr<Statement>> body;
  std::vector<std::unique_ptr<Type>> inherits;
  // Test the pointer before looping over the list.
  std::unique_ptr<GenericParameterList> genericParams;  // null when none written
};

// Has no fields of its own, since the two derived nodes disagree on whether genericParams is a
// child.
struct Function : Symboled {
  std::unique_ptr<Type> returnType;
  std::unique_ptr<Identifier> name;  // null for an anonymous function expression
  std::vector<std::unique_ptr<Parameter>> params;
  std::unique_ptr<GenericParameterList> genericParams;
  // Where clauses on generic parameters of the enclosing declaration: they belong to
  // that declaration, so they are not children of the function.
  std::unique_ptr<GenericParameterList> externalGenericConstraints;
  std::unique_ptr<BlockStatement> body;  // null for a declaration without body
};

struct ClassDeclaration final : Declaration, Structure {
  KELV_NODE(ClassDeclaration, Declaration)
};

struct InterfaceDeclaration final : Declaration, Structure {
  KELV_NODE(InterfaceDeclaration, Declaration)
};

struct FunctionDeclaration final : Declaration, Function {
  KELV_NODE(FunctionDeclaration, Declaration)
  template <typename S>
  static auto fields(S& s) {
    // Here the generic parameters are children and are visited between the parameters and the
    // body.
    return fieldTuple(s.symbol, s.returnType, s.name, s.params, s.genericParams,
                      notAChild(s.externalGenericConstraints), s.body);
  }
  bool isExternal() const override;
};

struct FunctionExpression final : Expression, Function {
  KELV_NODE(FunctionExpression, Expression)
  template <typename S>
  static auto fields(S& s) {
    // Unlike in FunctionDeclaration, the generic parameters are marked as no child either, so code
    // that needs those of a function expression must read the member directly.
    return fieldTuple(s.symbol, s.returnType, s.name, s.params, notAChild(s.genericParams),
                      notAChild(s.externalGenericConstraints), s.body);
  }
  bool isExternal() const override;
};

// Carries no name, return type or generic parameters, which is why it does not build on Function.
struct ConstructorDeclaration final : Declaration, Symboled {
  KELV_NODE(ConstructorDeclaration, Declaration)
  template <typename S>
  static auto fields(S& s) {
    return std::tie(s.symbol, s.params, s.body);
  }

  std::vector<std::unique_ptr<Parameter>> params;
  std::unique_ptr<BlockStatement> body;  // null when ending with ";"
};

// A dotted name becomes nested modules: a.b.c gives a, synthesized, holding b, synthesized,
// holding c, which has the written body and keeps the flag false.
struct ModuleDeclaration final : Declaration, Symboled {
  KELV_NODE(ModuleDeclaration, Declaration)
  template <typename S>
  static auto fields(S& s) {
    return std::tie(s.symbol, s.synthesized, s.name, s.body);
  }

  // Made for an earlier component of a dotted module name; holds only the next module.
  bool synthesized = false;
  std::unique_ptr<Identifier> name;
  std::vector<std::unique_ptr<Statement>> body;
};

struct Enumerator final : Statement, Symboled {
  KELV_NODE(Enumerator, Statement)
  template <typename S>
  static auto fields(S& s) {
    return std::tie(s.symbol, s.name, s.init);
  }

  std::unique_ptr<Identifier> name;
  std::unique_ptr<Expression> init;  // may be null
};

struct EnumDeclaration final : Declaration, Symboled {
  KELV_NODE(EnumDeclaration, Declaration)
  template <typename S>
  static auto fields(S& s) {
    return std::tie(s.symbol, s.name, s.type, s.members);
  }

  std::unique_ptr<Identifier> name;
  std::unique_ptr<Type> type;  // the underlying integral type
  // Typed as Enumerator, so no other kind of statement can get in here.
  std::vector<std::unique_ptr<Enumerator>> members;
};

// One declared name. The type is stored once, in the parent, so it has to be looked up there.
struct VariableDeclarator final : Node, Symboled {
  KELV_NODE(VariableDeclarator, Node)
  template <typename S>
  static auto fields(S& s) {
    return std::tie(s.symbol, s.name, s.init);
  }
  // Follows the declared type of the parent VariableDeclaration.
  bool isExternal() const override;

  std::unique_ptr<Identifier> name;
  std::unique_ptr<Expression> init;  // may be null
};

// Two names under one type, such as a = 1 and b, give one node with two declarators; the second
// has a null init.
struct VariableDeclaration final : Declaration {
  KELV_NODE(VariableDeclaration, Declaration)
  template <typename S>
  static auto fields(S& s) {
    return std::tie(s.declarations, s.type);
  }
  bool isExternal() const override;

  std::vector<std::unique_ptr<VariableDeclarator>> declarations;
  std::unique_ptr<Type> type;  // always present
};

// Wraps a declaration that stands as its own statement. A for header holds the VariableDeclaration
// directly, without this wrapper.
struct VariableStatement final : Statement {
  KELV_NODE(VariableStatement, Statement)
  template <typename S>
  static auto fields(S& s) {
    return std::tie(s.declaration);
  }

  std::unique_ptr<VariableDeclaration> declaration;
};

struct ExternalDeclarator final : Node, Symboled {
  KELV_NODE(ExternalDeclarator, Node)
  template <typename S>
  static auto fields(S& s) {
    return std::tie(s.symbol, s.name, s.init);
  }
  // Neither this node nor its statement has a declared type to consult, so the answer is fixed.
  bool isExternal() const override { return true; }

  std::unique_ptr<Identifier> name;
  std::unique_ptr<Expression> init;  // may be null
};

struct ExternalStatement final : Statement {
  KELV_NODE(ExternalStatement, Statement)
  template <typename S>
  static auto fields(S& s) {
    return std::tie(s.declarations);
  }
  bool isExternal() const override { return true; }

  std::vector<std::unique_ptr<ExternalDeclarator>> declarations;
};

// Refers to a function declared elsewhere in the trees; owns nothing.
struct FunctionDeclarationLink final : Declaration {
  KELV_NODE(FunctionDeclarationLink, Declaration)
  template <typename S>
  static auto fields(S& s) {
    return std::tie(s.declaration);
  }

  // Null until set. The tree that owns the function must outlive any use of this pointer.
  FunctionDeclaration* declaration = nullptr;
};

}  // namespace kelv::parser
