// The expression side of the splitter: operands move into temporaries in the order JavaScript
// evaluates them; a branch that needs statements runs them only when the branch is taken.
#include "frontend/lower/services/splitter/split_visitor.h"

#include "frontend/lower/kit/split_queries.h"

#include "frontend/lower/kit/transform_utils.h"
#include "frontend/lower/kit/transformation_helper.h"
#include "frontend/lower/kit/typed_node_creator.h"
#include "parser/ast/annotations.h"
#include "parser/ast/global_annotations.h"
#include "parser/ast/modifiers_resolver.h"
#include "parser/ast/operators.h"
#include "parser/ast/queries.h"
#include "parser/ast/symbol_node.h"
#include "parser/ast/transformation_annotations.h"
#include "symbol_table/symbol.h"

namespace kelv::frontend {

using namespace parser;
namespace ga = global_annotation;
namespace ta = transformation_annotation;

namespace {

// How a branch's condition is built from the expression that decides it.
enum BranchTest : std::uint32_t { WhenTrue, WhenFalse, WhenNull, WhenNotNull, Always };

// When the value of an assignment runs, tested on its target: x ?= v writes only a null x, and
// a compound operator on an optional variable or member leaves an absent value as it is.
std::uint32_t valueRunsWhen(const AssignmentExpression& node) {
  if (node.op == AssignmentExpression::NullCoalescingAssign) return WhenNull;
  if (node.op == AssignmentExpression::Assign || !node.left) return Always;
  if (ga::getTypeOrNone(*node.left).getTag() != KelvType::Optional) return Always;
  const auto* member = nodeAs<MemberExpression>(node.left);
  const bool element = member && member->computed;
  // An element has a guard of its own, which tests the value read ahead.
  return element ? Always : WhenNotNull;
}

// The object whose absence skips a write into its member: the write is lowered to run only when
// the object is there.
const Expression* optionalObjectOf(const Expression* target) {
  target = target != nullptr ? static_cast<const Expression*>(stripGroupExpressions(const_cast<Expression*>(target)))
                             : nullptr;
  const auto* member = nodeAs<MemberExpression>(target);
  if (!member) return nullptr;
  if (!member->object) return nullptr;
  if (member->optional || ga::getTypeOrNone(*member->object).getTag() == KelvType::Optional)
    return member->object.get();
  return nullptr;
}

std::unique_ptr<Expression> cloneExpression(const Expression& expression) {
  return std::unique_ptr<Expression>(static_cast<Expression*>(expression.clone().release()));
}

}  // namespace

// Split mode for the visit of one expression: switched on by the split mark (or for every
// expression in split-all mode) and kept for the whole subtree.
class SplitVisitor::Mode {
 public:
  Mode(SplitVisitor& visitor, const Node& node) : visitor_(visitor), saved_(visitor.splitting_) {
    if (!visitor.splitting_) visitor.splitting_ = (visitor.flags_ & kSplitAll) != 0 || ta::isExpressionMarked(node);
  }
  ~Mode() { visitor_.splitting_ = saved_; }
  Mode(const Mode&) = delete;
  Mode& operator=(const Mode&) = delete;

