// The statement side of the splitter: where the temporaries of a statement go. They go right
// before the statement in its list; a statement held in a slot of another one (a branch, a
// loop body) becomes a block that holds them, so they never run before the outer statement.
#include "frontend/lower/services/splitter/split_visitor.h"

#include "frontend/lower/kit/marker_record.h"

#include "frontend/lower/kit/transformation_helper.h"
#include "frontend/lower/kit/typed_node_creator.h"
#include "frontend/type/creation/type_creator.h"
#include "parser/ast/global_annotations.h"
#include "parser/ast/modifiers_resolver.h"
#include "parser/ast/phase_flags.h"
#include "parser/ast/queries.h"
#include "parser/ast/transformation_annotations.h"

namespace kelv::frontend {

using namespace parser;
namespace ga = global_annotation;
namespace ta = transformation_annotation;

namespace {

// The statement list that holds the statement directly, or null.
std::vector<std::unique_ptr<Statement>>* listHolding(Node* parent) {
  // A parentless statement, or one held in a slot such as a branch or loop body, gets null here,
  // and splitStatementInList then leaves it as it is.
  if (parent == nullptr) return nullptr;
  switch (parent->nodeKind()) {
    case NodeKind::Program:
      return &nodeCast<Program>(parent)->body;
    case NodeKind::BlockStatement:
      return &nodeCast<BlockStatement>(parent)->body;
    case NodeKind::ClassDeclaration:
      return &nodeCast<ClassDeclaration>(parent)->body;
    case NodeKind::ModuleDeclaration:
      return &nodeCast<ModuleDeclaration>(parent)->body;
    case NodeKind::SwitchCase:
      return &nodeCast<SwitchCase>(parent)->consequent;
    default:
      return nullptr;
  }
}

// The declared type of a field, for the function its initializer moves into.
KelvType fieldType(VariableDeclarator& declarator, const Expression& initializer) {
  // The type written in the declaration wins, then the type of the declared symbol, and the
  // initializer's own type is the last resort. A written type node whose type is None counts as
  // not written, so the search goes on.
  if (auto* declaration = nodeAs<VariableDeclaration>(declarator.parent)) {
    auto& typeNode = declaration->type;
    if (typeNode) {
      const KelvType& type = ga::getTypeOrNone(*typeNode);
      if (!type.isNone()) return type;
    }
  }
  if (declarator.symbol) return TypeCreator::typeOfSymbolPtr(declarator.symbol);
  return ga::getTypeOrNone(initializer);
}

}  // namespace

SplitVisitor::SplitVisitor(TransformationHelper& helper, ModifiersResolver& modifiers, std::uint64_t flags)
    : helper_(helper), creator_(helper.nodeCreator()), modifiers_(modifiers), flags_(flags) {
  skipTypeNodes = true;
}

// Finds the list through the statement's parent and the position by comparing addresses, so the
// parent link must be set and the statement must really stand in that list; otherwise the call
// does nothing. The cursor (currentList_ and position_) is put back at the end, so a walk that was
// under way keeps its place.
void SplitVisitor::splitStatementInList(Statement& statement) {
  StatementList* list = listHolding(statement.parent);
  if (list == nullptr) return;
  std::size_t index = 0;
  while (index < list->size() && (*list)[index].get() != &statement) ++index;
  if (index == list->size()) return;
  StatementList* savedList = currentList_;
  const std::size_t savedPosition = position_;
  currentList_ = list;
  position_ = index;
  visitChildStatement((*list)[index]);
  flushPending();
  currentList_ = savedList;
  position_ = savedPosition;
}

// Moves the waiting statements in front of the current one, in the order they were queued. With
// position_ at 2 and three waiting, they take places 2, 3 and 4 and the current statement ends at
// 5. Without a list they stay in pending_.
void SplitVisitor::flushPending() {
  if (pending_.empty() || currentList_ == nullptr || currentList_->empty()) return;
  // Taken from a member that is already in the list, so the new statements get the same parent as
  // their neighbours.
  Node* parent = currentList_->front()->parent;
  for (auto& statement : pending_) {
    if (parent != nullptr) creator_.setParent(*parent, *statement);
  }
  const std::size_t count = pending_.size();
  // The insert may move the list's storage, but the list holds pointers: a node being visited
  // stays at its address, while references to the list's slots may not survive.
  currentList_->insert(currentList_->begin() + static_cast<std::ptrdiff_t>(position_),
                       std::make_move_iterator(pending_.begin()), std::make_move_iterator(pending_.end()));
  pending_.clear();
  // Keeps position_ on the statement being visited. Without this the loop in visitStatementList
  // would step onto the temporaries just inserted and then reach the same statement again.
  position_ += count;
}

void SplitVisitor::visitStatementList(StatementList& list) {
  StatementList* savedList = currentList_;
  const std::size_t savedPosition = position_;
  currentList_ = &list;
  // The loop runs on the member position_, because flushPending moves it while a statement is
  // visited, and the size is read again each round as the list grows.
  for (position_ = 0; position_ < list.size(); ++position_) {
    visitChildStatement(list[position_]);
    flushPending();
  }
  currentList_ = savedList;
  position_ = savedPosition;
}

// The statement is walked as the only member of a list of its own; when statements were put
// before it, that list becomes the block that replaces it in its slot.
void SplitVisitor::visitSubStatement(StatementPtr& slot) {
  // An empty slot is normal, as in an if without else.
  if (!slot) return;
  // A block has a list of its own, whose walk flushes whatever is still pending in front of its
  // first statement. Callers therefore flush or take away the outer statements before they come
  // here.
  if (slot->nodeKind() == NodeKind::BlockStatement) return visitChildStatement(slot);
  // Owner and scope are read now because the slot is null once its statement moves into the list;
  // the block that may replace it needs both.
  Node* owner = slot->parent;
  const auto scope = slot->scope;
  StatementList own;
  own.push_back(std::move(slot));
  // What the outer statement still waits for is set aside; the flush below would otherwise put it
  // inside the branch or loop body.
  StatementList savedPending = std::move(pending_);
  pending_.clear();
  StatementList* savedList = currentList_;
  const std::size_t savedPosition = position_;
  currentList_ = &own;
  position_ = 0;
  visitChildStatement(own[position_]);
  flushPending();
  currentList_ = savedList;
  position_ = savedPosition;
  pending_ = std::move(savedPending);
  // A single member means nothing was placed before it, so the statement returns to its slot
  // without a block around it. If it needed a temporary t, the list holds two members and the slot
  // becomes { var t = ...; statement }.
  if (own.size() == 1) {
    slot = std::move(own.front());
    return;
  }
  auto block = creator_.createBlockStatement(std::move(own), scope);
  if (owner != nullptr) creator_.setParent(*owner, *block);
  slot = std::move(block);
}

// In split-all mode an expression counts as selected only while no split is under way, so parts of
// one being hoisted do not start another. Otherwise the mark alone decides.
bool SplitVisitor::isSelected(const Expression& expression) const {
  if (flags_ & kSplitAll) return !splitting_;
  return ta::isExpressionMarked(expression);
}

void SplitVisitor::splitStatementExpression(ExpressionPtr& slot, Node& owner) {
  if (!slot) return;
  // A field or external initializer has no place in front of it where statements could run, so a
  // selected one first moves into a function, whose body offers a list. The walk below then splits
  // it at the return inside.
  if (isSelected(*slot)) {
    if (owner.nodeKind() == NodeKind::ExternalDeclarator) {
      wrapInFunction(slot, ga::getTypeOrNone(*slot));
    } else if (auto* declarator = nodeAs<VariableDeclarator>(&owner); declarator && isFieldDeclarator(&owner)) {
      wrapInFunction(slot, fieldType(*declarator, *slot));
    }
  }
  visitExpression(slot);
  // The visit works on the slot itself and may leave something else in it, so both the null check
  // and the selection are asked again.
  if (slot && isSelected(*slot)) {
    const bool saved = splitting_;
    splitting_ = true;
    hoist(slot);
    splitting_ = saved;
  }
}

// Turns e into (function() { return e; })(). The function returns resultType, while the call keeps
// the type e had, so code around the slot sees the same type as before.
void SplitVisitor::wrapInFunction(ExpressionPtr& slot, const KelvType& resultType) {
  // Type, scope and parent have to be read before the expression moves into the return statement,
  // which empties the slot.
  const KelvType type = ga::getTypeOrNone(*slot);
  const auto scope = slot->scope;
  Node* parent = slot->parent;
  StatementList body;
  body.push_back(creator_.createReturnStatement(std::move(slot), scope, resultType));
  auto block = creator_.createBlockStatement(std::move(body), scope);
  const KelvType callable = TypeCreator::makeCallable(resultType, {}, {}, KelvType::kNoVariadic);
  auto function = creator_.createFunctionExpression(callable, std::move(block), scope);
  phase_flags::markSplitWrapperFunction(*function);
  // Taken before the function moves into the call; the node itself stays where it is, so the
  // reference still holds at the end.
  const parser::FunctionExpression& made = *function;
  auto call = creator_.createCallExpression(std::move(function), {}, type);
  phase_flags::markSplitWrapperCall(*call);
  if (parent != nullptr) creator_.setParent(*parent, *call);
  slot = std::move(call);
  if (wraps_ != nullptr) wraps_->addHoldersOf(made);
}

// this(...) and super(...) must stay the first statement of a constructor: their arguments
// become functions that can hold statements. Each argument stays marked so that it is split
// inside its function.
void SplitVisitor::wrapDelegationArguments(ExpressionStatement& statement) {
  auto& call = static_cast<CallExpression&>(*statement.expression);
  const KelvType calleeType = call.callee ? ga::getTypeOrNone(*call.callee) : KelvType();
  std::shared_ptr<const TypeVector> parameterTypes;
  // Each function returns the type of its parameter. When the callee type is not callable, or
  // lists fewer parameters than there are arguments, the argument's own type is used.
  if (calleeType.getTag() == KelvType::Callable) parameterTypes = calleeType.getParameterTypes(call.arguments.size());
  for (std::size_t i = 0; i < call.arguments.size(); ++i) {
    auto& argument = call.arguments[i];
    if (!argument) continue;
    const KelvType resultType =
        parameterTypes && i < parameterTypes->size() ? (*parameterTypes)[i] : ga::getTypeOrNone(*argument);
    // The mark has to go on before the wrap, since afterwards the slot holds the new call and not
    // the argument.
    ta::markExpression(*argument);
    wrapInFunction(argument, resultType);
  }
  // Outside split-all mode this keeps the delegation call itself from being selected, so only the
  // expressions inside the new functions are split.
  ta::unmarkExpression(call);
}

bool SplitVisitor::mayHoldMarks(const Node& node) const {
  return marks_ == nullptr || (flags_ & kSplitAll) != 0 || marks_->holds(node);
}

void SplitVisitor::visit(Program& node) {
  if (mayHoldMarks(node)) visitStatementList(node.body);
}
// Only the program and declarations are asked whether they hold marks; a block or a switch case is
// walked whenever the visit reaches it.
void SplitVisitor::visit(BlockStatement& node) { visitStatementList(node.body); }
void SplitVisitor::visit(ClassDeclaration& node) {
  if (mayHoldMarks(node)) visitStatementList(node.body);
}
void SplitVisitor::visit(ModuleDeclaration& node) {
  if (mayHoldMarks(node)) visitStatementList(node.body);
}
void SplitVisitor::visit(SwitchCase& node) { visitStatementList(node.consequent); }

void SplitVisitor::visit(FunctionDeclaration& node) {
  if (node.body && mayHoldMarks(node)) visit(*node.body);
}

void SplitVisitor::visit(ConstructorDeclaration& node) {
  if (node.body && mayHoldMarks(node)) visit(*node.body);
}

void SplitVisitor::visit(ExpressionStatement& node) {
  if (!node.expression) return;
  // Only a statement standing directly in the constructor's body block can be its delegation call;
  // one nested deeper finds no constructor here.
  auto* constructor =
      isKind(node.parent, NodeKind::BlockStatement) ? nodeAs<ConstructorDeclaration>(node.parent->parent) : nullptr;
  if (ta::isExpressionMarked(*node.expression) && node.expression->nodeKind() == NodeKind::CallExpression &&
      constructor && getConstructorDelegationCall(*constructor) == node.expression.get()) {
    wrapDelegationArguments(node);
  }
  // The value of an expression statement is not read, so unlike splitStatementExpression this only
  // walks the expression and does not hoist the result.
  visitExpression(node.expression);
}

void SplitVisitor::visit(VariableDeclarator& node) { splitStatementExpression(node.init, node); }
void SplitVisitor::visit(ExternalDeclarator& node) { splitStatementExpression(node.init, node); }
void SplitVisitor::visit(ReturnStatement& node) { splitStatementExpression(node.argument, node); }

void SplitVisitor::visit(IfStatement& node) {
  splitStatementExpression(node.test, node);
  // The test runs once, before either branch, so its statements must be placed before the if now;
  // left pending, they would end up inside a branch that is a block.
  flushPending();
  visitSubStatement(node.consequent);
  visitSubStatement(node.alternate);
}

// Loop bodies are walked before the condition is rewritten, so that the statements the
// rewrite moves into the body are not split a second time.
void SplitVisitor::visit(WhileStatement& node) {
  visitSubStatement(node.body);
  splitStatementExpression(node.test, node);
  if (pending_.empty()) return;
  // The condition runs on every round, so its statements cannot simply go before the loop, where
  // they would run once. They are handed to the helper, and pending_ is emptied so that the
  // enclosing list does not place them too.
  helper_.rewriteWhileCondition(node, std::move(pending_));
  pending_.clear();
}

void SplitVisitor::visit(DoWhileStatement& node) {
  visitSubStatement(node.body);
  splitStatementExpression(node.test, node);
  if (pending_.empty() || currentList_ == nullptr) return;
  helper_.rewriteDoWhileCondition(node, std::move(pending_), *currentList_, position_);
  pending_.clear();
}

void SplitVisitor::visit(ForStatement& node) {
  if (node.init) visitChildStatement(node.init);
  // The init part runs once, so what it needs goes before the loop and must be out of pending_
  // before the body is walked.
  flushPending();
  visitSubStatement(node.body);
  splitStatementExpression(node.test, node);
  // Test and update run at different moments of a round, so their statements are gathered in two
  // separate lists; pending_ has to be empty in between.
  StatementList testStatements = std::move(pending_);
  pending_.clear();
  splitStatementExpression(node.update, node);
  StatementList updateStatements = std::move(pending_);
  pending_.clear();
  if ((testStatements.empty() && updateStatements.empty()) || currentList_ == nullptr) return;
  helper_.rewriteForCondition(node, std::move(testStatements), std::move(updateStatements), *currentList_, position_);
}

void SplitVisitor::visitForEachLike(Statement& loop, ForEach& parts) {
  if (auto* header = nodeAs<ForHeaderStatement>(parts.left)) {
    // A target such as a.b in for (a.b in c) is evaluated on each round, so its temporaries belong
    // in the body. The assignment made for it is split when the body is walked below.
    if (header->expression && isSelected(*header->expression)) {
      splitLoopTarget(loop, parts.left, parts.body);
    } else {
      visitChildStatement(parts.left);
    }
  } else if (parts.left) {
    visitChildStatement(parts.left);
  }
  // The iterated value is evaluated once, so its statements go in front of the loop.
  splitStatementExpression(parts.right, loop);
  flushPending();
  visitSubStatement(parts.body);
}

void SplitVisitor::visit(ForInStatement& node) { visitForEachLike(node, node); }
void SplitVisitor::visit(ForEachStatement& node) { visitForEachLike(node, node); }

// for (e in c) body becomes for (var t in c) { e = t; body }.
void SplitVisitor::splitLoopTarget(Statement& loop, StatementPtr& target, StatementPtr& body) {
  auto& header = static_cast<ForHeaderStatement&>(*target);
  ExpressionPtr expression = std::move(header.expression);
  const KelvType type = ga::getTypeOrNone(*expression);
  const auto scope = expression->scope;
  BlockStatement& block = helper_.ensureBlock(body);
  // The temporary has no initializer, since the loop header gives it its value on each round.
  TempVariable temp = creator_.createTempVariable(nullptr, type, scope);
  StatementPtr assignment = creator_.createAssignmentStatement(std::move(expression), std::move(temp.identifier));
  creator_.setParent(block, *assignment);
  // The assignment goes first so that the body already sees the new value in the original target.
  block.body.insert(block.body.begin(), std::move(assignment));
  // A loop header takes the bare declaration, so it is lifted out of the statement that
  // createTempVariable wraps around it.
  std::unique_ptr<VariableDeclaration> declaration = std::move(temp.statement->declaration);
  creator_.setParent(loop, *declaration);
  target = std::move(declaration);
}

void SplitVisitor::visit(ForHeaderStatement& node) { visitExpression(node.expression); }

void SplitVisitor::visit(WithStatement& node) {
  splitStatementExpression(node.object, node);
  flushPending();
  visitSubStatement(node.body);
}

void SplitVisitor::visit(SwitchStatement& node) {
  splitStatementExpression(node.discriminant, node);
  // The discriminant is evaluated before any case, and a case would otherwise take these
  // statements into its own list. Of a case only its statements are walked, not its test.
  flushPending();
  for (auto& switchCase : node.cases) {
    if (switchCase) visit(*switchCase);
  }
}

// A label must stay on its loop (continue l needs it): what the body needs goes before the
// labelled statement.
void SplitVisitor::visit(LabeledStatement& node) {
  // visitSubStatement is avoided here, since it could put a block between label and loop; this way
  // currentList_ remains the list that holds the label.
  if (node.body) visitChildStatement(node.body);
}

}  // namespace kelv::frontend
