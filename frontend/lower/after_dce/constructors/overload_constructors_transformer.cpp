/*
 * Turns the used constructor overloads of a class that uses at least two of them into init
 * functions, which take the object as `self` and return it. A first walk over the programs builds
 * these functions and settles on one parameterless constructor per class; then the pending commits
 * run, and a second walk redirects `new` expressions and delegation calls. The second walk takes
 * over the state of the first by move, so the first must be complete before any call is rewritten.
 * With init function F and parameterless constructor Q, `new C(a)` becomes F(new Q(), a).
 */
#include "frontend/lower/after_dce/constructors/overload_constructors_transformer.h"

#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "frontend/dce/dce_result.h"
#include "frontend/lower/kit/transform_utils.h"
#include "frontend/lower/kit/transformation_helper.h"
#include "frontend/lower/kit/tree_rewriting.h"
#include "frontend/type/creation/type_creator.h"
#include "parser/ast/clone.h"
#include "parser/ast/global_annotations.h"
#include "parser/ast/phase_flags.h"
#include "parser/ast/queries.h"
#include "parser/ast/symbol_node.h"
#include "parser/ast/visitor.h"
#include "symbol_table/scope.h"
#include "symbol_table/symbol.h"

namespace kelv::frontend {

namespace {

using parser::Node;
using parser::NodeKind;
using StatementList = std::vector<std::unique_ptr<parser::Statement>>;

// What the two walks share: the functions made from constructor overloads and the plain
// constructor of each converted class.
struct OverloadConstructorsState {
  explicit OverloadConstructorsState(TransformationHelper& helper) : record(helper) {}

  // Keyed by the overload's declaration node. The nodes stay in the tree after conversion, with an
  // empty body, so the addresses remain usable as keys in the second walk.
  std::unordered_map<const Node*, parser::FunctionDeclaration*> initFunctionOf;
  // The values of the map above, kept as a set so that a function met in the walk can be
  // recognized as an init function.
  std::unordered_set<const Node*> initFunctions;
  // Keyed by the class declaration, not by the overload.
  std::unordered_map<const Node*, parser::ConstructorDeclaration*> plainConstructorOf;
  ConstructorStatementRecord record;
};

// Null when the symbol is missing or its node is no constructor declaration; the call visits take
// that as a sign to leave the call alone.
parser::ConstructorDeclaration* declaredConstructor(const SymbolPtr& symbol) {
  if (!symbol) return nullptr;
  auto* node = parser::symbolNode(*symbol);
  return parser::nodeAs<parser::ConstructorDeclaration>(node);
}

parser::ClassDeclaration* ownerClassDeclaration(const Node& member) {
  const auto* owner = global_annotation::findOwnerClass(member);
  if (!owner || !*owner) return nullptr;
  auto* node = parser::symbolNode(**owner);
  return parser::nodeAs<parser::ClassDeclaration>(node);
}

// An empty block in a new unnamed child scope of the node's scope.
std::unique_ptr<parser::BlockStatement> emptyBody(TypedNodeCreator& creator, const Node& owner) {
  auto scope = owner.scope.lock();
  // When the owner's scope is gone, the block is made without one.
  std::shared_ptr<symbol_table::Scope> bodyScope = scope ? scope->createChildScope("") : nullptr;
  return creator.createBlockStatement({}, bodyScope);
}

// Makes the init functions of the classes that use two or more constructor overloads.
class InitFunctionsInserter : public parser::VisitorVisitChildrenByDefault {
 public:
  InitFunctionsInserter(TransformationHelper& helper, DceResult& usage, OverloadConstructorsState& state)
      : helper_(helper), creator_(helper.nodeCreator()), usage_(usage), state_(state) {}

  using VisitorVisitChildrenByDefault::visit;

  void visit(parser::ModuleDeclaration& node) override {
    if (usage_.isModuleUsed(node)) visitChildren(node);
  }
  // Function bodies are not entered, so this walk does not convert classes declared inside them.
  void visit(parser::FunctionDeclaration&) override {}
  void visit(parser::ClassDeclaration& node) override { handleClass(node); }

