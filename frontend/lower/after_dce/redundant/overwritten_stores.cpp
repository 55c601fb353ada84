#include "frontend/lower/after_dce/redundant/overwritten_stores.h"

#include <algorithm>
#include <cstddef>
#include <set>
#include <utility>

#include "frontend/lower/kit/split_queries.h"
#include "frontend/type/kelv_type.h"
#include "parser/ast/global_annotations.h"
#include "parser/ast/modifiers_resolver.h"
#include "parser/ast/queries.h"
#include "parser/ast/visitor.h"
#include "symbol_table/symbol.h"

namespace kelv::frontend {

namespace {

namespace ga = global_annotation;
using parser::Node;
using parser::NodeKind;
using Symbol = symbol_table::Symbol;

// Whether `this` (or `super`) appears under the node.
class ThisFinder final : public parser::VisitorVisitChildrenByDefault {
 public:
  ThisFinder() { skipTypeNodes = true; }
  using VisitorVisitChildrenByDefault::visit;
  void visit(parser::ThisExpression&) override { found = true; }
  void visit(parser::SuperExpression&) override { found = true; }
  bool found = false;
};

// A value whose evaluation runs no code, throws nothing and reads nothing of `this`. An array
// literal of such values only makes a new array.
bool isQuietValue(Node* value, const ModifiersResolver& modifiers) {
  if (value == nullptr) return true;
  if (auto* array = parser::nodeAs<parser::ArrayExpression>(stripGroupExpressions(value))) {
    return std::all_of(array->elements.begin(), array->elements.end(),
                       [&](auto& element) { return isQuietValue(element.get(), modifiers); });
  }
  if (!isInertValue(value, modifiers)) return false;
  ThisFinder finder;
  value->accept(finder);
  return !finder.found;
}

// One plain store of the opening run: the object (`this` as null, or a parameter) and field it
// gives a value, or for a store to a name, the name.
struct Store {
  bool toField = false;
  const Symbol* object = nullptr;
  const Symbol* target = nullptr;
};

class OpeningRun {
 public:
  OpeningRun(const std::vector<std::unique_ptr<parser::Parameter>>& parameters, const ModifiersResolver& modifiers)
      : parameters_(parameters), modifiers_(modifiers) {}

  // The statement as a store of the run, or false where the run ends.
  bool read(parser::Statement& statement, std::vector<Store>& stores) const {
    if (auto* variables = parser::nodeAs<parser::VariableStatement>(&statement)) {
      if (!variables->declaration) return false;
      for (auto& declarator : variables->declaration->declarations) {
        if (!declarator || !isQuietValue(declarator->init.get(), modifiers_)) return false;
      }
      return true;
    }
    auto* expression = parser::nodeAs<parser::ExpressionStatement>(&statement);
    auto* assignment = expression ? parser::nodeAs<parser::AssignmentExpression>(expression->expression.get()) : nullptr;
    if (!assignment || assignment->op != parser::AssignmentExpression::Assign || !assignment->right ||
        !isQuietValue(assignment->right.get(), modifiers_)) {
      return false;
    }
    Node* target = stripGroupExpressions(assignment->left.get());
    if (target != nullptr && target->nodeKind() == NodeKind::Identifier) {
      if (modifiers_.isPropertyNode(*target)) return false;
      stores.push_back({false, nullptr, ga::getSymbol(*target).get()});
      return true;
    }
    auto* member = parser::nodeAs<parser::MemberExpression>(target);
    if (!member || member->computed || member->optional || !member->object || modifiers_.isPropertyMember(*member)) {
      return false;
    }
    const Symbol* field = ga::getSymbol(*member).get();
    const Node* declaration = field ? declarationOf(field) : nullptr;
    if (declaration == nullptr || declaration->nodeKind() != NodeKind::VariableDeclarator) return false;
    Node* object = stripGroupExpressions(member->object.get());
    if (object->nodeKind() == NodeKind::ThisExpression) {
      stores.push_back({true, nullptr, field});
      return true;
    }
    const Symbol* name = object->nodeKind() == NodeKind::Identifier ? ga::getSymbol(*object).get() : nullptr;
    if (name == nullptr || !isParameter(name)) return false;
    if (ga::getTypeOrNone(*object).stripOptional().isExternalOrReturnsExternal()) return false;
    stores.push_back({true, name, field});
    return true;
  }

