/*
 * Walks a program depth first and puts one alternative in place of each fork it meets. Each visit
 * returns a kind and perhaps a symbol; parents compare the kinds of their operands and set
 * `failed` when a reading makes no sense, and resolveFork reads that flag after each alternative.
 * Names are looked up through IForkNames only while inside a fork. The names held by losing
 * alternatives pile up during the walk, and after it the Program visit takes them out of the
 * linking sets and queues references that lost their declaration.
 */
#include "frontend/forks/glr_visitor.h"

#include <algorithm>
#include <functional>

#include "common/string_utils.h"
#include "frontend/forks/identifier_collector.h"
#include "parser/ast/type_printer.h"
#include "parser/ast/visit_helpers.h"
#include "symbol_table/scope.h"
#include "symbol_table/symbol.h"

namespace kelv::frontend {

namespace {

using parser::Node;
using Res = VisitorRes;
namespace st = symbol_table;

// A type parameter counts only on request: indexing one is as wrong as indexing a class, but it
// has no members to look up.
bool isTypeLike(const st::Symbol* symbol, bool withGenericParameter) {
  if (!symbol) return false;
  switch (symbol->kind) {
    case st::ModuleKind:
    case st::ClassKind:
    case st::InterfaceKind:
    case st::EnumKind:
      return true;
    case st::GenericParameterKind:
      return withGenericParameter;
    default:
      return false;
  }
}

bool isStruct(const st::Symbol* symbol) {
  return symbol && (symbol->kind == st::ClassKind || symbol->kind == st::InterfaceKind);
}

// The references of a program whose names lost a declaration.
class ReferenceFinder : public parser::VisitorVisitChildrenByDefault {
 public:
  using VisitorVisitChildrenByDefault::visit;
  explicit ReferenceFinder(const std::set<std::string>& names) : names(names) {}

  void visit(parser::Identifier& node) override {
    if (node.isReference && names.count(node.name)) identifiers.push_back(&node);
  }
  void visit(parser::IdentifierType& node) override {
    // Keyword types and the member part of a qualified type never refer to a declaration in scope
    // by themselves.
    if (!node.keyword && !node.member && names.count(node.name)) typeNames.push_back(&node);
  }
  void visit(parser::ImportStatement&) override {}  // imported names are no references