  // Filled once per init function, and run by the transformer after the walk over the programs has
  // ended, not while it is iterating over them.
  std::vector<CommitCallback> pending;

 private:
  void handleClass(parser::ClassDeclaration& declaration) {
    if (!usage_.isUsed(&declaration)) return;
    const auto classSymbol = declaration.getSymbol();
    if (!classSymbol) return;
    auto& membered = static_cast<symbol_table::MemberedSymbol&>(*classSymbol);
    const auto constructors = membered.memberScope ? membered.memberScope->find("<this>") : nullptr;
    // The constructor is found under the reserved name `<this>`. A class with a single constructor
    // has no overload set there and is left as it is.
    if (!constructors || constructors->kind != symbol_table::OverloadedKind) return;

    std::vector<parser::ConstructorDeclaration*> overloads;
    for (const auto& overload : symbol_table::getOverloadSetDirect(*constructors)) {
      if (auto* constructor = declaredConstructor(overload)) overloads.push_back(constructor);
    }
    std::size_t usedCount = 0;
    parser::ConstructorDeclaration* withoutParameters = nullptr;
    for (auto* overload : overloads) {
      if (usage_.isUsed(overload)) ++usedCount;
      // Noted even when it is unused, because it can still serve as the plain constructor below.
      if (overload->params.empty()) withoutParameters = overload;
    }
    // With three overloads declared and one used, there is nothing to tell apart at run time, so
    // the class keeps its constructor.
    if (usedCount < 2) return;

    for (auto* overload : overloads) {
      if (!usage_.isUsed(overload)) continue;
      makeInitFunction(*overload, declaration);
      // The converted overload is no longer needed as a constructor. One without parameters stays
      // marked as used, since it goes on as the plain constructor.
      if (!overload->params.empty()) usage_.usedNodes.erase(overload);
    }

    // There are three cases. If no parameterless overload was declared, one is created. If it was
    // declared but unused, it is marked as used and its body emptied, so that its statements do
    // not suddenly run. If it was used, makeInitFunction has already moved its statements away and
    // left an empty body.
    parser::ConstructorDeclaration* plain = withoutParameters;
    if (!plain) {
      auto made = creator_.createNoArgConstructorDeclaration(classSymbol);
      plain = made.get();
      insertChildWithParent(creator_.nodeCreator(), declaration, declaration.body, declaration.body.size(),
                            std::move(made));
      usage_.usedNodes.insert(plain);
    } else if (!usage_.isUsed(plain)) {
      usage_.usedNodes.insert(plain);
      setChildWithParent(creator_.nodeCreator(), *plain, plain->body, emptyBody(creator_, *plain));
    }
    state_.plainConstructorOf[&declaration] = plain;
  }

  void makeInitFunction(parser::ConstructorDeclaration& overload, parser::ClassDeclaration& declaration) {
    const KelvType constructorType = TypeCreator::getConstructorType(overload);
    // The function's type is the constructor's with the object in front: constructor(a, b) of
    // class C gives (self: C, a, b) returning C.
    const KelvType type =
        TypeCreator::withInsertedNamedParameter(constructorType, constructorType.getReturnType(), "self", 0);
    CommitCallback commit;
    const std::uint32_t target =
        isDeclaredInModule(&declaration) ? TransformationHelper::kProgramTarget : TransformationHelper::kMainTarget;
    auto* function = helper_.addInternalFunction(target, type, &usage_, commit);
    pending.push_back(std::move(commit));

    // The block changes its owner on the next line but not its address, so this pointer stays
    // valid. It is null for an overload without a body, which then skips both the rewriting and
    // the change of scope.
    auto* movedBody = overload.body.get();
    setChildWithParent(creator_.nodeCreator(), *function, function->body, std::move(overload.body));
    usage_.usedNodes.insert(function);
    if (movedBody) rewriteBody(overload, *function);

    state_.initFunctionOf[&overload] = function;
    state_.initFunctions.insert(function);
    recordInitFunction(state_.record, overload, *function);

    // The overload must not be left without a body: a parameterless one is still called as the
    // plain constructor.
    setChildWithParent(creator_.nodeCreator(), overload, overload.body, emptyBody(creator_, overload));
    if (movedBody) {
      auto bodyScope = movedBody->scope.lock();
      auto functionScope = function->scope.lock();
      // The moved block's scope may still hang under the constructor's scope. It is attached to
      // the function's, so that a lookup going outwards from the body passes through the
      // function's parameters.
      if (bodyScope && functionScope && bodyScope->parent.lock() != functionScope) bodyScope->setParent(functionScope);
    }
  }

