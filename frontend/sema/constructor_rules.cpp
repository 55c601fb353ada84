#include "frontend/sema/constructor_rules.h"

#include <algorithm>
#include <vector>

#include "frontend/sema/sema_diagnostics.h"
#include "parser/ast/global_annotations.h"
#include "parser/ast/nodes.h"
#include "parser/ast/queries.h"
#include "parser/ast/text_helpers.h"
#include "symbol_table/symbol.h"

namespace kelv::frontend {

namespace {

// The constructor a this(...) delegation calls, when bound to one.
parser::ConstructorDeclaration* delegationTarget(parser::ConstructorDeclaration& constructor) {
  parser::CallExpression* call = getConstructorDelegationCall(constructor);
  if (!call || !call->callee || call->callee->kind != parser::NodeKind::ThisExpression) return nullptr;
  auto called = global_annotation::getSymbol(*call->callee);
  if (!called || !called->node) return nullptr;
  return dynamic_cast<parser::ConstructorDeclaration*>(static_cast<parser::Node*>(called->node));
}

}  // namespace

bool checkRecursiveDelegation(common::ErrorReporter& diagnostics, parser::ConstructorDeclaration& constructor) {
  if (!constructor.location) return true;
  std::vector<parser::ConstructorDeclaration*> chain{&constructor};
  for (parser::ConstructorDeclaration* current = &constructor;;) {
    parser::ConstructorDeclaration* target = delegationTarget(*current);
    // A target placed later checks the rest of the chain itself.
    if (!target || parser::isBefore(constructor, *target)) return true;
    if (std::find(chain.begin(), chain.end(), target) != chain.end()) break;
    chain.push_back(target);
    current = target;
  }
  std::vector<common::SourceLocation> locations;
  for (auto* member : chain) locations.push_back(parser::nodeLocation(*member));
  parser::sortLocations(locations);
  diag::recursiveConstructorCall(diagnostics, locations);
  return false;
}

}  // namespace kelv::frontend