 private:
  SplitVisitor& visitor_;
  bool saved_;
};

// Whether the parameter's function writes it anywhere, also from a function nested in it;
// answered once per function.
bool SplitVisitor::isWrittenParameter(const symbol_table::Symbol& symbol) {
  const Node* declaration = declarationOf(&symbol);
  if (declaration == nullptr || declaration->nodeKind() != NodeKind::FormalParameter) return false;
  Node* function = declaration->parent;
  if (function == nullptr) return false;
  auto found = writtenParameters_.find(function);
  if (found == writtenParameters_.end())
    found = writtenParameters_.emplace(function, parametersWrittenIn(*function)).first;
  for (const symbol_table::Symbol* written : found->second) {
    if (written == &symbol) return true;
  }
  return false;
}

void SplitVisitor::visitExpression(ExpressionPtr& slot) {
  if (slot) visitChildExpression(slot);
}

void SplitVisitor::visitAndHoist(ExpressionPtr& slot) {
  visitExpression(slot);
  hoist(slot);
}

void SplitVisitor::hoist(ExpressionPtr& slot) {
  if (!slot || !splitting_) return;
  switch (slot->nodeKind()) {
    case NodeKind::ThisExpression:
    case NodeKind::SuperExpression:
    case NodeKind::GroupExpression:
    case NodeKind::SequenceExpression:
    case NodeKind::GenericInstantiation:
    case NodeKind::NullLiteral:
    case NodeKind::UndefinedLiteral:
    case NodeKind::RegExpLiteral:
    case NodeKind::StringLiteral:
    case NodeKind::CharLiteral:
    case NodeKind::NumericLiteral:
    case NodeKind::BooleanLiteral:
      return;
    case NodeKind::CallExpression:
      if (annotation::isUnsafeCast(*slot)) return;
      break;
    default: {
      // Names of functions, classes, modules and enumerations stay where they are, and so do
      // parameters that nothing writes.
      const auto& symbol = ga::getSymbol(*slot);
      auto* declaration = parser::symbolNode(symbol);
      const bool variable = declaration != nullptr && declaration->nodeKind() == NodeKind::VariableDeclarator;
      if (symbol && !variable && !modifiers_.isPropertySymbol(*symbol) && !isWrittenParameter(*symbol)) return;
      break;
    }
  }
  pending_.push_back(helper_.storeInTemp(slot));
}

template <typename Visit>
std::unique_ptr<BlockStatement> SplitVisitor::branchOf(Visit visitParts, const symbol_table::ScopeHandle& scope) {
  StatementList outer = std::move(pending_);
  pending_.clear();
  visitParts();
  StatementList taken = std::move(pending_);
  pending_ = std::move(outer);
  if (taken.empty()) return nullptr;
  return creator_.createBlockStatement(std::move(taken), scope);
}

std::unique_ptr<BlockStatement> SplitVisitor::wrapBranch(ExpressionPtr& slot) {
  if (!slot) return nullptr;
  const KelvType type = ga::getTypeOrNone(*slot);
  const auto scope = slot->scope;
  auto block = branchOf([&] { visitAndHoist(slot); }, scope);
  if (!block) return nullptr;
  if (slot->nodeKind() != NodeKind::Identifier) {
    Node* parent = slot->parent;
    TempVariable temp = creator_.createTempVariable(std::move(slot), type, scope);
    creator_.setParent(*block, *temp.statement);
    block->body.push_back(std::move(temp.statement));
    if (parent != nullptr) creator_.setParent(*parent, *temp.identifier);
    slot = std::move(temp.identifier);
  }
  return block;
}

SplitVisitor::StatementPtr SplitVisitor::branchStatement(const Expression& decider,
                                                         std::unique_ptr<BlockStatement> block,
                                                         std::uint32_t testKind) {
  ExpressionPtr test = cloneExpression(decider);
  readThroughGetter(*test);
  if (auto* member = nodeAs<MemberExpression>(test)) {
    // The test of a member on an optional object stands where the object was tested already.
    member->optional = false;
  }
  if (testKind == WhenFalse) {
    test = creator_.createUnaryExpression(UnaryExpression::Not, std::move(test));
  } else if (testKind == WhenNull || testKind == WhenNotNull) {
    test = helper_.createEqualityTest(testKind == WhenNotNull, std::move(test));
  }
  return creator_.createIfStatement(std::move(test), std::move(block));
}

std::unique_ptr<BlockStatement> SplitVisitor::blockOf(StatementPtr statement, const Node& owner) {
  StatementList body;
  body.push_back(std::move(statement));
  return creator_.createBlockStatement(std::move(body), owner.scope);
}

void SplitVisitor::queueBranch(const Expression& decider, std::unique_ptr<BlockStatement> block,
                               std::uint32_t testKind) {
  pending_.push_back(branchStatement(decider, std::move(block), testKind));
}

void SplitVisitor::visit(SequenceExpression& node) {
  Mode mode(*this, node);
  if (!splitting_) return visitChildren(node);
  for (auto& element : node.expressions) visitAndHoist(element);
}

void SplitVisitor::visit(ArrayExpression& node) {
  Mode mode(*this, node);
  if (!splitting_) return visitChildren(node);
  for (auto& element : node.elements) visitAndHoist(element);
}

// JavaScript evaluates the target's object and index before the value: a[i()] = h() calls i
// before h. A compound operator also reads the target's value before the value runs. The value
// of x ?= v runs only when x is null, that of x op= v on an optional x only when x is there, and
// a write into a member of an absent object does not run at all.
void SplitVisitor::visit(AssignmentExpression& node) {
  Mode mode(*this, node);
  if (!splitting_) return visitChildren(node);
  visitExpression(node.left);
  const Expression* object = optionalObjectOf(node.left.get());
  const std::uint32_t targetTest = valueRunsWhen(node);
  if (object != nullptr || targetTest != Always) {
    auto block = wrapBranch(node.right);
    if (!block) return;
    if (targetTest != Always) block = blockOf(branchStatement(*node.left, std::move(block), targetTest), node);
    if (object != nullptr) block = blockOf(branchStatement(*object, std::move(block), WhenNotNull), node);
    for (auto& statement : block->body) pending_.push_back(std::move(statement));
    return;
  }
  if (!readsTargetFirst(node)) return visitAndHoist(node.right);
  StatementList outer = std::move(pending_);
  pending_.clear();
  visitAndHoist(node.right);
  StatementList valueStatements = std::move(pending_);
  pending_ = std::move(outer);
  if (!valueStatements.empty()) readTargetBeforeValue(node);
  for (auto& statement : valueStatements) pending_.push_back(std::move(statement));
}

// x op= v whose target is a variable, a field, a property, an array element or a dictionary
// entry (read once, whatever runs in v).
bool SplitVisitor::readsTargetFirst(const AssignmentExpression& node) const {
  if (node.op == AssignmentExpression::Assign || node.op == AssignmentExpression::NullCoalescingAssign) return false;
  if (!node.left || !node.right) return false;
  if (const auto* member = nodeAs<MemberExpression>(node.left); member && member->computed) {
    return readsElementFirst(node);
  }
  if (ga::getTypeOrNone(*node.left).getTag() == KelvType::Optional) return false;
  if (node.left->nodeKind() == NodeKind::Identifier) return true;
  const auto* member = nodeAs<MemberExpression>(node.left);
  if (!member) return false;
  return !member->optional && member->object && ga::getTypeOrNone(*member->object).getTag() != KelvType::Optional;
}

// a[i] op= v on an array or a dictionary whose object is there: the later passes guard it (a
// missing element is left as it is) and spell it out from the value read here.
bool SplitVisitor::readsElementFirst(const AssignmentExpression& node) const {
  const auto& member = static_cast<const MemberExpression&>(*node.left);
  if (member.optional || !member.object || !member.property) return false;
  if (ga::getTypeOrNone(*member.object).getTag() == KelvType::Optional) return false;
  // Split again after the guard was built: the value is read already.
  if (ta::getExpressionValue(member)) return false;
  return helper_.utils().isArrayElement(member) || helper_.utils().isDictionaryEntry(member);
}

// x op= v becomes var t = x; (what v needs) x = t op v. An element keeps its operator and
// records where its value is held: the guard of a missing element tests it and the operator is
// spelled out from it.
void SplitVisitor::readTargetBeforeValue(AssignmentExpression& node) {
  ExpressionPtr read = cloneExpression(*node.left);
  read->parent = nullptr;
  if (auto* member = nodeAs<MemberExpression>(node.left); member && member->computed) {
    pending_.push_back(helper_.storeInTemp(read));
    ta::setExpressionValue(*node.left, ga::getSymbol(*read));
    return;
  }
  readThroughGetter(*read);
  pending_.push_back(helper_.storeInTemp(read));
  const std::uint32_t op = parser::compoundAssignmentBinaryOperator(node.op);
  const KelvType leftType = ga::getTypeOrNone(*node.left);
  const KelvType type = helper_.utils().binaryOperatorResultType(op, leftType, ga::getTypeOrNone(*node.right));
  auto binary = creator_.createBinaryExpression(op, std::move(read), std::move(node.right), type);
  binary->parent = &node;
  node.right = std::move(binary);
  node.op = AssignmentExpression::Assign;
}

void SplitVisitor::visit(BinaryExpression& node) {
  Mode mode(*this, node);
  if (!splitting_) return visitChildren(node);
  visitAndHoist(node.left);
  if (node.op == BinaryExpression::NullCoalescing) {
    // The right side runs only when the left one is null.
    if (auto block = wrapBranch(node.right)) queueBranch(*node.left, std::move(block), WhenNull);
    return;
  }
  visitAndHoist(node.right);
}

void SplitVisitor::visit(CallExpression& node) {
  Mode mode(*this, node);
  if (!splitting_) return visitChildren(node);
  visitExpression(node.callee);
  // o?.m(args) evaluates its arguments only when o is there.
  Node* callee = skipTransparentWrappers(node.callee.get(), 1);
  if (auto* member = nodeAs<MemberExpression>(callee); member && member->optional && member->object) {
    auto block = branchOf(
        [&] {
          for (auto& argument : node.arguments) visitAndHoist(argument);
        },
        node.scope);
    if (block) queueBranch(*static_cast<MemberExpression*>(callee)->object, std::move(block), WhenNotNull);
    return;
  }
  const bool unsafeCast = annotation::isUnsafeCast(node);
  for (auto& argument : node.arguments) {
    if (unsafeCast) {
      visitExpression(argument);
    } else {
      visitAndHoist(argument);
    }
  }
}

void SplitVisitor::visit(NewExpression& node) {
  Mode mode(*this, node);
  if (!splitting_) return visitChildren(node);
  visitAndHoist(node.callee);
  for (auto& argument : node.arguments) visitAndHoist(argument);
}

void SplitVisitor::visit(MemberExpression& node) {
  Mode mode(*this, node);
  if (!splitting_) return visitChildren(node);
  visitAndHoist(node.object);
  if (!node.computed) return;
  // The index into an optional object is evaluated only when the object is there.
  if (node.object && ga::getTypeOrNone(*node.object).getTag() == KelvType::Optional) {
    if (auto block = wrapBranch(node.property)) queueBranch(*node.object, std::move(block), WhenNotNull);
    return;
  }
  visitAndHoist(node.property);
}

void SplitVisitor::visit(CastExpression& node) {
  Mode mode(*this, node);
  if (!splitting_) return visitChildren(node);
  visitAndHoist(node.expression);
}

void SplitVisitor::visit(UnaryExpression& node) {
  Mode mode(*this, node);
  if (!splitting_) return visitChildren(node);
  // delete needs the member access itself.
  if (node.op == UnaryExpression::Delete) return visitExpression(node.argument);
  visitAndHoist(node.argument);
}

void SplitVisitor::visit(GroupExpression& node) {
  Mode mode(*this, node);
  if (!splitting_) return visitChildren(node);
  visitAndHoist(node.expression);
}

void SplitVisitor::visit(UpdateExpression& node) {
  Mode mode(*this, node);
  if (!splitting_) return visitChildren(node);
  visitExpression(node.argument);
}

void SplitVisitor::visit(ObjectExpression& node) {
  Mode mode(*this, node);
  visitChildren(node);
}

void SplitVisitor::visit(Property& node) {
  if (!splitting_) return visitChildren(node);
  visitAndHoist(node.value);
}

void SplitVisitor::visit(ConditionalExpression& node) {
  Mode mode(*this, node);
  if (!splitting_) return visitChildren(node);
  visitAndHoist(node.test);
  auto consequent = wrapBranch(node.consequent);
  auto alternate = wrapBranch(node.alternate);
  if (!consequent && !alternate) return;
  if (!consequent) consequent = creator_.createBlockStatement({}, node.scope);
  pending_.push_back(
      creator_.createIfStatement(cloneExpression(*node.test), std::move(consequent), std::move(alternate)));
}

void SplitVisitor::visit(LogicalExpression& node) {
  Mode mode(*this, node);
  if (!splitting_) return visitChildren(node);
  visitAndHoist(node.left);
  if (auto block = wrapBranch(node.right)) {
    queueBranch(*node.left, std::move(block), node.op == LogicalExpression::And ? WhenTrue : WhenFalse);
  }
}

// What the body of a nested function needs stays inside it.
void SplitVisitor::visit(FunctionExpression& node) {
  StatementList outer = std::move(pending_);
  pending_.clear();
  const bool saved = splitting_;
  splitting_ = false;
  if (node.body) visit(*node.body);
  splitting_ = saved;
  pending_ = std::move(outer);
}

}  // namespace kelv::frontend