  // The body reads `self` for this and super, the function's parameters for the
  // constructor's, and returns self on every path of its own.
  void rewriteBody(parser::ConstructorDeclaration& overload, parser::FunctionDeclaration& function) {
    simple_symbol_replacer::SymbolMap map;
    // `self` takes index 0, so the function's parameters are shifted by one. For constructor(a, b)
    // and function(self, a, b), i = 1 pairs the two a and i = 2 the two b. Parameters without a
    // symbol are left out of the map.
    for (std::size_t i = 1; i < function.params.size() && i - 1 < overload.params.size(); ++i) {
      const auto from = getParameterSymbol(overload.params[i - 1].get());
      const auto to = getParameterSymbol(function.params[i].get());
      if (from && to) map[from.get()] = to;
    }
    const auto self = getParameterSymbol(function.params.front().get());
    simple_symbol_replacer::replaceSymbols(*function.body, map, self, helper_);
    const auto scope = helper_.utils().getBodyScope(*function.body);
    // This return covers the path that runs off the end of the body; callers use the result as the
    // constructed object.
    auto returned = creator_.createReturnStatement(creator_.createSymbolIdentifier(self, scope), scope);
    insertChildWithParent(creator_.nodeCreator(), *function.body, function.body->body, function.body->body.size(),
                          std::move(returned));
  }

  TransformationHelper& helper_;
  TypedNodeCreator& creator_;
  DceResult& usage_;
  OverloadConstructorsState& state_;
};

// Rewrites the `new` expressions and delegation calls that chose a converted overload.
class CallReplacer : public parser::VisitorVisitChildrenByDefault {
 public:
  CallReplacer(TransformationHelper& helper, DceResult& usage, OverloadConstructorsState state)
      : helper_(helper), creator_(helper.nodeCreator()), usage_(usage), state_(std::move(state)) {
    // currentSlot depends on this tracking. Without it no slot would be found and the `new`
    // expressions would stay unchanged.
    trackExpressionSlots = true;
  }

  using VisitorVisitChildrenByDefault::visit;

  void visit(parser::ModuleDeclaration& node) override {
    if (usage_.isModuleUsed(node)) visitChildren(node);
  }
  void visit(parser::ClassDeclaration& node) override { visitChildStatements(node.body); }
  void visit(parser::ConstructorDeclaration& node) override {
    // Converted overloads with parameters are no longer marked as used and end here. Their
    // statements are walked as the body of the init function.
    if (!usage_.isUsed(&node)) return;
    for (auto& param : node.params) visitChildNode(param.get());
    if (node.body) walkBody(*node.body, nullptr, &node);
  }
  void visit(parser::FunctionDeclaration& node) override {
    if (!usage_.isUsed(&node) || !node.body) return;
    // An ordinary function passes null for both, which keeps the context of an enclosing init
    // function or constructor from reaching into its body.
    walkBody(*node.body, state_.initFunctions.count(&node) ? &node : nullptr, nullptr);
  }

