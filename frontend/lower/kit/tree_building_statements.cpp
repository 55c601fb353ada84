// Statements, bodies, property calls and index loops of the tree-building conveniences.
#include "frontend/lower/kit/transformation_helper.h"
#include "frontend/lower/kit/tree_building.h"
#include "frontend/lower/kit/tree_rewriting.h"
#include "frontend/lower/kit/typed_node_creator.h"
#include "frontend/type/creation/type_creator.h"
#include "parser/ast/global_annotations.h"
#include "parser/ast/queries.h"
#include "parser/ast/transformation_annotations.h"
#include "symbol_table/symbol.h"

namespace kelv::frontend {

namespace {

// The accessor a property symbol stands for when read (first) or written (second).
std::shared_ptr<symbol_table::Symbol> accessorOf(const std::shared_ptr<symbol_table::Symbol>& symbol, bool setter) {
  // Only a getter and setter pair is resolved; every other symbol, null included, comes back
  // unchanged.
  if (symbol && symbol->kind == symbol_table::GetterAndSetterKind) {
    auto* pair = static_cast<symbol_table::GetterAndSetter*>(symbol.get());
    return setter ? pair->setter : pair->getter;
  }
  return symbol;
}

}  // namespace

// Moves the expression into a new variable and leaves a reference to that variable in the slot:
// for g(f()) with the slot on f(), the call becomes g(t) and the returned statement declares t =
// f(). The caller must insert that statement ahead of the use.
std::unique_ptr<parser::VariableStatement> TreeBuilding::storeInTemp(ExpressionPtr& slot, const KelvType& type) {
  // A none type means that the variable takes the type annotated on the expression, which has to
  // be read before the expression is moved away.
  const KelvType variableType = type.isNone() ? global_annotation::getTypeOrNone(*slot) : type;
  parser::Node* parent = slot->parent;
  const ScopeRef scope = slot->scope;
  TempVariable temp = self().nodeCreator().createTempVariable(std::move(slot), variableType, scope);
  slot = std::move(temp.identifier);
  slot->parent = parent;
  return std::move(temp.statement);
}

// Returns the block in the slot, or wraps the single statement there in a new one: the body of
// "while (c) f();" becomes "{ f(); }". The slot must hold a statement. The reference stays valid
// while the block remains in the tree.
parser::BlockStatement& TreeBuilding::ensureBlock(StatementPtr& slot) {
  if (auto* block = parser::nodeAs<parser::BlockStatement>(slot)) return *block;
  // Parent and scope come from the old statement, so they are saved before it moves into the
  // block; the new block then takes its place under the same parent.
  parser::Node* parent = slot->parent;
  const ScopeRef scope = slot->scope;
  auto block = self().nodeCreator().createBlockStatement(makeStatementList(std::move(slot)), scope);
  block->parent = parent;
  parser::BlockStatement& result = *block;
  slot = std::move(block);
  return result;
}

// Inserts at position 0, so of two successive calls the later one's statements run first.
// rewriteForCondition builds its order of update before test on this.
parser::BlockStatement& TreeBuilding::prependToBlock(StatementPtr& slot, StatementList statements) {
  parser::BlockStatement& block = ensureBlock(slot);
  insertStatementsWithParent(self().nodeCreator().nodeCreator(), block, block.body, 0, statements);
  return block;
}

// Builds an early return of the text for a missing value, guarded by an equality test on the
// symbol. The symbol's type decides whether the text is known now or must be worked out at run
// time.
std::unique_ptr<parser::IfStatement> TreeBuilding::createNullTextReturn(const SymbolPtr& symbol,
                                                                        const ScopeRef& scope) {
  TypedNodeCreator& nodes = self().nodeCreator();
  const KelvType type = TypeCreator::typeOfSymbolPtr(symbol);
  ExpressionPtr text;
  const bool optional = type.getTag() == KelvType::Optional;
  // Here the type does not tell null from undefined, so the text comes from string concatenation
  // at run time, which yields "null" or "undefined" to match the value. The cast only makes the
  // operand fit the string type.
  if (type.isExternal() || (optional && type.getOptionalKind() == 2)) {
    text = nodes.createBinaryExpression(
        parser::BinaryExpression::Add,
        createUnsafeCast(nodes.createSymbolIdentifier(symbol, scope), KelvType::stringType()),
        nodes.createEmptyStringLiteral(scope), KelvType::stringType());
  } else if (optional && type.getOptionalKind() == 0) {
    text = nodes.createStringLiteral("null", scope);
  } else if (optional && type.getOptionalKind() == 1) {
    text = nodes.createStringLiteral("undefined", scope);
  }
  auto test = createEqualityTest(false, nodes.createSymbolIdentifier(symbol, scope));
  auto result = nodes.createReturnStatement(std::move(text), scope, KelvType::stringType());
  return nodes.createIfStatement(std::move(test), std::move(result));
}

// Replaces an immediately called function expression by its result: for a body "a(); return b;"
// the statement a() is appended to statements and the slot becomes b. The slot must hold a call
// whose callee is directly a function expression, as both casts are unchecked.
void TreeBuilding::inlineFunctionBody(ExpressionPtr& callSlot, StatementList& statements) {
  auto& call = static_cast<parser::CallExpression&>(*callSlot);
  auto& function = static_cast<parser::FunctionExpression&>(*call.callee);
  if (!function.body || function.body->body.empty()) return;
  auto& body = function.body->body;
  // Without a return as the last statement nothing is changed, as with an empty or absent body.
  if (body.back()->nodeKind() != parser::NodeKind::ReturnStatement) return;
  auto& ret = static_cast<parser::ReturnStatement&>(*body.back());
  ExpressionPtr value = std::move(ret.argument);
  // A bare return yields undefined, so the slot still receives an expression.
  if (!value) value = self().nodeCreator().createUndefinedLiteral(ret.scope);
  // Stops before the last statement, the return, whose value has already been taken. With three
  // statements, indexes 0 and 1 are moved.
  for (std::size_t i = 0; i + 1 < body.size(); ++i) statements.push_back(std::move(body[i]));
  parser::Node* parent = callSlot->parent;
  // This destroys the call together with the function and its body, so the statements, the value
  // and the parent all have to be taken out before it.
  callSlot = std::move(value);
  callSlot->parent = parent;
}

// The declarator is made for the declaration's existing symbol instead of a new one, so references
// to that symbol need no rewriting.
std::unique_ptr<parser::VariableStatement> TreeBuilding::redeclareAsVariable(parser::Node& declaration,
                                                                             ExpressionPtr initializer,
                                                                             const ScopeRef& scope) {
  TypedNodeCreator& nodes = self().nodeCreator();
  auto* symboled = dynamic_cast<parser::Symboled*>(&declaration);
  SymbolPtr symbol = symboled ? symboled->getSymbol() : nullptr;
  const KelvType type = TypeCreator::typeOfSymbolPtr(symbol);
  std::vector<std::unique_ptr<parser::VariableDeclarator>> declarators;
  declarators.push_back(nodes.createVariableDeclaratorForSymbol(symbol, type, std::move(initializer), scope));
  return nodes.createVariableStatementFromDeclaration(nodes.createVariableDeclaration(std::move(declarators), type));
}

// Turns the read x.p into x.p(), with the old expression as callee. The call takes the type of the
// read, while the callee is retyped to the getter's callable type.
void TreeBuilding::convertToGetterCall(ExpressionPtr& slot) {
  TypedNodeCreator& nodes = self().nodeCreator();
  parser::Node* parent = slot->parent;
  // An expression with a recorded replacement value becomes a plain reference to that symbol, and
  // no call is made.
  if (auto replacement = transformation_annotation::getExpressionValue(*slot)) {
    const ScopeRef scope = slot->scope;
    slot = nodes.createSymbolIdentifier(*replacement, scope);
  } else {
    // The result type and the getter are read from the expression first, because moving it empties
    // the slot and the callee's type is then overwritten.
    const KelvType type = global_annotation::getTypeOrNone(*slot);
    SymbolPtr getter = accessorOf(global_annotation::getSymbol(*slot), false);
    const KelvType getterType = TypeCreator::typeOfSymbolPtr(getter);
    auto call = nodes.createCallExpression(std::move(slot), {}, type);
    global_annotation::setType(*call->callee, getterType);
    slot = std::move(call);
  }
  slot->parent = parent;
}

// For a node whose symbol is still the getter and setter pair: the symbol is narrowed to the
// getter first, so the callee names the accessor that is called.
void TreeBuilding::convertPropertyReadToGetterCall(ExpressionPtr& slot) {
  SymbolPtr symbol = global_annotation::getSymbol(*slot);
  if (symbol && symbol->kind == symbol_table::GetterAndSetterKind) {
    global_annotation::setSymbol(*slot, accessorOf(symbol, false));
  }
  convertToGetterCall(slot);
}

// Turns x.p = v into x.p(v): the left side becomes the callee, typed as the setter, and the right
// side its only argument. The call keeps the type of the assignment. The slot must hold an
// assignment expression.
void TreeBuilding::convertToSetterCall(ExpressionPtr& assignmentSlot) {
  TypedNodeCreator& nodes = self().nodeCreator();
  auto& assignment = static_cast<parser::AssignmentExpression&>(*assignmentSlot);
  parser::Node* parent = assignment.parent;
  const KelvType type = global_annotation::getTypeOrNone(assignment);
  ExpressionPtr target = std::move(assignment.left);
  ExpressionPtr value = std::move(assignment.right);
  SymbolPtr setter = accessorOf(global_annotation::getSymbol(*target), true);
  auto call = nodes.createCallExpression(std::move(target), makeExpressionList(std::move(value)), type);
  global_annotation::setType(*call->callee, TypeCreator::typeOfSymbolPtr(setter));
  // Destroys the emptied assignment node, so the reference to it must not be used afterwards;
  // parent and type were copied out for that reason.
  assignmentSlot = std::move(call);
  assignmentSlot->parent = parent;
}

// Builds "for (i = 0, n = array.length; i < n; i++) { e = array[i]; }". The length is read once,
// before the first test, so elements appended during the loop are not visited. For length 3 the
// body sees indexes 0, 1 and 2; for length 0 it never runs.
IndexLoop TreeBuilding::createIndexLoop(const SymbolPtr& array, const ScopeRef& scope) {
  TypedNodeCreator& nodes = self().nodeCreator();
  const KelvType& intType = KelvType::intType();
  auto index = nodes.createVariableDeclarator(nodes.createNumericLiteral(0, scope, intType), intType, scope);
  SymbolPtr indexSymbol = index->getSymbol();
  auto length = nodes.createMemberAccess(nodes.createSymbolIdentifier(array, scope), "length", intType);
  auto count = nodes.createVariableDeclarator(std::move(length), intType, scope);
  SymbolPtr countSymbol = count->getSymbol();
  std::vector<std::unique_ptr<parser::VariableDeclarator>> declarators;
  declarators.push_back(std::move(index));
  declarators.push_back(std::move(count));
  auto init = nodes.createVariableDeclaration(std::move(declarators), intType);
  auto test =
      nodes.createBinaryExpression(parser::BinaryExpression::Less, nodes.createSymbolIdentifier(indexSymbol, scope),
                                   nodes.createSymbolIdentifier(countSymbol, scope), KelvType::boolType());
  auto update = nodes.createUpdateExpression(parser::UpdateExpression::Increment,
                                             nodes.createSymbolIdentifier(indexSymbol, scope), true);
  auto element =
      nodes.createMemberExpression(nodes.createSymbolIdentifier(array, scope),
                                   nodes.createSymbolIdentifier(indexSymbol, scope), KelvType::externalType());
  CreatedVariable elementVariable = nodes.createVariableStatement(std::move(element), KelvType::externalType(), scope);
  auto body = nodes.createBlockStatement(makeStatementList(std::move(elementVariable.statement)), scope);
  IndexLoop result;
  // A non-owning pointer, taken before the block is moved into the loop; it is valid as long as
  // the loop keeps this body. Statements that use the element have to go after the declaration
  // already in it.
  result.body = body.get();
  result.element = elementVariable.symbol;
  result.loop = nodes.createForStatement(std::move(init), std::move(test), std::move(update), std::move(body));
  return result;
}

}  // namespace kelv::frontend
