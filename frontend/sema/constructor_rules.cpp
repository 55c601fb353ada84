/*
 * Checks where this(...) and super(...) calls may stand, where this and super may be used as
 * values, and whether constructors delegate in a circle. The placement and value checks work from
 * node kinds, parent links and annotated types, so types must be annotated before they run. The
 * circle check instead follows the symbols bound to the callees from one constructor to the next.
 * No state is kept between calls; results go to the reporter passed in.
 */
#include "frontend/sema/constructor_rules.h"

#include <algorithm>
#include <string>
#include <vector>

#include "compiler/diagnostics/error_reporter.h"
#include "frontend/type/kelv_type.h"
#include "parser/ast/global_annotations.h"
#include "parser/ast/nodes.h"
#include "parser/ast/queries.h"
#include "parser/ast/symbol_node.h"
#include "parser/ast/text_helpers.h"
#include "symbol_table/symbol.h"

namespace kelv::frontend {

namespace {

// The constructor a this(...) delegation calls, when bound to one.
parser::ConstructorDeclaration* delegationTarget(parser::ConstructorDeclaration& constructor) {
  parser::CallExpression* call = getConstructorDelegationCall(constructor);
  // Only this(...) continues a chain; super(...) leaves the class, so it ends the walk like a
  // missing call does.
  if (!call || !call->callee || call->callee->kind != parser::NodeKind::ThisExpression) return nullptr;
  auto called = global_annotation::getSymbol(*call->callee);
  if (!called || !called->node) return nullptr;
  return parser::nodeAs<parser::ConstructorDeclaration>(parser::symbolNode(*called));
}

// The call is the whole first statement of a constructor's body.
bool opensConstructorBody(parser::CallExpression& call) {
  parser::Node* statement = call.parent;
  // A call that is part of a larger expression or of an initializer has another parent and fails
  // here.
  if (!statement || statement->kind != parser::NodeKind::ExpressionStatement) return false;
  auto* block = parser::nodeAs<parser::BlockStatement>(statement->parent);
  if (!block || block->body.empty() || block->body.front().get() != statement) return false;
  // The block must be the constructor's own: in a constructor holding `{ this(); }` the inner
  // block's parent is another block, so the call does not qualify.
  return block->parent && block->parent->kind == parser::NodeKind::ConstructorDeclaration;
}

}  // namespace

// True also covers calls that are no delegation at all. The place outside a constructor is tested
// first, so a call gets one of the two errors, not both.
bool checkDelegationPlacement(common::ErrorReporter& diagnostics, parser::CallExpression& call, bool inConstructor) {
  parser::Expression* callee = call.callee.get();
  if (!callee) return true;
  const bool isThis = callee->kind == parser::NodeKind::ThisExpression;
  if (!isThis && callee->kind != parser::NodeKind::SuperExpression) return true;
  // Calling an external this or super is not treated as a delegation, so neither placement rule
  // applies.
  if (global_annotation::getTypeOrError(*callee).isExternal()) return true;
  const std::string keyword = isThis ? "this" : "super";
  if (!inConstructor) {
    diagnostics.report(diag::DelegationOutsideConstructor, {parser::nodeLocation(call)}, arg::keyword(keyword));
    return false;
  }
  if (opensConstructorBody(call)) return true;
  diagnostics.report(diag::DelegationNotFirst, {parser::nodeLocation(call)}, arg::keyword(keyword));
  return false;
}

bool isConstructorDelegation(const parser::CallExpression& call) {
  const parser::Expression* callee = call.callee.get();
  if (!callee) return false;
  const bool delegating =
      callee->kind == parser::NodeKind::ThisExpression || callee->kind == parser::NodeKind::SuperExpression;
  if (!delegating) return false;
  const KelvType& type = global_annotation::getTypeOrError(*callee);
  // An error type is ruled out here as well, while checkDelegationPlacement tests only for
  // external ones.
  return !type.isError() && !type.isExternal();
}

// Callers pass a this or super node: a node of any other kind would be reported as super.
void checkThisBeforeDelegation(common::ErrorReporter& diagnostics, parser::Node& expression) {
  const bool isThis = expression.kind == parser::NodeKind::ThisExpression;
  diagnostics.report(isThis ? diag::ThisNotHere : diag::SuperNotHere, {parser::nodeLocation(expression)});
}

void checkThisInStaticContext(common::ErrorReporter& diagnostics, parser::Node& expression) {
  const KelvType& type = global_annotation::getTypeOrError(expression);
  if (type.isError()) return;
  if (expression.kind == parser::NodeKind::ThisExpression) {
    // An external this is accepted in static code; super gets no such exception and is reported
    // below.
    if (!type.isExternal()) diagnostics.report(diag::ThisInStatic, {parser::nodeLocation(expression)});
    return;
  }
  diagnostics.report(diag::SuperInStatic, {parser::nodeLocation(expression)});
}

bool checkRecursiveDelegation(common::ErrorReporter& diagnostics, parser::ConstructorDeclaration& constructor) {
  if (!constructor.location) return true;
  // Holds the constructors visited so far in walk order. Each round adds a new one or leaves the
  // loop, so the walk ends even on a circle.
  std::vector<parser::ConstructorDeclaration*> chain{&constructor};
  for (parser::ConstructorDeclaration* current = &constructor;;) {
    parser::ConstructorDeclaration* target = delegationTarget(*current);
    // A target placed later checks the rest of the chain itself.
    if (!target || parser::isBefore(constructor, *target)) return true;
    // Any constructor on the chain closes it, not only the first. With A placed before B and each
    // calling the other, A's check stops at B because B is later; B's check visits A, finds B
    // again and reports both. A constructor calling itself is found in the first round.
    if (std::find(chain.begin(), chain.end(), target) != chain.end()) break;
    chain.push_back(target);
    current = target;
  }
  std::vector<common::SourceLocation> locations;
  for (auto* member : chain) locations.push_back(parser::nodeLocation(*member));
  // The chain starts at the constructor being checked, which need not come first in the source, so
  // the locations are put in source order for the message.
  parser::sortLocations(locations);
  diagnostics.report(diag::RecursiveConstructorCall, locations);
  return false;
}

}  // namespace kelv::frontend