  void visit(parser::NewExpression& node) override {
    // The children go first, so that a `new` nested in the arguments is already rewritten when the
    // arguments move into the new call.
    visitChildren(node);
    auto* overload = declaredConstructor(node.callee ? global_annotation::getSymbol(*node.callee) : nullptr);
    if (!overload) return;
    auto* function = initFunctionOf(*overload);
    auto* plain = plainConstructorOf(*overload);
    if (!function || !plain) return;
    auto* slot = currentSlot(node);
    if (!slot) return;
    const auto scope = node.scope;
    std::vector<std::unique_ptr<parser::Expression>> arguments;
    arguments.push_back(creator_.createNewExpression(plain->getSymbol(), {}, scope));
    for (auto& argument : node.arguments) arguments.push_back(std::move(argument));
    auto call = creator_.createCallExpression(creator_.createSymbolIdentifier(function->getSymbol(), scope),
                                              std::move(arguments), global_annotation::getTypeOrNone(node));
    call->scope = scope;
    // This destroys `node`, so nothing may read it afterwards.
    replace(*slot, std::move(call));
  }

  void visit(parser::CallExpression& node) override {
    visitChildren(node);
    auto* overload = declaredConstructor(node.callee ? global_annotation::getSymbol(*node.callee) : nullptr);
    if (!overload) return;
    // A converted overload is redirected wherever the delegation stands. One that was not
    // converted needs a change only inside an init function, which is no constructor and cannot
    // delegate; in a real constructor the call stays as written.
    if (auto* function = initFunctionOf(*overload)) {
      redirectDelegation(node, *overload, *function);
    } else if (currentInitFunction_ && !currentInitFunction_->params.empty()) {
      // super(a) inside an init function: <base constructor>.call(self, a), which is no longer
      // a delegation that the code generator writes wrapped arguments for.
      inlineWrappedArguments(node);
      setChildWithParent(creator_.nodeCreator(), node, node.callee, callMember(*overload, node.scope));
      insertChildWithParent(creator_.nodeCreator(), node, node.arguments, 0,
                            selfIdentifier(*currentInitFunction_, node.scope));
    }
  }

 private:
  // Walks the statements of a body; what a rewritten call needs computed first (the splitter's
  // statements of its wrapped arguments) goes right before the statement holding the call.
  void walkBody(parser::BlockStatement& body, parser::FunctionDeclaration* initFunction,
                parser::ConstructorDeclaration* constructor) {
    auto* savedFunction = currentInitFunction_;
    auto* savedConstructor = constructor_;
    const bool savedOpened = delegationRedirected_;
    // Bodies can nest. The outer body's waiting statements are set aside, or they would be
    // inserted into the inner body.
    StatementList savedPending = std::move(pending_);
    pending_.clear();
    currentInitFunction_ = initFunction;
    constructor_ = constructor;
    auto& statements = body.body;
    for (std::size_t i = 0; i < statements.size(); ++i) {
      delegationRedirected_ = false;
      visitChildStatement(statements[i]);
      // The count is read before the insertion takes the statements out of `pending_`.
      const std::size_t inserted = pending_.size();
      // A redirected delegation still opens the constructor: what is inserted at its head goes
      // after the call and the statements computing its arguments.
      if (constructor && i == 0 && delegationRedirected_) {
        // The rewritten call itself counts as one. With two statements taken out of its arguments
        // the count rises by 3.
        helper_.constructorHeadCountRef(*constructor) += inserted + 1;
      }
      if (inserted == 0) continue;
      insertStatementsWithParent(creator_.nodeCreator(), body, statements, i, pending_);
      // Steps over the inserted statements and the one just visited, so neither is walked again.
      // With i = 2 and 3 inserted, the visited statement moves to index 5, i becomes 5 and the
      // loop goes on at 6.
      i += inserted;
    }
    pending_ = std::move(savedPending);
    currentInitFunction_ = savedFunction;
    constructor_ = savedConstructor;
    delegationRedirected_ = savedOpened;
  }

