// Conversions applied to a value that already carries the same conversion are removed, and
// concatenations of string literals folded. Only an operation whose effect an identical inner
// one already guarantees goes, so every value stays the same.
#include "frontend/lower/steps/reduce/expression_reducer.h"

#include "frontend/lower/kit/expression_slot.h"
#include "frontend/lower/kit/transformation_helper.h"
#include "frontend/lower/kit/typed_node_creator.h"
#include "parser/ast/global_annotations.h"
#include "parser/ast/nodes.h"
#include "parser/ast/queries.h"
#include "parser/ast/text_helpers.h"
#include "parser/ast/visitor.h"

namespace kelv::frontend {
namespace {

using namespace parser;
namespace ga = global_annotation;

constexpr std::uint32_t kThroughCasts = 1;

Node* throughWrappers(Node* node) { return skipTransparentWrappers(node, kThroughCasts); }

std::optional<std::int64_t> integerValue(const Node* node) {
  const auto* literal = nodeAs<NumericLiteral>(node);
  if (!literal) return std::nullopt;
  return TransformationHelper::integerLiteralValue(*literal);
}

// The operand seen through wrappers when it is `b op c`, c a literal of that value.
BinaryExpression* binaryWithLiteral(Node* operand, std::uint32_t op, std::int64_t value) {
  Node* inner = throughWrappers(operand);
  auto* binary = nodeAs<BinaryExpression>(inner);
  if (!binary) return nullptr;
  if (binary->op != op || integerValue(binary->right.get()) != value) return nullptr;
  return binary;
}

std::string quoted(const std::string& value) { return "'" + escapeJsStringLiteral(value) + "'"; }

// The operators a reduction starts from: any other node is left as it is.
bool mayReduce(const Node& node) {
  if (const auto* binary = nodeAs<BinaryExpression>(&node)) {
    switch (binary->op) {
      case BinaryExpression::BitAnd:
      case BinaryExpression::BitOr:
      case BinaryExpression::UnsignedRightShift:
      case BinaryExpression::RightShift:
      case BinaryExpression::Add:
        return true;
      default:
        return false;
    }
  }
  if (const auto* unary = nodeAs<UnaryExpression>(&node)) {
    return unary->op == UnaryExpression::Plus || unary->op == UnaryExpression::Not;
  }
  return false;
}

// Notes the nodes of a subtree that a reduction may start from, innermost first.
class ReducibleCollector final : public VisitorVisitChildrenByDefault {
 public:
  explicit ReducibleCollector(std::vector<Node*>& noted) : noted_(noted) { skipTypeNodes = true; }
  using VisitorVisitChildrenByDefault::visit;
  void visit(BinaryExpression& node) override {
    visitChildren(node);
    if (mayReduce(node)) noted_.push_back(&node);
  }
  void visit(UnaryExpression& node) override {
    visitChildren(node);
    if (mayReduce(node)) noted_.push_back(&node);
  }

 private:
  std::vector<Node*>& noted_;
};

class ExpressionReducerVisitor : public IExpressionReducer, public VisitorVisitChildrenByDefault {
 public:
  explicit ExpressionReducerVisitor(TransformationHelper& helper) : helper_(helper), creator_(helper.nodeCreator()) {
    trackExpressionSlots = true;
    skipTypeNodes = true;
  }

  void reduce(Programs& programs) override {
    for (auto& program : programs) visit(*program);
  }

  void note(Node& node) override {
    if (mayReduce(node)) noted_.push_back(&node);
  }

  void noteWithin(Node& root) override {
    ReducibleCollector collector(noted_);
    root.accept(collector);
  }

  void reduceNoted(Programs& programs, const std::vector<const Program*>& leftOut) override {
    // Each noted node is reduced as the walk would once its children are: a node a reduction
    // takes away is below the one reduced, noted and reduced before it.
    lookUpSlots_ = true;
    for (Node* node : noted_) {
      if (auto* binary = nodeAs<BinaryExpression>(node)) {
        reduceBinary(*binary);
      } else {
        reduceUnary(nodeCast<UnaryExpression>(*node));
      }
    }
    lookUpSlots_ = false;
    noted_.clear();
    for (auto& program : programs) {
      for (const Program* left : leftOut) {
        if (left == program.get()) visit(*program);
      }
    }
  }

  using VisitorVisitChildrenByDefault::visit;

  void visit(BinaryExpression& node) override {
    visitChildren(node);
    reduceBinary(node);
  }

  void visit(UnaryExpression& node) override {
    visitChildren(node);
    reduceUnary(node);
  }

