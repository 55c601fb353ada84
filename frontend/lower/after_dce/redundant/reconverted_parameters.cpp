/*
 * Shortens expressions in a function body by putting a parameter's bare name where a larger
 * expression over it stood. dropRepeatedConversions scans the top-level statements for the first
 * self-assignment of each parameter that isConversionOf accepts, gives up on the whole function if
 * `arguments` is named, and collects the parameters that other statements write. A last pass in
 * statement order drives RepeatedConversions, whose `active` map gains an entry only after that
 * entry's own statement was walked. The entries hold raw pointers into the tree, so the assigned
 * values must stay in place while later expressions are compared with them.
 */
#include "frontend/lower/after_dce/redundant/reconverted_parameters.h"

#include <cstddef>
#include <unordered_map>
#include <unordered_set>
#include <utility>

#include "frontend/lower/kit/split_queries.h"
#include "parser/ast/global_annotations.h"
#include "parser/ast/queries.h"
#include "parser/ast/visitor.h"
#include "symbol_table/symbol.h"

namespace kelv::frontend {

namespace {

namespace ga = global_annotation;
using parser::Node;
using parser::NodeKind;
using Symbol = symbol_table::Symbol;

// Null covers a missing node, a node of another kind and an identifier without a symbol, so two
// null results do not mean the same name.
const Symbol* symbolOf(const Node* node) {
  return node != nullptr && node->nodeKind() == NodeKind::Identifier ? ga::getSymbol(*node).get() : nullptr;
}

// The one name a conversion reads: the operand at the bottom of its operators.
const Node* convertedOperand(const Node* node) {
  // Descends only through the left side of a binary node: `p << 24 >> 24` leads to `p`, while `1 +
  // p` ends at the literal and gives null. Which operators are passed does not matter here, since
  // sameConversion compares them afterwards.
  while (node != nullptr) {
    switch (node->nodeKind()) {
      case NodeKind::Identifier:
        return node;
      case NodeKind::BinaryExpression:
        node = parser::nodeCast<parser::BinaryExpression>(*node).left.get();
        break;
      case NodeKind::UnaryExpression:
        node = parser::nodeCast<parser::UnaryExpression>(*node).argument.get();
        break;
      default:
        return nullptr;
    }
  }
  return nullptr;
}

// Operators over one name and number literals, node for node alike.
bool sameConversion(const Node* a, const Node* b) {
  if (a == nullptr || b == nullptr || a->nodeKind() != b->nodeKind()) return false;
  switch (a->nodeKind()) {
    case NodeKind::Identifier:
      // Comparing symbols rather than names keeps a nested variable that shadows the parameter
      // from matching it.
      return symbolOf(a) != nullptr && symbolOf(a) == symbolOf(b);
    case NodeKind::NumericLiteral:
      return parser::nodeCast<parser::NumericLiteral>(*a).value == parser::nodeCast<parser::NumericLiteral>(*b).value &&
             parser::nodeCast<parser::NumericLiteral>(*a).suffix == parser::nodeCast<parser::NumericLiteral>(*b).suffix;
    case NodeKind::BinaryExpression: {
      auto& x = parser::nodeCast<parser::BinaryExpression>(*a);
      auto& y = parser::nodeCast<parser::BinaryExpression>(*b);
      // Operands are compared side by side with no reordering, so `0 | p` is not alike to `p | 0`.
      return x.op == y.op && sameConversion(x.left.get(), y.left.get()) && sameConversion(x.right.get(), y.right.get());
    }
    case NodeKind::UnaryExpression: {
      auto& x = parser::nodeCast<parser::UnaryExpression>(*a);
      auto& y = parser::nodeCast<parser::UnaryExpression>(*b);
      return x.op == y.op && sameConversion(x.argument.get(), y.argument.get());
    }
    default:
      return false;
  }
}

// Operators over the parameter's name whose other operands are number literals.
bool isConversionOf(const Node* node, const Symbol* parameter) {
  if (node == nullptr) return false;
  switch (node->nodeKind()) {
    case NodeKind::Identifier:
      return symbolOf(node) == parameter;
    case NodeKind::BinaryExpression: {
      auto& binary = parser::nodeCast<parser::BinaryExpression>(*node);
      return isConversionOf(binary.left.get(), parameter) && isKind(binary.right.get(), NodeKind::NumericLiteral);
    }
    case NodeKind::UnaryExpression: {
      auto& unary = parser::nodeCast<parser::UnaryExpression>(*node);
      const bool converts = unary.op == parser::UnaryExpression::Plus || unary.op == parser::UnaryExpression::Not;
      return converts && isConversionOf(unary.argument.get(), parameter);
    }
    default:
      return false;
  }
}

// A parameter has at most one of these, for its first matching assignment. `value` points at the
// right side of that assignment inside the body and owns nothing.
struct EntryConversion {
  const Symbol* parameter = nullptr;
  std::size_t statement = 0;  // its index among the body's statements
  const Node* value = nullptr;
};

// Whether the function names `arguments`, through which it may write its parameters.
class ArgumentsFinder final : public parser::VisitorVisitChildrenByDefault {
 public:
  ArgumentsFinder() { skipTypeNodes = true; }
  using VisitorVisitChildrenByDefault::visit;
  // Matches by spelling alone, so a local variable of that name also makes the caller leave the
  // function as it is.
  void visit(parser::Identifier& node) override { found = found || node.name == "arguments"; }
  bool found = false;
};

// Replaces each conversion alike to an active entry conversion by the parameter's name.
class RepeatedConversions final : public parser::VisitorVisitChildrenByDefault {
 public:
  RepeatedConversions() {
    // Replacing an expression means overwriting the pointer that owns it, which this tracking
    // makes available in expressionSlots.
    trackExpressionSlots = true;
    skipTypeNodes = true;
  }
  using VisitorVisitChildrenByDefault::visit;