  // Held by reference, so the set must outlive the finder and stay unchanged during the walk.
  const std::set<std::string>& names;
  std::vector<parser::Identifier*> identifiers;
  std::vector<parser::IdentifierType*> typeNames;
};

// The symbol table builder's test: does the name still resolve inside its own file?
bool resolvesLocally(parser::Named& reference) {
  // A node whose scope is gone counts as unresolved, which sends it to linking instead of leaving
  // it unbound.
  auto scope = reference.node().scope.lock();
  if (!scope) return false;
  auto found = st::lookupQualified(scope, reference.name, st::NoLookupOptions);
  return found && parser::hasQualifiedTypeName(reference, found, 0);
}

}  // namespace

GlrVisitor::GlrVisitor(IForkNames& lookup) : names(lookup) {
  // The slots are the owning pointers of the children being visited. resolveFork needs them to
  // overwrite a fork in its parent.
  trackExpressionSlots = true;
  trackStatementSlots = true;
}

// Visits through the slot, not the node, so that a fork held there can be replaced. The slot may
// own a different node afterwards, so don't keep a raw pointer to its content across this call. An
// empty slot gives None.
VisitorRes GlrVisitor::visitExpression(std::unique_ptr<parser::Expression>& slot) {
  if (!slot) return {};
  visitChildExpression(slot);
  return result;
}

// Pushes no slot of its own: a fork reached this way finds an enclosing node's slot on the stack,
// or none.
VisitorRes GlrVisitor::visitNode(Node* node) {
  if (!node) return {};
  node->accept(*this);
  return result;
}

void GlrVisitor::visitStatements(std::vector<std::unique_ptr<parser::Statement>>& statements) {
  visitChildStatements(statements);
}

// Unresolved is neither Type nor Value, and the callers treat it differently: it fails a cast or a
// generic instantiation, but passes as a binary operand.
VisitorRes GlrVisitor::classOf(st::Symbol* symbol) const {
  if (!symbol) return {};
  switch (symbol->kind) {
    case 0:
      return {Res::None, symbol};
    case st::Entity:
    case st::OverloadedKind:
    case st::GetterAndSetterKind:
    case st::Label:
      return {Res::Value, symbol};
    case st::ModuleKind:
    case st::ClassKind:
    case st::InterfaceKind:
    case st::EnumKind:
    case st::GenericParameterKind:
      return {Res::Type, symbol};
    default:
      return {Res::Unresolved, symbol};
  }
}

VisitorRes GlrVisitor::lookUpReference(parser::Named& reference) {
  // Reads currentProgram, so it works only below a visited Program. A conflicting symbol is
  // treated like a name that was not found, since it does not tell a type from a value.
  auto symbol = names.lookupName(reference, *currentProgram);
  if (!symbol || symbol->kind == st::Conflict) return {Res::Unresolved, nullptr};
  return classOf(symbol.get());
}

// The member of a module, class, interface or enumeration; Unresolved when there is none.
VisitorRes GlrVisitor::memberOf(const VisitorRes& owner, const std::string& member) {
  // Dereferences the owner's symbol without a test; callers check it first.
  auto found = names.findMember(*owner.symbol, member);
  return found ? classOf(found.get()) : Res{Res::Unresolved, nullptr};
}

// Visits every alternative, even after one has passed, because a later one that passes takes over.
// With outcomes pass, fail, pass, `winner` goes 0, 0, 2. With all failing it stays at cases.size()
// and falls back to 0, with an Unresolved result for the parent to judge.
template <typename T>
VisitorRes GlrVisitor::resolveFork(std::vector<std::unique_ptr<T>>& cases, std::unique_ptr<T>* slot, Node& fork) {
  if (cases.empty()) return {Res::Unresolved, nullptr};
  const bool outerInFork = inFork;
  inFork = true;
  std::size_t winner = cases.size();
  VisitorRes winning;
  for (std::size_t i = 0; i < cases.size(); ++i) {
    // Each alternative starts with a clear flag, and the outer value comes back afterwards. A
    // failure in a nested fork therefore stays there and does not fail the alternative around it.
    const bool outerFailed = failed;
    failed = false;
    VisitorRes alternative;
    if (cases[i]) {
      if constexpr (std::is_same_v<T, parser::Expression>) {
        alternative = visitExpression(cases[i]);
      } else {
        visitChildStatement(cases[i]);
        alternative = result;
      }
    }
    if (!failed) {
      winner = i;
      winning = alternative;
    }
    failed = outerFailed;
  }
  if (winner == cases.size()) {
    winner = 0;
    winning = {Res::Unresolved, nullptr};
  }
  // Runs before the winner is moved out, while the losers still sit in the fork and the fork's
  // scope can be read.
  for (std::size_t i = 0; i < cases.size(); ++i) {
    if (i != winner && cases[i]) withdraw(*cases[i], fork);
  }
  inFork = outerInFork;
  // The slot on top of the stack may belong to an enclosing node when the fork was reached by
  // visitNode; overwriting it then would drop that node. In that case the fork stays where it is.
  if (slot && slot->get() == &fork && cases[winner]) {
    std::unique_ptr<T> chosen = std::move(cases[winner]);
    // The winner's parent was set for its place inside the fork, so it must be linked to the node
    // that now owns it.
    chosen->parent = fork.parent;
    retired.push_back(std::move(*slot));
    *slot = std::move(chosen);
  }
  return winning;
}

void GlrVisitor::withdraw(Node& alternative, Node& fork) {
  IdentifierCollector collector;
  alternative.accept(collector);
  // Only addresses are kept here; the losing alternative itself remains owned by its fork.
  withdrawnNodes.insert(withdrawnNodes.end(), collector.identifiers.begin(), collector.identifiers.end());
  withdrawnNodes.insert(withdrawnNodes.end(), collector.typeNames.begin(), collector.typeNames.end());
  auto scope = fork.scope.lock();
  for (const auto& declarator : collector.declarators) {
    if (!scope || !declarator.symbol) continue;
    auto entry = scope->find(declarator.name);
    // Removes the name only if the scope holds this very declarator. If both alternatives declare
    // `a` and the scope has the winner's symbol, withdrawing the loser leaves the entry alone.
    if (entry.get() != declarator.symbol) continue;
    scope->remove(declarator.name);
    withdrawnNames.insert(declarator.name);
  }
}

namespace {

// Erasing one by one from an ordered set shifts what follows every time: the set is made again once.
// `gone` is sorted.
void eraseAll(parser::annotation::NodeSet& set, const std::vector<const parser::Node*>& gone) {
  // Must be a copy, since clear() empties the set. Reinserting in this order keeps the order of
  // the nodes that remain.
  const std::vector<parser::Node*> kept = set.items();
  set.clear();
  for (parser::Node* node : kept) {
    if (!std::binary_search(gone.begin(), gone.end(), node)) set.insert(node);
  }
}

}  // namespace

// Takes what the withdrawn alternatives held out of the sets linking goes through.
void GlrVisitor::forgetWithdrawnNodes() {
  if (withdrawnNodes.empty()) return;
  // eraseAll searches by halves and relies on this sorting. Duplicates in the list do no harm, as
  // only presence is tested.
  std::sort(withdrawnNodes.begin(), withdrawnNodes.end(), std::less<const parser::Node*>());
  // Either annotation may be absent from a program, so each is tested on its own.
  if (relocateInfo) {
    eraseAll(relocateInfo->firstNodeSet, withdrawnNodes);
    eraseAll(relocateInfo->secondNodeSet, withdrawnNodes);
  }
  if (conflictNodes) eraseAll(conflictNodes->nodes, withdrawnNodes);
  withdrawnNodes.clear();
}

// A reference the builder took for bound to a withdrawn declarator must go through linking
// again, which binds it or reports it as undeclared.
void GlrVisitor::recheckWithdrawnNames(parser::Program& program) {
  if (withdrawnNames.empty() || !relocateInfo) return;
  ReferenceFinder finder(withdrawnNames);
  program.accept(finder);
  for (parser::Identifier* identifier : finder.identifiers) {
    // Suppose a losing alternative declared `x` and a later statement reads `x`. If an enclosing
    // scope also has an `x`, the reference resolves and stays out of the set; otherwise it is
    // queued here.
    if (!relocateInfo->firstNodeSet.contains(identifier) && !resolvesLocally(*identifier)) {
      relocateInfo->firstNodeSet.insert(identifier);
    }
  }
  // Type names get the same test but go to the second set.
  for (parser::IdentifierType* typeName : finder.typeNames) {
    if (!relocateInfo->secondNodeSet.contains(typeName) && !resolvesLocally(*typeName)) {
      relocateInfo->secondNodeSet.insert(typeName);
    }
  }
}

// ---- forks ---------------------------------------------------------------------------------

VisitorRes GlrVisitor::visitWithResult(parser::GlrForkExpression& node) {
  // Without a slot the fork is still decided and its losers withdrawn, but it is not replaced.
  auto* slot = expressionSlots.empty() ? nullptr : expressionSlots.back();
  return resolveFork(node.cases, slot, node);
}

VisitorRes GlrVisitor::visitWithResult(parser::GlrForkStatement& node) {
  auto* slot = statementSlots.empty() ? nullptr : statementSlots.back();
  // The winner's result is dropped: a statement denotes nothing its parent could judge.
  resolveFork(node.cases, slot, node);
  return {};
}

// ---- names ---------------------------------------------------------------------------------

VisitorRes GlrVisitor::visitWithResult(parser::Identifier& node) {
  // Outside a fork no name is looked up, so the result is None and the operand tests further up
  // have no type to object to.
  if (!inFork) return {};
  if (!node.isReference) {
    const std::string& name = node.name;
    // A name that is no reference is judged by its spelling alone, and comes back without a
    // symbol, so no member is looked up on it.
    const bool typeName = name == "external" || name == "auto" || common::isBuiltInTypeName(name);
    return {typeName ? Res::Type : Res::Value, nullptr};
  }
  return lookUpReference(node);
}

VisitorRes GlrVisitor::visitWithResult(parser::IdentifierType& node) {
  if (!inFork) return {};
  if (node.keyword || node.member) return {Res::Type, nullptr};
  return lookUpReference(node);
}

VisitorRes GlrVisitor::visitWithResult(parser::MemberExpression& node) {
  if (!inFork) {
    visitChildren(node);
    return {};
  }
  // The index's own result does not matter, but forks inside it get decided and a failure inside
  // it counts.
  if (node.computed) visitExpression(node.property);
  if (!node.object) return {};
  const VisitorRes object = visitExpression(node.object);
  if (node.computed) {
    // Indexing a class or a type parameter fails the reading. A type without a symbol, such as a
    // built-in one, passes and is returned below.
    if (object.kind == Res::Type && isTypeLike(object.symbol, true)) {
      failed = true;
      return {Res::Unresolved, nullptr};
    }
    return object;
  }
  // Members of values are not looked up: `v.x` counts as a value because `v` does.
  if (object.kind != Res::Type || !object.symbol) return object;
  if (!isTypeLike(object.symbol, false)) return {Res::Unresolved, nullptr};
  auto* property = dynamic_cast<parser::Identifier*>(node.property.get());
  // A missing member gives Unresolved here without setting `failed`, unlike in MemberedType. The
  // reading then fails only if a parent insists on a type, as a cast does.
  return property ? memberOf(object, property->name) : Res{Res::Unresolved, nullptr};
}

VisitorRes GlrVisitor::visitWithResult(parser::MemberedType& node) {
  if (!inFork || !node.base) return {};
  const VisitorRes qualifier = visitNode(node.base.get());
  // Without a symbol there is nothing to search, so a keyword type stays a Type and an unknown
  // name stays Unresolved.
  if (!qualifier.symbol) return {qualifier.kind, nullptr};
  if (isTypeLike(qualifier.symbol, false) && node.member) {
    VisitorRes member = memberOf(qualifier, node.member->name);
    if (member.kind != Res::Unresolved) return member;
  }
  failed = true;
  return {Res::Unresolved, nullptr};
}

// ---- expressions that can make an alternative fail -----------------------------------------

VisitorRes GlrVisitor::visitWithResult(parser::CastExpression& node) {
  const VisitorRes type = visitNode(node.type.get());
  visitExpression(node.expression);
  // Anything but a Type fails, Unresolved included. Outside a fork the flag may be set too, with
  // no effect: resolveFork clears it before each alternative.
  if (!node.type || type.kind != Res::Type) failed = true;
  return {Res::Value, nullptr};
}

VisitorRes GlrVisitor::visitWithResult(parser::CallExpression& node) {
  const VisitorRes callee = visitExpression(node.callee);
  visitChildExpressions(node.arguments);
  // Only classes and interfaces fail as callees; a called enumeration, module or type parameter
  // passes.
  if (inFork && callee.kind == Res::Type && isStruct(callee.symbol)) failed = true;
  return {Res::Value, nullptr};
}

VisitorRes GlrVisitor::visitWithResult(parser::BinaryExpression& node) {
  const VisitorRes left = visitExpression(node.left);
  const VisitorRes right = visitExpression(node.right);
  // Take the readings "cast -1 to n" and "n minus 1". If `n` is a variable, the cast gets a Value
  // and fails while the subtraction passes. If `n` is a class, the cast passes and the subtraction
  // fails here.
  if (left.kind == Res::Type || right.kind == Res::Type) failed = true;
  return {Res::Value, nullptr};
}

VisitorRes GlrVisitor::visitWithResult(parser::GenericInstantiation& node) {
  // Only the base is judged; the generic arguments are not visited. An Unresolved base fails as
  // well.
  const VisitorRes base = visitExpression(node.base);
  if (!node.base || base.kind != Res::Type) {
    failed = true;
    return {Res::Unresolved, nullptr};
  }
  return base;
}

// ---- types ---------------------------------------------------------------------------------

VisitorRes GlrVisitor::visitWithResult(parser::ExistentType& node) {
  // More lenient than a cast: only a Value fails, while an unknown name passes and the result is
  // still Type.
  if (visitNode(node.type.get()).kind == Res::Value) failed = true;
  return {Res::Type, nullptr};
}

VisitorRes GlrVisitor::visitWithResult(parser::GenericInstantiationType& node) {
  if (!inFork) return {};
  const VisitorRes base = visitNode(node.base.get());
  // The arguments can fail the alternative through their own visits, but what they denote is
  // ignored.
  for (auto& argument : node.genericArguments) visitNode(argument.get());
  return base;
}

VisitorRes GlrVisitor::visitWithResult(parser::CallbackType& node) {
  if (!inFork) return {};
  visitChildren(node);
  return {Res::Type, nullptr};
}

// The inner type is not visited, so a name inside an array or nullable type cannot fail an
// alternative.
VisitorRes GlrVisitor::visitWithResult(parser::ArrayType&) { return {Res::Type, nullptr}; }
VisitorRes GlrVisitor::visitWithResult(parser::NullableType&) { return {Res::Type, nullptr}; }

// ---- expressions passing their operand's result on -----------------------------------------

VisitorRes GlrVisitor::visitWithResult(parser::GroupExpression& node) { return visitExpression(node.expression); }
// Passing the result on matters for nesting: a type in parentheses is still a type to the index,
// call or operator around it.
VisitorRes GlrVisitor::visitWithResult(parser::ExpressionStatement& node) { return visitExpression(node.expression); }
VisitorRes GlrVisitor::visitWithResult(parser::ForHeaderStatement& node) { return visitExpression(node.expression); }
VisitorRes GlrVisitor::visitWithResult(parser::UnaryExpression& node) { return visitExpression(node.argument); }
VisitorRes GlrVisitor::visitWithResult(parser::UpdateExpression& node) { return visitExpression(node.argument); }
VisitorRes GlrVisitor::visitWithResult(parser::Property& node) { return visitExpression(node.value); }
// Only the initializer is visited, so a declarator without one gives None.
VisitorRes GlrVisitor::visitWithResult(parser::VariableDeclarator& node) { return visitExpression(node.init); }
VisitorRes GlrVisitor::visitWithResult(parser::ExternalDeclarator& node) { return visitExpression(node.init); }

VisitorRes GlrVisitor::visitWithResult(parser::AssignmentExpression& node) {
  const VisitorRes left = visitExpression(node.left);
  // Visited for its forks and failures; the assignment denotes what its left side does.
  visitExpression(node.right);
  return left;
}

VisitorRes GlrVisitor::visitWithResult(parser::SequenceExpression& node) {
  if (node.expressions.empty()) return {Res::Value, nullptr};
  VisitorRes last;
  // Every element is visited, but only the last one's result is passed on.
  for (auto& element : node.expressions) last = visitExpression(element);
  return last;
}

// ---- values --------------------------------------------------------------------------------

#define KELV_GLR_VALUE_WITH_CHILDREN(Name)                     \
  VisitorRes GlrVisitor::visitWithResult(parser::Name& node) { \
    visitChildren(node);                                       \
    return {Res::Value, nullptr};                              \
  }
// These are values whatever their children denote. A type as an operand of a logical or
// conditional expression does not fail by itself, unlike in BinaryExpression; only a failure
// raised deeper down does.
KELV_GLR_VALUE_WITH_CHILDREN(ArrayExpression)
KELV_GLR_VALUE_WITH_CHILDREN(NewExpression)
KELV_GLR_VALUE_WITH_CHILDREN(ConditionalExpression)
KELV_GLR_VALUE_WITH_CHILDREN(LogicalExpression)
KELV_GLR_VALUE_WITH_CHILDREN(ObjectExpression)
#undef KELV_GLR_VALUE_WITH_CHILDREN

VisitorRes GlrVisitor::visitWithResult(parser::FunctionExpression& node) {
  // `inFork` stays set in here, so a failure inside the body fails the alternative that holds the
  // function.
  visitNode(node.body.get());
  return {Res::Value, nullptr};
}

#define KELV_GLR_VALUE(Name) \
  VisitorRes GlrVisitor::visitWithResult(parser::Name&) { return {Res::Value, nullptr}; }
// Leaves with a fixed answer: no lookup, and no way to fail.
KELV_GLR_VALUE(BooleanLiteral)
KELV_GLR_VALUE(NumericLiteral)
KELV_GLR_VALUE(CharLiteral)
KELV_GLR_VALUE(StringLiteral)
KELV_GLR_VALUE(RegExpLiteral)
KELV_GLR_VALUE(UndefinedLiteral)
KELV_GLR_VALUE(NullLiteral)
KELV_GLR_VALUE(ThisExpression)
KELV_GLR_VALUE(SuperExpression)
KELV_GLR_VALUE(RawExpression)
KELV_GLR_VALUE(IllegalExpression)
#undef KELV_GLR_VALUE

// ---- statements and declarations -----------------------------------------------------------

VisitorRes GlrVisitor::visitWithResult(parser::Program& node) {
  // Must be set before the walk, as name lookups dereference it.
  currentProgram = &node;
  relocateInfo = parser::annotation::RelocateInfo::get(node);
  conflictNodes = parser::readAnnotation<parser::annotation::NodeToCheckForConflict>(node);
  // One visitor can go through several programs, so names left from the previous one must not
  // trigger rechecks in this one.
  withdrawnNames.clear();
  visitStatements(node.body);
  forgetWithdrawnNodes();
  recheckWithdrawnNames(node);
  // Comes last because the linking sets may point into the retired forks until
  // forgetWithdrawnNodes has cleaned them.
  retired.clear();
  return {};
}

VisitorRes GlrVisitor::visitWithResult(parser::BlockStatement& node) {
  visitStatements(node.body);
  return {};
}

VisitorRes GlrVisitor::visitWithResult(parser::ModuleDeclaration& node) {
  visitStatements(node.body);
  return {};
}

VisitorRes GlrVisitor::visitWithResult(parser::ClassDeclaration& node) {
  // Goes through statement slots, so a fork standing directly in the body can be replaced.
  visitStatements(node.body);
  return {};
}

VisitorRes GlrVisitor::visitWithResult(parser::InterfaceDeclaration& node) {
  visitStatements(node.body);
  return {};
}

VisitorRes GlrVisitor::visitWithResult(parser::SwitchCase& node) {
  visitExpression(node.test);
  visitStatements(node.consequent);
  return {};
}

VisitorRes GlrVisitor::visitWithResult(parser::FunctionDeclaration& node) {
  // Only the body is walked; parameters and the return type are left as they are.
  visitNode(node.body.get());
  return {};
}

VisitorRes GlrVisitor::visitWithResult(parser::ConstructorDeclaration& node) {
  visitNode(node.body.get());
  return {};
}

VisitorRes GlrVisitor::visitWithResult(parser::EnumDeclaration& node) {
  for (auto& enumerator : node.members) visitNode(enumerator.get());
  return {};
}

VisitorRes GlrVisitor::visitWithResult(parser::Enumerator& node) {
  visitExpression(node.init);
  return {};
}

VisitorRes GlrVisitor::visitWithResult(parser::VariableStatement& node) {
  visitNode(node.declaration.get());
  return {};
}

VisitorRes GlrVisitor::visitWithResult(parser::VariableDeclaration& node) {
  for (auto& declarator : node.declarations) visitNode(declarator.get());
  // The type's result is dropped, so a type fails a declaration only when its own visit sets
  // `failed`, as ExistentType and MemberedType do.
  visitNode(node.type.get());
  return {};
}

VisitorRes GlrVisitor::visitWithResult(parser::ExternalStatement& node) {
  for (auto& declarator : node.declarations) visitNode(declarator.get());
  return {};
}

#define KELV_GLR_ALL_CHILDREN(Name)                            \
  VisitorRes GlrVisitor::visitWithResult(parser::Name& node) { \
    visitChildren(node);                                       \
    return {};                                                 \
  }
// Statements give None, but the walk through their children decides nested forks and carries
// failures up through `failed`.
KELV_GLR_ALL_CHILDREN(IfStatement)
KELV_GLR_ALL_CHILDREN(WhileStatement)
KELV_GLR_ALL_CHILDREN(WithStatement)
KELV_GLR_ALL_CHILDREN(DoWhileStatement)
KELV_GLR_ALL_CHILDREN(ForStatement)
KELV_GLR_ALL_CHILDREN(ForInStatement)
KELV_GLR_ALL_CHILDREN(ForEachStatement)
KELV_GLR_ALL_CHILDREN(LabeledStatement)
KELV_GLR_ALL_CHILDREN(StatementModifier)
KELV_GLR_ALL_CHILDREN(ExpressionModifier)
KELV_GLR_ALL_CHILDREN(ReturnStatement)
KELV_GLR_ALL_CHILDREN(ThrowStatement)
KELV_GLR_ALL_CHILDREN(SwitchStatement)
KELV_GLR_ALL_CHILDREN(TryStatement)
#undef KELV_GLR_ALL_CHILDREN

VisitorRes GlrVisitor::visitWithResult(parser::CatchClause& node) {
  parser::visitCatchClause(*this, node);
  return {};
}

#define KELV_GLR_NOTHING(Name) \
  VisitorRes GlrVisitor::visitWithResult(parser::Name&) { return {}; }
// Nothing below these nodes is walked, and none of them can fail an alternative.
KELV_GLR_NOTHING(ImportStatement)
KELV_GLR_NOTHING(ExportStatement)
KELV_GLR_NOTHING(FunctionDeclarationLink)
KELV_GLR_NOTHING(ParameterModifier)
KELV_GLR_NOTHING(DebuggerStatement)
KELV_GLR_NOTHING(BreakStatement)
KELV_GLR_NOTHING(ContinueStatement)
KELV_GLR_NOTHING(WrongStatement)
KELV_GLR_NOTHING(EmptyStatement)
KELV_GLR_NOTHING(DocComment)
KELV_GLR_NOTHING(GenericParameter)
KELV_GLR_NOTHING(FormalParameter)
#undef KELV_GLR_NOTHING

}  // namespace kelv::frontend