  // this(a) / super(a) choosing a converted overload F: F((Q.call(s), s), a), s being the
  // object under construction.
  void redirectDelegation(parser::CallExpression& call, parser::ConstructorDeclaration& overload,
                          parser::FunctionDeclaration& function) {
    inlineWrappedArguments(call);
    const auto scope = call.scope;
    setChildWithParent(creator_.nodeCreator(), call, call.callee,
                       creator_.createSymbolIdentifierExpression(function.getSymbol(), scope));
    auto* plain = plainConstructorOf(overload);
    auto object = objectUnderConstruction(call);
    if (plain) {
      std::vector<std::unique_ptr<parser::Expression>> callArguments;
      // The object occurs twice in the result, and a node can have just one owner, so the first
      // use is a clone. It has to be made before the original moves into the sequence.
      callArguments.push_back(parser::cloneAs(*object));
      std::vector<std::unique_ptr<parser::Expression>> sequence;
      sequence.push_back(creator_.createCallExpression(callMember(*plain, scope), std::move(callArguments)));
      // The last part of a sequence is its value: the plain constructor runs on the object first,
      // and the object itself then becomes the `self` argument.
      sequence.push_back(std::move(object));
      object = creator_.createSequenceExpression(std::move(sequence));
    }
    insertChildWithParent(creator_.nodeCreator(), call, call.arguments, 0, std::move(object));
    // This test still works here because the statements in `pending_` are inserted later, by
    // walkBody; until then the call's statement is at the front of the body.
    if (constructor_ && isFirstStatementOf(call, *constructor_)) delegationRedirected_ = true;
  }

  // Arguments the splitter wrapped: the code generator writes their statements only for a call
  // it still writes as a delegation, so a rewritten call takes them out before its statement.
  void inlineWrappedArguments(parser::CallExpression& call) {
    for (auto& argument : call.arguments) {
      // Going from left to right keeps the statements of several wrapped arguments in the order of
      // those arguments.
      if (argument && phase_flags::isSplitWrapperCall(*argument)) helper_.inlineFunctionBody(argument, pending_);
    }
  }

  static bool isFirstStatementOf(const parser::CallExpression& call, parser::ConstructorDeclaration& constructor) {
    if (!constructor.body || constructor.body->body.empty()) return false;
    const auto* first = constructor.body->body.front().get();
    const auto* statement = parser::nodeAs<parser::ExpressionStatement>(first);
    // Compared by address, so the call must be the whole expression of the first statement; one
    // nested in a larger expression does not count.
    return statement && statement->expression.get() == &call;
  }

  // The init function's self, `this` of the enclosing function or constructor, or null.
  std::unique_ptr<parser::Expression> objectUnderConstruction(parser::CallExpression& call) {
    Node* enclosing = call.parent;
    // Only function and constructor declarations stop the climb; other nodes on the way up, such
    // as blocks and statements, are passed.
    while (enclosing && !isKind(enclosing, NodeKind::FunctionDeclaration) &&
           !isKind(enclosing, NodeKind::ConstructorDeclaration)) {
      enclosing = enclosing->parent;
    }
    if (!enclosing) return creator_.createNullLiteral(call.scope);
    // An init function has no `this` of its own to offer, so it is recognized before the search
    // for an owner class.
    if (state_.initFunctions.count(enclosing)) {
      auto& function = static_cast<parser::FunctionDeclaration&>(*enclosing);
      if (!function.params.empty()) return selfIdentifier(function, call.scope);
    }
    const auto* owner = global_annotation::findOwnerClass(*enclosing);
    if (!owner || !*owner) return creator_.createNullLiteral(call.scope);
    return creator_.createThisExpression(*owner, call.scope);
  }

  std::unique_ptr<parser::Expression> selfIdentifier(parser::FunctionDeclaration& function,
                                                     const std::weak_ptr<symbol_table::Scope>& scope) {
    return creator_.createSymbolIdentifierExpression(getParameterSymbol(function.params.front().get()), scope);
  }

  // <constructor>.call, typed as the constructor with `self` first.
  std::unique_ptr<parser::Expression> callMember(parser::ConstructorDeclaration& constructor,
                                                 const std::weak_ptr<symbol_table::Scope>& scope) {
    const KelvType type = TypeCreator::getConstructorType(constructor);
    // The same shape of type that makeInitFunction gives the init functions, so the object comes
    // first in the arguments here as well.
    const KelvType withSelf = TypeCreator::withInsertedNamedParameter(type, type.getReturnType(), "self", 0);
    return creator_.createMemberAccess(creator_.createSymbolIdentifierExpression(constructor.getSymbol(), scope),
                                       "call", withSelf);
  }

