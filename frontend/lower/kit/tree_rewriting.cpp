/*
 * Tracks the init functions made for constructors and rewrites function bodies so that they work
 * on an explicit self symbol. An init function must be recorded first; the record then answers
 * whether a function begins by calling one, and where further statements go at its head. The
 * symbol replacer walks a tree separately, exchanging mapped symbols, this, super and return
 * values. A stack of enclosing functions and a few lookups on modifier kinds and polyfills serve
 * other tree walks.
 */
#include "frontend/lower/kit/tree_rewriting.h"

#include <algorithm>
#include <bitset>
#include <stdexcept>

#include "frontend/link/native_polyfills.h"
#include "frontend/lower/kit/transformation_helper.h"
#include "frontend/lower/kit/typed_node_creator.h"
#include "frontend/type/creation/type_creator.h"
#include "parser/ast/annotations.h"
#include "parser/ast/global_annotations.h"
#include "parser/ast/queries.h"
#include "parser/ast/visitor.h"
#include "symbol_table/symbol.h"

namespace kelv::frontend {

// Files the function under its class, which may collect several, and starts its insertion offset
// at the constructor's head count. With a count of 2, the first statement inserted later lands at
// index 2, behind the head.
void recordInitFunction(ConstructorStatementRecord& record, parser::ConstructorDeclaration& constructor,
                        parser::FunctionDeclaration& initFunction) {
  const auto* owner = global_annotation::findOwnerClass(constructor);
  const parser::Node* classDeclaration = owner ? declarationOf(*owner) : nullptr;
  record.initFunctionsByClass[classDeclaration].push_back(&initFunction);
  record.headOffsets[&initFunction] = record.helper->constructorHeadCount(constructor);
}

// Takes the class from the type of the first parameter, then checks that the first statement is a
// call to an init function recorded for that class. A missing parameter, body or first statement
// gives false.
bool startsWithInitFunctionCall(const ConstructorStatementRecord& record, const parser::Node& function) {
  const auto* declaration = parser::nodeAs<parser::FunctionDeclaration>(&function);
  if (!declaration) return false;
  const parser::Node* classDeclaration = nullptr;
  if (!declaration->params.empty()) {
    const KelvType& type = global_annotation::getTypeOrNone(*declaration->params.front());
    // The type annotated on the parameter wins; only when there is none is it derived from the
    // declaration.
    const KelvType parameterType =
        type.isNone() ? TypeCreator::typeOfParameter(*declaration->params.front(), false) : type;
    if (parameterType.getTag() == KelvType::Struct) {
      parser::Node* node = declarationOf(parameterType.getSymbol());
      if (node && node->nodeKind() == parser::NodeKind::ClassDeclaration) classDeclaration = node;
    }
  }
  if (!classDeclaration || !declaration->body || declaration->body->body.empty()) return false;
  const parser::Node& first = *declaration->body->body.front();
  const auto* statement = parser::nodeAs<parser::ExpressionStatement>(&first);
  if (!statement) return false;
  const auto* call = parser::nodeAs<parser::CallExpression>(statement->expression);
  if (!call) return false;
  const auto& callee = call->callee;
  const parser::Node* target = callee ? declarationOf(global_annotation::getSymbol(*callee)) : nullptr;
  if (!target || target->nodeKind() != parser::NodeKind::FunctionDeclaration) return false;
  const auto& functions = initFunctionsOf(record, *classDeclaration);
  // Compared by node address, so only the very declaration that was recorded counts, not one with
  // the same name.
  return std::find(functions.begin(), functions.end(), target) != functions.end();
}

// Inserts at the function's current offset and moves the offset past the new statements, so
// successive calls keep their order: from offset 1, two statements go to 1 and 2 and the next call
// starts at 3. The function must have a body.
void insertAtInitFunctionHead(ConstructorStatementRecord& record,
                              std::vector<std::unique_ptr<parser::Statement>>& statements,
                              parser::FunctionDeclaration& initFunction) {
  std::size_t& offset = record.headOffsets[&initFunction];
  // Counted beforehand, since the insertion receives the list by reference and may empty it.
  const std::size_t count = statements.size();
  insertStatementsWithParent(record.helper->nodeCreator().nodeCreator(), *initFunction.body, initFunction.body->body,
                             offset, statements);
  offset += count;
}

namespace simple_symbol_replacer {
namespace {

class SymbolReplacer : public parser::VisitorVisitChildrenByDefault {
 public:
  SymbolReplacer(const SymbolMap& symbols, std::shared_ptr<symbol_table::Symbol> self, TypedNodeCreator& nodes)
      : symbols_(&symbols), self_(std::move(self)), nodes_(&nodes) {
    // replace needs the owning slot of the visited expression to swap it out. Statements are
    // edited in place and never replaced, so their slots are not tracked.
    trackExpressionSlots = true;
    trackStatementSlots = false;
  }

  using VisitorVisitChildrenByDefault::visit;

  void visit(parser::Identifier& node) override {
    // Only uses are exchanged; an identifier that is not a reference keeps its symbol.
    if (!node.isReference) return;
    const auto* symbol = global_annotation::getSymbol(node).get();
    const auto found = symbol ? symbols_->find(symbol) : symbols_->end();
    if (found == symbols_->end()) return;
    replace(node, nodes_->createSymbolIdentifier(found->second, node.scope));
  }

  void visit(parser::ThisExpression& node) override { replaceBySelf(node); }
  void visit(parser::SuperExpression& node) override { replaceBySelf(node); }

