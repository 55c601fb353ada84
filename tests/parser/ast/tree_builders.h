/*
 * Builds small syntax trees for tests through one shared node creator that links parents. The node
 * builders return owning pointers and move the nodes passed to them into the new parent, so a tree
 * is composed from the inside out. Names that declare something are built as non-references, while
 * a bare id() is a reference.
 */
#pragma once
// Small builders that keep the tests of the tree model short.
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "parser/ast/node_creator.h"

namespace kelv::parser::testing {

// The function is inline, so its static is one instance shared by all files that include it,
// created on first use.
inline const NodeCreator& creator() {
  static const NodeCreator linking{NodeCreator::LinkParents};
  return linking;
}

inline std::unique_ptr<Identifier> id(const std::string& name, bool isReference = true) {
  return creator().createIdentifier(name, isReference);
}

inline std::unique_ptr<IdentifierType> typeNamed(const std::string& name, bool keyword = false) {
  return creator().createIdentifierType(name, keyword, false);
}

inline std::unique_ptr<NumericLiteral> number(const std::string& text) { return creator().createNumericLiteral(text); }

template <typename T, typename... Rest>
std::vector<std::unique_ptr<T>> listOf(Rest&&... items) {
  // An initializer list would have to copy its elements, which unique_ptr forbids, so the items
  // are pushed one by one in argument order.
  std::vector<std::unique_ptr<T>> list;
  (list.push_back(std::forward<Rest>(items)), ...);
  return list;
}

inline std::unique_ptr<FormalParameter> param(std::unique_ptr<Type> type, const std::string& name,
                                              bool variadic = false) {
  return creator().createFormalParameter(std::move(type), id(name, false), variadic);
}

inline std::unique_ptr<ExpressionStatement> exprStatement(std::unique_ptr<Expression> expression) {
  return creator().createExpressionStatement(std::move(expression));
}

// A null init gives a declaration without an initializer.
inline std::unique_ptr<VariableStatement> variable(const std::string& name, std::unique_ptr<Type> type,
                                                   std::unique_ptr<Expression> init = nullptr) {
  auto declarator = creator().createVariableDeclarator(id(name, false), std::move(init));
  auto declaration =
      creator().createVariableDeclaration(listOf<VariableDeclarator>(std::move(declarator)), std::move(type));
  return creator().createVariableStatement(std::move(declaration));
}

inline std::unique_ptr<Program> program(std::vector<std::unique_ptr<Statement>> body) {
  return creator().createProgram(std::move(body), std::make_shared<std::string>("test.kelv"), {});
}

inline std::unique_ptr<common::SourceLocation> at(std::uint64_t line, std::uint64_t column,
                                                  std::shared_ptr<std::string> file = nullptr) {
  auto location = std::make_unique<common::SourceLocation>();
  location->startLine = line;
  location->startColumn = column;
  location->endLine = line;
  // The range covers one column on a single line: at(3, 5) runs from 3:5 to 3:6.
  location->endColumn = column + 1;
  location->file = std::move(file);
  return location;
}

}  // namespace kelv::parser::testing
