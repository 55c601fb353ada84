/*
 * Provides building blocks for generated wrapper functions: nodes typed as external, statements
 * appended with their parent link, and helper functions whose insertion is deferred. A caller
 * declares a helper, fills its body through append and later runs the collected commits to put it
 * into the program.
 */
#pragma once
// Small trees both wrapper generators build.
#include <memory>
#include <string>
#include <vector>

#include "frontend/lower/kit/transformation_helper.h"
#include "frontend/type/creation/type_creator.h"
#include "parser/ast/global_annotations.h"
#include "symbol_table/scope.h"

namespace kelv::frontend::wrapper_nodes {

using ExpressionPtr = std::unique_ptr<parser::Expression>;
using ScopePtr = std::shared_ptr<symbol_table::Scope>;
using SymbolPtr = std::shared_ptr<symbol_table::Symbol>;

inline void append(TypedNodeCreator& nodes, parser::BlockStatement& block,
                   std::unique_ptr<parser::Statement> statement) {
  // The parent has to be set before the statement is moved away.
  nodes.setParent(block, *statement);
  block.body.push_back(std::move(statement));
}

// Gives null for a parameter that is not a formal one.
inline SymbolPtr parameterSymbol(parser::Parameter& parameter) {
  auto* formal = dynamic_cast<parser::FormalParameter*>(&parameter);
  return formal ? formal->symbol : nullptr;
}

// The type belongs to this one use, not to the symbol, so the same variable can be read as the
// callback's result type in one place and as external in another.
inline ExpressionPtr identifierOf(TypedNodeCreator& nodes, const SymbolPtr& symbol, const ScopePtr& scope,
                                  const KelvType& type) {
  ExpressionPtr identifier = nodes.createSymbolIdentifierExpression(symbol, scope);
  global_annotation::setType(*identifier, type);
  return identifier;
}

// object.name typed external
inline ExpressionPtr externalMember(TypedNodeCreator& nodes, ExpressionPtr object, const std::string& name) {
  return nodes.createMemberAccess(std::move(object), name, KelvType::externalType());
}

inline ExpressionPtr externalCall(TypedNodeCreator& nodes, ExpressionPtr callee, std::vector<ExpressionPtr> arguments) {
  return nodes.createCallExpression(std::move(callee), std::move(arguments), KelvType::externalType());
}

// A helper function of the program-wide internal declaration, inserted when `commit` runs.
inline parser::FunctionDeclaration* declareHelper(TransformationHelper& context, const KelvType& callable,
                                                  std::vector<CommitCallback>& commits) {
  // The slot is taken before the function is created and filled afterwards, so commits stay in the
  // order of declaration.
  commits.emplace_back();
  CommitCallback commit;
  parser::FunctionDeclaration* function =
      context.addInternalFunction(TransformationHelper::kProgramTarget, callable, nullptr, commit);
  commits.back() = std::move(commit);
  return function;
}

// The names are empty but match the parameters in number. The callable is never variadic, so
// callers pass a variadic parameter as an array type or read the arguments object.
inline KelvType callableOf(const KelvType& result, std::vector<KelvType> parameters) {
  std::vector<std::string> names(parameters.size());
  return TypeCreator::makeCallable(result, std::move(parameters), std::move(names), KelvType::kNoVariadic);
}

}  // namespace kelv::frontend::wrapper_nodes
