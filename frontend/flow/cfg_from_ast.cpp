/*
 * Translates function bodies and expressions into blocks of use, declare and assign actions.
 * generate is the entry point; it opens the function scope and hands the statements to the visitor
 * methods, which append to the builder's current block. The order of the visitExpression calls is
 * therefore the order of the recorded actions. A visitor that branches splits the current block,
 * wires the edges, fills the side blocks and leaves the join block current, so its caller can
 * simply go on appending.
 */
#include "frontend/flow/cfg_from_ast.h"

#include "frontend/flow/flow_facts.h"
#include "parser/ast/global_annotations.h"
#include "parser/ast/queries.h"

// Expressions, function bodies and the entry point; statements are in cfg_from_ast_statements.cpp.
namespace kelv::frontend {

using parser::NodeKind;

// The enum values and the chooser are held by reference and must outlive the generator. The extra
// node handler is created in the body because it is given the generator and the builder, which has
// to be constructed by then.
CfgGraphFromAstGen::CfgGraphFromAstGen(const StdlibSymbols* stdlib, IEnumValues& enumValues, IActionChooser& chooser,
                                       std::uint64_t flags)
    : stdlib_(stdlib), enumValues_(enumValues), chooser_(chooser), flags_(flags), builder_(&chooser) {
  extraNodeHandler_ = chooser_.createExtraNodeHandler(*this, builder_);
}

void CfgGraphFromAstGen::generate(std::vector<std::unique_ptr<parser::Statement>>& statements,
                                  symbol_table::Symbol* function, const Initializer& initializer) {
  if (function) builder_.markFunctionEntry(function);
  const std::uint32_t id = builder_.pushFunctionScope();
  // Scope actions are switched off after the function scope is pushed and on again before it is
  // popped. The function's own scope thus keeps both its start and its end, and only the scopes
  // nested in between are silent.
  if (flags_ & OnlyFunctionScopes) builder_.setScopeActions(false);
  if (initializer) initializer(builder_);
  visitStatements(statements);
  if (function) builder_.addFunctionEndAction(function);
  if (flags_ & OnlyFunctionScopes) builder_.setScopeActions(true);
  builder_.popScope(id);
  // The split adds no edge into the new block, so whatever generate appends next has no path from
  // the end of this body.
  builder_.setCurrent(builder_.splitBlock().first);
}

void CfgGraphFromAstGen::recordUse(symbol_table::Symbol& symbol, parser::Node& node) {
  builder_.addUseAction(&symbol, &node);
  chooser_.onUse(symbol);
}

void CfgGraphFromAstGen::declareVariable(parser::VariableDeclarator& declarator) {
  // The initializer comes first because it is evaluated before the variable holds a value: `var x
  // = y` records use y, declare x, assign x. Without an initializer there is a declare and no
  // assign. An external declarator, or one without a symbol, contributes nothing but its
  // initializer.
  visitExpression(declarator.init.get());
  if (flow::isExternalDeclarator(declarator) || !declarator.symbol) return;
  builder_.addDeclareAction(declarator.symbol.get());
  if (declarator.init) builder_.addAssignAction(declarator.symbol.get(), nullptr);
}

// A side branch from the declaration point that never rejoins the enclosing code.
void CfgGraphFromAstGen::addFunctionBody(parser::BlockStatement* body, symbol_table::Symbol* function) {
  if (!body) return;
  // The enclosing code continues in next, reached straight from current, while the body hangs off
  // current by its own edge. No edge runs from the body to next, so assignments made in the body
  // do not count as done in the code after the declaration.
  const auto [next, current] = builder_.splitBlock();
  const std::uint64_t entry = function ? builder_.newFunctionBlock(function) : builder_.newCurrentBlock();
  builder_.addEdge(current, entry);
  builder_.addEdge(current, next);
  const std::uint32_t id = builder_.pushFunctionScope();
  visit(*body);
  if (function) builder_.addFunctionEndAction(function);
  builder_.popScope(id);
  builder_.setCurrent(next);
}

void CfgGraphFromAstGen::visitExpression(parser::Node* expression) {
  if (expression) expression->accept(*this);
}

// Null means that a write to the node is not tracked. That covers a node without a symbol, a
// computed access such as `a[i]`, and a member the chooser declines.
symbol_table::Symbol* CfgGraphFromAstGen::trackedTarget(parser::Node& node) {
  const auto& symbol = global_annotation::getSymbol(node);
  if (!symbol) return nullptr;
  if (node.kind == NodeKind::Identifier) return symbol.get();
  if (auto* member = parser::nodeAs<parser::MemberExpression>(&node)) {
    if (!member->computed && chooser_.isTrackedMember(*member)) return symbol.get();
  }
  return nullptr;
}

void CfgGraphFromAstGen::visit(parser::Identifier& node) {
  if (const auto& symbol = global_annotation::getSymbol(node)) recordUse(*symbol, node);
}

void CfgGraphFromAstGen::visit(parser::MemberExpression& node) {
  const auto& symbol = global_annotation::getSymbol(node);
  // With no single symbol to record, both parts are visited as ordinary expressions, so `a[i]`
  // records use a, then use i. In the classified cases below the property is not visited, since
  // the member's own symbol stands for it.
  if (node.computed || !symbol) {
    visitExpression(node.object.get());
    visitExpression(node.property.get());
    return;
  }
  switch (chooser_.classifyMemberUse(node)) {
    case IActionChooser::ObjectOnly:
      visitExpression(node.object.get());
      break;
    case IActionChooser::UseOnly:
      recordUse(*symbol, node);
      break;
    case IActionChooser::UseThenObject:
      recordUse(*symbol, node);
      visitExpression(node.object.get());
      break;
    default:
      break;
  }
}

void CfgGraphFromAstGen::visit(parser::CallExpression& node) {
  // Arguments go before the callee, so `f(a)` records use a, then use f.
  for (auto& argument : node.arguments) visitExpression(argument.get());
  visitExpression(node.callee.get());
}

void CfgGraphFromAstGen::visit(parser::NewExpression& node) {
  for (auto& argument : node.arguments) visitExpression(argument.get());
  visitExpression(node.callee.get());
}

void CfgGraphFromAstGen::visit(parser::AssignmentExpression& node) {
  // The right side is recorded before the write. A compound operator also reads its target, so `x
  // += y` gives use y, use x, assign x, while `x = y` gives use y, assign x. An untracked target
  // is visited like any expression, so the names in it count as uses.
  visitExpression(node.right.get());
  if (!node.left) return;
  if (symbol_table::Symbol* target = trackedTarget(*node.left)) {
    if (node.op != parser::AssignmentExpression::Assign) visitExpression(node.left.get());
    builder_.addAssignAction(target, node.left.get());
  } else {
    visitExpression(node.left.get());
  }
}

void CfgGraphFromAstGen::visit(parser::UpdateExpression& node) {
  // The old value is read before the new one is written: `i++` and `++i` both give use i, then
  // assign i.
  visitExpression(node.argument.get());
  if (!node.argument) return;
  if (symbol_table::Symbol* target = trackedTarget(*node.argument))
    builder_.addAssignAction(target, node.argument.get());
}

CfgGraphFromAstGen::Branch CfgGraphFromAstGen::optionalPath() {
  const auto [next, current] = builder_.splitBlock();
  const std::uint64_t side = builder_.newBlock();
  builder_.addEdge(current, side);
  builder_.addEdge(side, next);
  builder_.addEdge(current, next);
  return {next, side, side};
}

CfgGraphFromAstGen::Branch CfgGraphFromAstGen::eitherPath() {
  const auto [next, current] = builder_.splitBlock();
  const std::uint64_t first = builder_.newBlock();
  const std::uint64_t second = builder_.newBlock();
  builder_.addEdge(current, first);
  builder_.addEdge(current, second);
  builder_.addEdge(first, next);
  builder_.addEdge(second, next);
  return {next, first, second};
}

// The right operand lies on a path that the edge from before the expression skips.
void CfgGraphFromAstGen::visit(parser::LogicalExpression& node) {
  // The branch can be wired before the left operand is visited because current is still the block
  // before the split, and a later split passes its successors on. For `a && b`, current holds use
  // a and leads to both the side block, with use b, and next. In `a && b && c`, visiting the left
  // part splits current again, and the two outer edges move to the join block of the inner
  // expression.
  const Branch branch = optionalPath();
  visitExpression(node.left.get());
  builder_.setCurrent(branch.first);
  visitExpression(node.right.get());
  builder_.setCurrent(branch.next);
}

void CfgGraphFromAstGen::visit(parser::ConditionalExpression& node) {
  // As in the logical expression, the test is visited after the wiring and still lands before the
  // fork, since the edges to both sides follow the last block of the test.
  const Branch branch = eitherPath();
  visitExpression(node.test.get());
  builder_.setCurrent(branch.first);
  visitExpression(node.consequent.get());
  builder_.setCurrent(branch.second);
  visitExpression(node.alternate.get());
  builder_.setCurrent(branch.next);
}

void CfgGraphFromAstGen::visit(parser::FunctionExpression& node) {
  addFunctionBody(node.body.get(), node.symbol.get());
}
void CfgGraphFromAstGen::visit(parser::ThisExpression& node) { extraNodeHandler_->handle(node); }
void CfgGraphFromAstGen::visit(parser::SuperExpression& node) { extraNodeHandler_->handle(node); }
void CfgGraphFromAstGen::visit(parser::CastExpression& node) { visitExpression(node.expression.get()); }

void CfgGraphFromAstGen::visit(parser::BinaryExpression& node) {
  visitExpression(node.left.get());
  visitExpression(node.right.get());
}

void CfgGraphFromAstGen::visit(parser::UnaryExpression& node) { visitExpression(node.argument.get()); }
void CfgGraphFromAstGen::visit(parser::GroupExpression& node) { visitExpression(node.expression.get()); }
void CfgGraphFromAstGen::visit(parser::ExpressionModifier& node) { visitExpression(node.modified.get()); }

void CfgGraphFromAstGen::visit(parser::SequenceExpression& node) {
  for (auto& expression : node.expressions) visitExpression(expression.get());
}

void CfgGraphFromAstGen::visit(parser::ArrayExpression& node) {
  for (auto& element : node.elements) visitExpression(element.get());
}

void CfgGraphFromAstGen::visit(parser::ObjectExpression& node) {
  for (auto& property : node.properties) {
    if (property) visit(*property);
  }
}

void CfgGraphFromAstGen::visit(parser::Property& node) {
  // The key goes through the same visitors as the value, so a key identifier that carries a symbol
  // is recorded as a use.
  visitExpression(node.key.get());
  visitExpression(node.value.get());
}

// Kinds that produce nothing and are not descended into.
#define KELV_CFG_NOTHING(Name) \
  void CfgGraphFromAstGen::visit(parser::Name&) {}
// The header declares an override for each kind in KELV_VISIT_ORDER, so a new kind needs a
// definition here or in the statements file for the program to link. CatchClause and SwitchCase
// can be empty because the visitors of the try and switch statements read their parts directly.
KELV_CFG_NOTHING(IllegalExpression)
KELV_CFG_NOTHING(GlrForkExpression)
KELV_CFG_NOTHING(RawExpression)
KELV_CFG_NOTHING(BooleanLiteral)
KELV_CFG_NOTHING(NumericLiteral)
KELV_CFG_NOTHING(CharLiteral)
KELV_CFG_NOTHING(StringLiteral)
KELV_CFG_NOTHING(RegExpLiteral)
KELV_CFG_NOTHING(UndefinedLiteral)
KELV_CFG_NOTHING(NullLiteral)
KELV_CFG_NOTHING(GenericInstantiation)
KELV_CFG_NOTHING(ExportStatement)
KELV_CFG_NOTHING(ImportStatement)
KELV_CFG_NOTHING(ExternalStatement)
KELV_CFG_NOTHING(ExternalDeclarator)
KELV_CFG_NOTHING(FunctionDeclarationLink)
KELV_CFG_NOTHING(ModuleDeclaration)
KELV_CFG_NOTHING(ParameterModifier)
KELV_CFG_NOTHING(GlrForkStatement)
KELV_CFG_NOTHING(DebuggerStatement)
KELV_CFG_NOTHING(CatchClause)
KELV_CFG_NOTHING(SwitchCase)
KELV_CFG_NOTHING(WrongStatement)
KELV_CFG_NOTHING(EmptyStatement)
KELV_CFG_NOTHING(DocComment)
KELV_CFG_NOTHING(GenericParameter)
KELV_CFG_NOTHING(FormalParameter)
KELV_CFG_NOTHING(GenericInstantiationType)
KELV_CFG_NOTHING(CallbackType)
KELV_CFG_NOTHING(ArrayType)
KELV_CFG_NOTHING(ExistentType)
KELV_CFG_NOTHING(NullableType)
KELV_CFG_NOTHING(MemberedType)
KELV_CFG_NOTHING(IdentifierType)
KELV_CFG_NOTHING(Program)
#undef KELV_CFG_NOTHING

}  // namespace kelv::frontend