  // The larger expression is tried before its parts. With `p = p | 0` active, `(p | 0) + 1` does
  // not match as a whole, so its children are visited and it becomes `p + 1`. After a replacement
  // `node` no longer exists, so its children must not be visited.
  void visit(parser::BinaryExpression& node) override {
    if (!replace(node)) visitChildren(node);
  }
  void visit(parser::UnaryExpression& node) override {
    if (!replace(node)) visitChildren(node);
  }
  // A nested declaration is hoisted: code before the entry conversion may call it.
  void visit(parser::FunctionDeclaration&) override {}

  // By parameter: the entry conversions whose statement has run.
  std::unordered_map<const Symbol*, const EntryConversion*> active;

 private:
  bool replace(parser::Expression& node) {
    // The innermost tracked slot must own this very node, because that slot is overwritten below;
    // otherwise the expression is left alone.
    if (expressionSlots.empty() || expressionSlots.back()->get() != &node) return false;
    const Symbol* read = symbolOf(convertedOperand(&node));
    auto entry = read != nullptr ? active.find(read) : active.end();
    if (entry == active.end() || !sameConversion(entry->second->value, &node)) return false;
    std::unique_ptr<parser::Expression>& slot = *expressionSlots.back();
    // The parent is read and the operand moved out before the slot is assigned, since that
    // assignment destroys `node` and what is left of the conversion.
    Node* parent = node.parent;
    std::unique_ptr<parser::Expression> operand = takeOperand(node);
    operand->parent = parent;
    slot = std::move(operand);
    return true;
  }

  // Needs a node that already matched an entry value: its chain of left sides and arguments then
  // ends in an identifier. With any other shape `below` would stay null and still be dereferenced.
  static std::unique_ptr<parser::Expression> takeOperand(parser::Expression& node) {
    parser::Expression* current = &node;
    for (;;) {
      std::unique_ptr<parser::Expression>* below = nullptr;
      if (auto* binary = parser::nodeAs<parser::BinaryExpression>(current)) below = &binary->left;
      if (auto* unary = parser::nodeAs<parser::UnaryExpression>(current)) below = &unary->argument;
      if ((*below)->nodeKind() == NodeKind::Identifier) return std::move(*below);
      current = below->get();
    }
  }
};

}  // namespace

void dropRepeatedConversions(const std::vector<std::unique_ptr<parser::Parameter>>& parameters,
                             parser::BlockStatement& body) {
  // Made once a statement looks like an entry conversion: most functions hold none.
  std::unordered_set<const Symbol*> parameterSymbols;
  std::vector<EntryConversion> entries;
  std::unordered_set<const Symbol*> converted;
  // Only direct statements of the body are candidates: an assignment inside an `if` or a loop may
  // not run, so later statements could not rely on it.
  for (std::size_t i = 0; i < body.body.size(); ++i) {
    auto* statement = parser::nodeAs<parser::ExpressionStatement>(body.body[i].get());
    auto* assignment = statement ? parser::nodeAs<parser::AssignmentExpression>(statement->expression.get()) : nullptr;
    if (!assignment || assignment->op != parser::AssignmentExpression::Assign) continue;
    const Symbol* target = symbolOf(assignment->left.get());
    const Node* value = assignment->right.get();
    if (target == nullptr || !(isKind(value, NodeKind::BinaryExpression) || isKind(value, NodeKind::UnaryExpression)) ||
        !isConversionOf(value, target)) {
      continue;
    }
    if (parameterSymbols.empty()) {
      for (const auto& parameter : parameters) {
        if (parameter) parameterSymbols.insert(getParameterSymbol(parameter.get()).get());
      }
    }
    // The parameter test comes first, so `converted` holds parameters only. A second `p = p | 0`
    // makes no entry of its own and is left to the check for other writes below.
    if (parameterSymbols.count(target) != 0 && converted.insert(target).second) entries.push_back({target, i, value});
  }
  if (entries.empty()) return;

  ArgumentsFinder arguments;
  arguments.visit(body);
  if (arguments.found) return;
  // The parameters written by any statement but their entry conversion keep their conversions.
  std::unordered_map<std::size_t, const EntryConversion*> entryAt;
  // These are addresses of elements of `entries`, so nothing may be appended to that vector from
  // here on.
  for (const auto& entry : entries) entryAt.emplace(entry.statement, &entry);
  std::unordered_set<const Symbol*> writtenAgain;
  for (std::size_t i = 0; i < body.body.size(); ++i) {
    if (!body.body[i]) continue;
    const auto entry = entryAt.find(i);
    for (const Symbol* written : parametersWrittenIn(*body.body[i])) {
      // An entry statement is excused only for the parameter it converts; a write to another
      // parameter still counts.
      if (entry == entryAt.end() || entry->second->parameter != written) writtenAgain.insert(written);
    }
  }

  RepeatedConversions repeated;
  for (std::size_t i = 0; i < body.body.size(); ++i) {
    // The statement is walked before its own entry becomes active. In the opposite order the right
    // side of `p = p | 0` would match itself and the statement would turn into `p = p`, losing the
    // conversion.
    if (!repeated.active.empty()) repeated.visitChildStatement(body.body[i]);
    const auto entry = entryAt.find(i);
    if (entry != entryAt.end() && writtenAgain.count(entry->second->parameter) == 0) {
      repeated.active.emplace(entry->second->parameter, entry->second);
    }
  }
}

}  // namespace kelv::frontend