 private:
  void reduceBinary(BinaryExpression& node) {
    if (!node.left || !node.right) return;
    // The literal's value is read only for the operators that reduce: most binaries are others.
    switch (node.op) {
      case BinaryExpression::BitAnd: {
        const std::optional<std::int64_t> right = integerValue(node.right.get());
        if (right == 255 || right == 65535) {
          if (auto* inner = binaryWithLiteral(node.left.get(), BinaryExpression::BitAnd, *right)) {
            replaceLeft(node, inner->left);
          }
        }
        return;
      }
      case BinaryExpression::BitOr:
      case BinaryExpression::UnsignedRightShift:
        if (integerValue(node.right.get()) == 0) {
          if (auto* inner = binaryWithLiteral(node.left.get(), node.op, 0)) replaceLeft(node, inner->left);
        }
        return;
      case BinaryExpression::RightShift: {
        const std::optional<std::int64_t> right = integerValue(node.right.get());
        if (right == 16 || right == 24) reduceSignExtension(node, *right);
        return;
      }
      case BinaryExpression::Add:
        if (node.right->nodeKind() == NodeKind::StringLiteral && ga::getTypeOrNone(node) == KelvType::stringType()) {
          foldStrings(node);
        }
        return;
      default:
        return;
    }
  }

  void reduceUnary(UnaryExpression& node) {
    if (!node.argument) return;
    Node* inner = throughWrappers(node.argument.get());
    if (inner == nullptr) return;
    auto* middle = nodeAs<UnaryExpression>(inner);
    if (node.op == UnaryExpression::Plus) {
      if (inner->nodeKind() == NodeKind::NumericLiteral) {
        if (auto* slot = slotOf(node)) replaceIn(*slot, std::move(node.argument));
      } else if (middle && middle->op == UnaryExpression::Plus) {
        replaceArgument(node, middle->argument);
      }
      return;
    }
    if (node.op != UnaryExpression::Not || !middle) return;
    if (middle->op != UnaryExpression::Not) return;
    auto* innermost = nodeAs<UnaryExpression>(throughWrappers(middle->argument.get()));
    if (!innermost || innermost->op != UnaryExpression::Not) {
      return;
    }
    replaceArgument(node, innermost->argument);
  }

  // Where the node stands: the walk's slot, or looked up in the parent for a noted node.
  std::unique_ptr<Expression>* slotOf(Expression& node) {
    if (lookUpSlots_) return node.parent ? findExpressionSlot(*node.parent, node) : nullptr;
    if (expressionSlots.empty() || expressionSlots.back()->get() != &node) return nullptr;
    return expressionSlots.back();
  }

  // The slot takes the replacement, which takes the parent of the node it replaces.
  void replaceIn(std::unique_ptr<Expression>& slot, std::unique_ptr<Expression> replacement) {
    Node* parent = slot->parent;
    if (parent != nullptr) creator_.setParent(*parent, *replacement);
    slot = std::move(replacement);
  }

  // The taken operand is owned by a node below the left operand: move it out before the left
  // operand, and every wrapper on the way, goes.
  void replaceLeft(BinaryExpression& node, std::unique_ptr<Expression>& taken) {
    std::unique_ptr<Expression> operand = std::move(taken);
    creator_.setParent(node, *operand);
    node.left = std::move(operand);
  }

  void replaceArgument(UnaryExpression& node, std::unique_ptr<Expression>& taken) {
    std::unique_ptr<Expression> operand = std::move(taken);
    creator_.setParent(node, *operand);
    node.argument = std::move(operand);
  }

  // ((e << k >> k) << k) >> k: the outer pair repeats the sign extension of the inner one.
  void reduceSignExtension(BinaryExpression& node, std::int64_t amount) {
    auto* shiftedLeft = binaryWithLiteral(node.left.get(), BinaryExpression::LeftShift, amount);
    if (shiftedLeft == nullptr) return;
    auto* innerRight = binaryWithLiteral(shiftedLeft->left.get(), BinaryExpression::RightShift, amount);
    if (innerRight == nullptr) return;
    if (binaryWithLiteral(innerRight->left.get(), BinaryExpression::LeftShift, amount) == nullptr) return;
    replaceLeft(node, innerRight->left);
  }

  void foldStrings(BinaryExpression& node) {
    auto& suffix = static_cast<StringLiteral&>(*node.right);
    Node* left = throughWrappers(node.left.get());
    if (left == nullptr) return;
    if (auto* prefix = nodeAs<StringLiteral>(left)) {
      auto* slot = slotOf(node);
      if (slot == nullptr) return;
      const std::string value = prefix->value + suffix.value;
      replaceIn(*slot, creator_.createStringLiteral(value, node.scope));
      return;
    }
    auto* inner = nodeAs<BinaryExpression>(left);
    if (!inner) return;
    auto* innerSuffix = nodeAs<StringLiteral>(inner->right);
    if (inner->op != BinaryExpression::Add || !innerSuffix) {
      return;
    }
    suffix.value = innerSuffix->value + suffix.value;
    suffix.raw = quoted(suffix.value);
    replaceLeft(node, inner->left);
  }

  [[maybe_unused]] TransformationHelper& helper_;
  TypedNodeCreator& creator_;
  std::vector<Node*> noted_;
  bool lookUpSlots_ = false;
};

}  // namespace

std::unique_ptr<IExpressionReducer> createExpressionReducer(StdlibSymbols&, TransformationHelper& helper) {
  return std::make_unique<ExpressionReducerVisitor>(helper);
}

}  // namespace kelv::frontend