  parser::FunctionDeclaration* initFunctionOf(const parser::ConstructorDeclaration& overload) const {
    const auto found = state_.initFunctionOf.find(&overload);
    return found == state_.initFunctionOf.end() ? nullptr : found->second;
  }

  parser::ConstructorDeclaration* plainConstructorOf(const parser::ConstructorDeclaration& overload) const {
    // The lookup goes through the owner class, so it can succeed for an overload that was not
    // converted itself. It does not replace the check with initFunctionOf.
    auto* owner = ownerClassDeclaration(overload);
    const auto found = owner ? state_.plainConstructorOf.find(owner) : state_.plainConstructorOf.end();
    return found == state_.plainConstructorOf.end() ? nullptr : found->second;
  }

  std::unique_ptr<parser::Expression>* currentSlot(const parser::Expression& node) {
    // Only the innermost tracked slot is considered, and it must hold this very node. Otherwise
    // the caller has no place to put a replacement.
    if (expressionSlots.empty() || expressionSlots.back()->get() != &node) return nullptr;
    return expressionSlots.back();
  }

  void replace(std::unique_ptr<parser::Expression>& slot, std::unique_ptr<parser::Expression> replacement) {
    // Read before the assignment, which destroys the old expression and its parent link with it.
    Node* parent = slot->parent;
    slot = std::move(replacement);
    slot->parent = parent;
  }

  TransformationHelper& helper_;
  TypedNodeCreator& creator_;
  DceResult& usage_;
  // Owned by the replacer, so takeRecord can move the record out at the end.
  OverloadConstructorsState state_;
  // Statements waiting to go before the statement that walkBody is visiting; they belong to the
  // innermost body being walked.
  StatementList pending_;
  parser::FunctionDeclaration* currentInitFunction_ = nullptr;
  parser::ConstructorDeclaration* constructor_ = nullptr;
  // Set by redirectDelegation and reset before each statement, so that walkBody sees the outcome
  // for the current statement alone.
  bool delegationRedirected_ = false;

 public:
  // Moves the record out, so it is to be called once, after the last program has been walked.
  ConstructorStatementRecord takeRecord() { return std::move(state_.record); }
};

class OverloadConstructorsTransformerImpl final : public IOverloadConstructorsTransformer {
 public:
  OverloadConstructorsTransformerImpl(TransformationHelper& helper, DceResult& usage)
      : helper_(helper), usage_(usage) {}

  ConstructorStatementRecord transform(Programs& programs, parser::Program* mainProgram) override {
    OverloadConstructorsState state(helper_);
    // The explicit move is needed because a member of a local variable is not moved implicitly on
    // return.
    if (!mainProgram) return std::move(state.record);
    InitFunctionsInserter inserter(helper_, usage_, state);
    for (auto& program : programs) program->accept(inserter);
    // Has to happen before the second walk, which must also reach the init functions: their bodies
    // hold delegation calls to rewrite.
    TransformationHelper::runPendingCallbacks(inserter.pending);
    // Without an init function no call chose a converted overload: the replacer's walk of
    // the whole program would change nothing.
    if (state.initFunctions.empty()) return std::move(state.record);
    // `state` is given away here and must not be read below; the record comes back through the
    // replacer.
    CallReplacer replacer(helper_, usage_, std::move(state));
    for (auto& program : programs) program->accept(replacer);
    return replacer.takeRecord();
  }

 private:
  TransformationHelper& helper_;
  DceResult& usage_;
};

}  // namespace

// Both arguments are kept by reference and have to outlive the returned transformer.
std::unique_ptr<IOverloadConstructorsTransformer> createOverloadConstructorsTransformer(TransformationHelper& context,
                                                                                        DceResult& usage) {
  return std::make_unique<OverloadConstructorsTransformerImpl>(context, usage);
}

}  // namespace kelv::frontend