 private:
  // Asked only of a store through a name, which the functions taking the object make.
  bool isParameter(const Symbol* name) const {
    return std::any_of(parameters_.begin(), parameters_.end(),
                       [&](const auto& parameter) { return parameter && getParameterSymbol(parameter.get()).get() == name; });
  }

  const std::vector<std::unique_ptr<parser::Parameter>>& parameters_;
  const ModifiersResolver& modifiers_;
};

// A field of one object: the object (null for `this`) and the field.
using FieldKey = std::pair<const Symbol*, const Symbol*>;
FieldKey keyOf(const Store& store) { return {store.object, store.target}; }

// The fields in the order the run first stores them, leaving out the dropped stores.
std::vector<FieldKey> firstStores(const std::vector<Store>& stores, const std::vector<bool>& dropped) {
  std::vector<FieldKey> order;
  std::set<FieldKey> seen;
  for (std::size_t i = 0; i < stores.size(); ++i) {
    if (stores[i].toField && !dropped[i] && seen.insert(keyOf(stores[i])).second) order.push_back(keyOf(stores[i]));
  }
  return order;
}

// The order check below costs the run's length for each store it keeps back: a longer run is
// cut there, its later stores left as they are.
constexpr std::size_t kLongestRun = 256;

}  // namespace

void dropOverwrittenStores(std::vector<std::unique_ptr<parser::Statement>>& statements,
                           const std::vector<std::unique_ptr<parser::Parameter>>& parameters,
                           const ModifiersResolver& modifiers) {
  const OpeningRun run(parameters, modifiers);
  // The run's stores, each with the statement it stands in.
  std::vector<Store> stores;
  std::vector<std::size_t> statementOf;
  std::set<const Symbol*> objects;
  for (std::size_t index = 0; index < statements.size() && stores.size() < kLongestRun; ++index) {
    parser::Statement* statement = statements[index].get();
    if (statement == nullptr || isKind(statement, NodeKind::EmptyStatement) || isKind(statement, NodeKind::DocComment)) {
      continue;
    }
    std::vector<Store> own;
    if (!run.read(*statement, own)) break;
    // A new value for a parameter whose fields the run stored: later stores reach another object.
    const bool movesObject = std::any_of(own.begin(), own.end(), [&](const Store& store) {
      return !store.toField && store.target != nullptr && objects.count(store.target) != 0;
    });
    if (movesObject) break;
    for (const Store& store : own) {
      if (store.toField) objects.insert(store.object);
      stores.push_back(store);
      statementOf.push_back(index);
    }
  }

  // A store is overwritten when a later one gives the same field of the same object.
  std::vector<bool> dropped(stores.size(), false);
  bool any = false;
  std::set<FieldKey> later;
  for (std::size_t i = stores.size(); i-- > 0;) {
    if (!stores[i].toField) continue;
    if (!later.insert(keyOf(stores[i])).second) dropped[i] = any = true;
  }
  if (!any) return;
  // Keeping the earliest dropped store puts its field back first; repeat until the order holds.
  const std::vector<FieldKey> original = firstStores(stores, std::vector<bool>(stores.size(), false));
  while (firstStores(stores, dropped) != original) {
    auto first = std::find(dropped.begin(), dropped.end(), true);
    if (first == dropped.end()) return;
    *first = false;
  }
  std::vector<bool> removeStatement(statements.size(), false);
  for (std::size_t i = 0; i < stores.size(); ++i) {
    if (dropped[i]) removeStatement[statementOf[i]] = true;
  }
  std::size_t kept = 0;
  for (std::size_t i = 0; i < statements.size(); ++i) {
    if (!removeStatement[i]) statements[kept++] = std::move(statements[i]);
  }
  statements.resize(kept);
}

}  // namespace kelv::frontend
