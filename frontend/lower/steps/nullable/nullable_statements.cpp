// Statements that write through or into an optional value become `if` statements that test
// the value first; x ?= v becomes x = x != null ? x : v.
#include "frontend/lower/kit/split_queries.h"
#include "frontend/lower/kit/transformation_helper.h"
#include "frontend/lower/kit/typed_node_creator.h"
#include "frontend/lower/steps/nullable/nullable_lowering.h"
#include "parser/ast/global_annotations.h"
#include "parser/ast/modifiers_resolver.h"
#include "parser/ast/transformation_annotations.h"

namespace kelv::frontend {

using namespace parser;
namespace ga = global_annotation;
namespace ta = transformation_annotation;

namespace {

// The member written by an assignment or update when its object is optional.
MemberExpression* memberTargetOnOptional(Expression& operation) {
  Expression* target = nullptr;
  if (auto* assignment = nodeAs<AssignmentExpression>(&operation)) {
    target = assignment->left.get();
  } else if (auto* update = nodeAs<UpdateExpression>(&operation)) {
    target = update->argument.get();
  }
  auto* member = nodeAs<MemberExpression>(target);
  if (!member) return nullptr;
  return member->object && hasOptionalType(*member->object) ? member : nullptr;
}

// The expression inside any parentheses.
Expression& ungrouped(Expression& expression) {
  Expression* inner = &expression;
  for (auto* group = nodeAs<GroupExpression>(inner); group && group->expression;
       group = nodeAs<GroupExpression>(inner)) {
    inner = group->expression.get();
  }
  return *inner;
}

std::unique_ptr<Expression>& targetSlot(Expression& operation) {
  if (auto* assignment = nodeAs<AssignmentExpression>(&operation)) return assignment->left;
  return static_cast<UpdateExpression&>(operation).argument;
}

}  // namespace

int NullableTransformerImpl::onStatement(StatementPtr& slot, StatementSink& sink) {
  if (!slot) return 1;
  if (slot->nodeKind() == NodeKind::ExpressionStatement) return onExpressionStatement(slot, sink, true);
  if (slot->nodeKind() == NodeKind::VariableStatement) return onVariableStatement(slot, sink);
  return 1;
}

void NullableTransformerImpl::lowerDefaultAssignment(AssignmentExpression& assignment) {
  ExpressionPtr current = cloneExpression(*assignment.left);
  readThroughGetter(*current);
  ExpressionPtr tested = cloneExpression(*assignment.left);
  readThroughGetter(*tested);
  ExpressionPtr test = helper_.createEqualityTest(true, std::move(tested));
  Node* parent = &assignment;
  auto value = creator_.createConditionalExpression(std::move(test), std::move(current), std::move(assignment.right));
  creator_.setParent(*parent, *value);
  assignment.right = std::move(value);
  assignment.op = AssignmentExpression::Assign;
}

// The rewritten statement is visited afterwards: its targets lost their optional types, so no
// rule applies twice, and what else the statement holds is lowered as well.
int NullableTransformerImpl::onExpressionStatement(StatementPtr& slot, StatementSink& sink, bool inList) {
  auto& statement = static_cast<ExpressionStatement&>(*slot);
  if (!statement.expression) return 1;
  Expression& operation = ungrouped(*statement.expression);
  const bool isAssignment = operation.nodeKind() == NodeKind::AssignmentExpression;
  const bool isUpdate = operation.nodeKind() == NodeKind::UpdateExpression;
  if (!isAssignment && !isUpdate) return 1;
  const std::uint32_t op =
      isAssignment ? static_cast<AssignmentExpression&>(operation).op : AssignmentExpression::Assign;
  if (MemberExpression* member = memberTargetOnOptional(operation)) {
    // o.m ?= v assigns exactly when o.m is null: it must not be tested like o.m += v.
    rewriteMemberTarget(
        slot, *member, operation,
        isAssignment && (op == AssignmentExpression::Assign || op == AssignmentExpression::NullCoalescingAssign));
    return 1;
  }
  if (isAssignment && op == AssignmentExpression::NullCoalescingAssign) {
    lowerDefaultAssignment(static_cast<AssignmentExpression&>(operation));
    return 1;
  }
  ExpressionPtr& target = targetSlot(operation);
  if ((isUpdate || op != AssignmentExpression::Assign) && target && hasOptionalType(*target)) {
    rewriteOptionalTarget(slot, target, sink, inList);
    return 1;
  }
  return 1;
}

// if (o != null) S for o.m = v; if (o != null) { var t = o.m; if (t != null) S } for a
// compound assignment or an update.
void NullableTransformerImpl::rewriteMemberTarget(StatementPtr& slot, MemberExpression& member, Expression& operation,
                                                  bool plain) {
  Expression& object = *member.object;
  ExpressionPtr test = helper_.createEqualityTest(true, cloneExpression(object));
  member.optional = false;
  retype(object);
  // The read keeps the member's optional type: it is what the test below is about.
  ExpressionPtr read = plain ? nullptr : cloneExpression(member);
  if (!plain) {
    retype(operation);
    retype(member);
  }
  Node* parent = slot->parent;
  const auto scope = slot->scope;
  StatementList body;
  if (plain) {
    body.push_back(std::move(slot));
  } else {
    auto temp = helper_.storeInTemp(read);
    ta::setExpressionValue(member, ga::getSymbol(*read));
    body.push_back(std::move(temp));
    body.push_back(creator_.createIfStatement(helper_.createEqualityTest(true, std::move(read)), std::move(slot)));
  }
  auto outer = creator_.createIfStatement(std::move(test), creator_.createBlockStatement(std::move(body), scope));
  if (parent != nullptr) creator_.setParent(*parent, *outer);
  slot = std::move(outer);
}

// if (x != null) S; a property is read once, before S, into a temporary. Outside a statement
// list the temporary and the `if` go into a block of their own. An element whose value was read
// before the value of S ran is tested through that read.
void NullableTransformerImpl::rewriteOptionalTarget(StatementPtr& slot, ExpressionPtr& target, StatementSink& sink,
                                                    bool inList) {
  const auto held = ta::getExpressionValue(*target);
  ExpressionPtr read =
      held ? creator_.createSymbolIdentifierExpression(*held, target->scope) : cloneExpression(*target);
  retype(*target);
  StatementPtr readFirst;
  if (modifiers_.isPropertyAccess(*read)) {
    readFirst = helper_.storeInTemp(read);
    ta::setExpressionValue(*target, ga::getSymbol(*read));
  }
  Node* parent = slot->parent;
  const auto scope = slot->scope;
  StatementPtr outer = creator_.createIfStatement(helper_.createEqualityTest(true, std::move(read)), std::move(slot));
  if (readFirst && inList) {
    sink.insertBefore(std::move(readFirst));
  } else if (readFirst) {
    StatementList both;
    both.push_back(std::move(readFirst));
    both.push_back(std::move(outer));
    outer = creator_.createBlockStatement(std::move(both), scope);
  }
  if (parent != nullptr) creator_.setParent(*parent, *outer);
  slot = std::move(outer);
}

bool NullableTransformerImpl::standsInList(const Statement& statement) {
  const Node* parent = statement.parent;
  if (parent == nullptr) return false;
  switch (parent->nodeKind()) {
    case NodeKind::Program:
    case NodeKind::BlockStatement:
    case NodeKind::ClassDeclaration:
    case NodeKind::ModuleDeclaration:
    case NodeKind::SwitchCase:
      return true;
    default:
      return false;
  }
}

// A statement held by a branch or a loop body without braces gets no onStatement call from the
// list walk: it is examined here.
void NullableTransformerImpl::visit(ExpressionStatement& node) {
  const bool ownSlot = !statementSlots.empty() && statementSlots.back()->get() == &node;
  if (ownSlot && !standsInList(node)) {
    StatementPtr& slot = *statementSlots.back();
    StatementSink statementSink = sink();
    onExpressionStatement(slot, statementSink, false);
    if (slot.get() != &node) return slot->accept(*this);
  }
  visitChildren(node);
}

NullableTransformerImpl::StatementPtr NullableTransformerImpl::assignTo(const VariableDeclarator& variable,
                                                                        ExpressionPtr value) {
  auto target = creator_.createSymbolIdentifier(variable.symbol, variable.scope);
  return creator_.createAssignmentStatement(std::move(target), std::move(value));
}

// var y = X; with X writing through or into an optional value: var y; then an `if` that runs X
// only when the value is there and gives y the empty value otherwise.
int NullableTransformerImpl::onVariableStatement(StatementPtr& slot, StatementSink& sink) {
  auto& statement = static_cast<VariableStatement&>(*slot);
  if (!statement.declaration || statement.declaration->declarations.size() != 1) return 1;
  VariableDeclarator& variable = *statement.declaration->declarations.front();
  if (!variable.init || !variable.symbol) return 1;
  Expression& operation = ungrouped(*variable.init);
  const bool isAssignment = operation.nodeKind() == NodeKind::AssignmentExpression;
  const bool isUpdate = operation.nodeKind() == NodeKind::UpdateExpression;
  if (!isAssignment && !isUpdate) return 1;
  auto* assignment = nodeAs<AssignmentExpression>(&operation);
  MemberExpression* member = memberTargetOnOptional(operation);
  ExpressionPtr& target = targetSlot(operation);
  const bool optionalTarget = target && hasOptionalType(*target) &&
                              (isUpdate || (assignment->op != AssignmentExpression::Assign &&
                                            assignment->op != AssignmentExpression::NullCoalescingAssign));
  if (member == nullptr && !optionalTarget) {
    if (assignment && assignment->op == AssignmentExpression::NullCoalescingAssign) lowerDefaultAssignment(*assignment);
    return 1;
  }
  // What the operation holds is lowered before it moves into statements nobody visits again.
  visitChildExpression(variable.init);
  std::unique_ptr<IfStatement> memberGuard;
  if (member != nullptr) {
    Expression& object = *member->object;
    ExpressionPtr test = helper_.createEqualityTest(true, cloneExpression(object));
    ExpressionPtr empty = emptyValueOf(object);
    member->optional = false;
    retype(object);
    memberGuard = creator_.createIfStatement(std::move(test), assignTo(variable, std::move(variable.init)),
                                             assignTo(variable, std::move(empty)));
  }
  if (assignment && assignment->op == AssignmentExpression::NullCoalescingAssign) lowerDefaultAssignment(*assignment);
  StatementList statements;
  if (optionalTarget) {
    // An element read before the operation's value ran is tested through that read.
    const auto held = ta::getExpressionValue(*target);
    ExpressionPtr read =
        held ? creator_.createSymbolIdentifierExpression(*held, target->scope) : cloneExpression(*target);
    StatementPtr temp = held ? nullptr : helper_.storeInTemp(read);
    if (!held) ta::setExpressionValue(*target, ga::getSymbol(*read));
    ExpressionPtr empty = emptyValueOf(*read);
    ExpressionPtr operationValue;
    if (memberGuard) {
      // X sits in the first branch of the member guard: that branch's content is replaced.
      auto& first = static_cast<BlockStatement&>(*memberGuard->consequent);
      operationValue = std::move(
          static_cast<AssignmentExpression&>(*static_cast<ExpressionStatement&>(*first.body.front()).expression).right);
      first.body.clear();
    } else {
      operationValue = std::move(variable.init);
    }
    StatementList inner;
    if (temp) inner.push_back(std::move(temp));
    inner.push_back(creator_.createIfStatement(helper_.createEqualityTest(true, std::move(read)),
                                               assignTo(variable, std::move(operationValue)),
                                               assignTo(variable, std::move(empty))));
    if (memberGuard) {
      auto& first = static_cast<BlockStatement&>(*memberGuard->consequent);
      for (auto& statementInside : inner) {
        creator_.setParent(first, *statementInside);
        first.body.push_back(std::move(statementInside));
      }
    } else {
      statements = std::move(inner);
    }
  }
  if (memberGuard) statements.push_back(std::move(memberGuard));
  for (auto& queued : statements) {
    queuedAfterVariables_.push_back(queued.get());
    sink.insertAfter(std::move(queued));
  }
  return 0;
}

}  // namespace kelv::frontend