  void visit(parser::FunctionExpression& node) override {
    // Saved and restored, not just cleared, so that leaving an inner function expression does not
    // end the outer one.
    const bool outer = insideFunctionExpression_;
    insideFunctionExpression_ = true;
    visitChildren(node);
    insideFunctionExpression_ = outer;
  }

  // Makes the function return self: "return;" becomes "return self;" and "return x;" becomes
  // "return (x, self);", where x is still evaluated but its value dropped. Returns inside nested
  // function expressions belong to those and stay as they are, though symbols in them are
  // replaced.
  void visit(parser::ReturnStatement& node) override {
    // The children go first, so the old argument has its symbols replaced before it is moved into
    // the sequence.
    visitChildren(node);
    if (insideFunctionExpression_) return;
    auto self = nodes_->createSymbolIdentifier(self_, node.scope);
    if (!node.argument) {
      setChildWithParent(nodes_->nodeCreator(), node, node.argument, std::move(self));
      return;
    }
    std::vector<std::unique_ptr<parser::Expression>> both;
    both.push_back(std::move(node.argument));
    both.push_back(std::move(self));
    setChildWithParent(nodes_->nodeCreator(), node, node.argument, nodes_->createSequenceExpression(std::move(both)));
  }

 private:
  void replaceBySelf(parser::Expression& node) {
    // The callee of a this(...) or super(...) delegation names the constructor.
    const parser::Node* declaration = declarationOf(global_annotation::getSymbol(node));
    if (declaration && declaration->nodeKind() == parser::NodeKind::ConstructorDeclaration) return;
    auto self = nodes_->createSymbolIdentifier(self_, node.scope);
    // super.m() stays the base class's method when read through self.
    if (node.nodeKind() == parser::NodeKind::SuperExpression) annotation::markSuperAlias(*self);
    replace(node, std::move(self));
  }

  void replace(parser::Expression& node, std::unique_ptr<parser::Expression> replacement) {
    // The innermost slot must hold exactly this node; otherwise nothing is replaced, which also
    // covers a root expression visited without a slot.
    if (expressionSlots.empty() || expressionSlots.back()->get() != &node) return;
    // The parent is copied before the slot is overwritten, which destroys node. Callers must not
    // touch the node after replace.
    replacement->parent = node.parent;
    *expressionSlots.back() = std::move(replacement);
  }

  const SymbolMap* symbols_;
  std::shared_ptr<symbol_table::Symbol> self_;
  TypedNodeCreator* nodes_;
  bool insideFunctionExpression_ = false;
};

}  // namespace

void replaceSymbols(parser::Node& node, const SymbolMap& symbols, const std::shared_ptr<symbol_table::Symbol>& self,
                    TransformationHelper& helper) {
  SymbolReplacer replacer(symbols, self, helper.nodeCreator());
  node.accept(replacer);
}

}  // namespace simple_symbol_replacer

// A class without init functions yields a shared empty list, so the returned reference is always
// valid and the lookup adds no entry to the record.
const std::vector<parser::FunctionDeclaration*>& initFunctionsOf(const ConstructorStatementRecord& record,
                                                                 const parser::Node& classDeclaration) {
  static const std::vector<parser::FunctionDeclaration*> none;
  const auto found = record.initFunctionsByClass.find(&classDeclaration);
  return found == record.initFunctionsByClass.end() ? none : found->second;
}

EnclosingFunctionStack::EnclosingFunctionStack(parser::Node* root) {
  stack_.push_back(root);
  if (root && isMethod(*root)) currentMethod_ = root;
}

// The returned guard remembers whether this push set the current method. A function expression
// inside a method does not, so the method stays current both during and after it.
EnclosingFunctionStack::Pop EnclosingFunctionStack::pushScoped(parser::Node* node) {
  stack_.push_back(node);
  const bool method = node && isMethod(*node);
  if (method) currentMethod_ = node;
  return Pop(this, method);
}

void EnclosingFunctionStack::pop(bool method) {
  stack_.pop_back();
  // Not back to an outer method: methods do not nest in the trees lowering walks.
  if (method) currentMethod_ = nullptr;
}

// A function declaration counts only if it has an owner class; free functions and function
// expressions are never methods.
bool EnclosingFunctionStack::isMethod(const parser::Node& node) {
  if (node.nodeKind() == parser::NodeKind::ConstructorDeclaration) return true;
  return node.nodeKind() == parser::NodeKind::FunctionDeclaration && global_annotation::hasOwnerClass(node);
}

const std::vector<std::uint32_t>& modifierIdentifiers() {
  static const std::vector<std::uint32_t> ids = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
  return ids;
}

// Lists the known identifiers that are not in kinds, in ascending order: {0, 2, 10} gives 1 and 3
// to 9. Duplicates make no difference, and values from 11 to 63 are accepted without effect.
std::vector<std::uint32_t> complementOfKinds(const std::vector<std::uint32_t>& kinds) {
  std::bitset<64> given;
  for (const std::uint32_t kind : kinds) given.set(kind);  // throws std::out_of_range from 64 on
  std::vector<std::uint32_t> rest;
  for (const std::uint32_t id : modifierIdentifiers()) {
    if (!given.test(id)) rest.push_back(id);
  }
  return rest;
}

bool isPolyfilledNativeMethod(const std::string& nativeFqn) { return hasPolyfill(nativeFqn); }

}  // namespace kelv::frontend
