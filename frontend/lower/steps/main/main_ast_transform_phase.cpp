/*
 * Main lowering walk over the statements, loops, functions and declarations of each program. A
 * visited child may queue statements in pending_, and the nearest enclosing statement list puts
 * them right before the statement being walked. Places where that position would be wrong, such as
 * branches and loop conditions, collect the queue themselves. Context such as the current class,
 * the nesting flag and the function stack is set on entry and restored on exit. Members created on
 * the way are committed after the last program.
 */
#include "frontend/lower/steps/main/main_ast_transform_phase.h"

#include <algorithm>
#include <iterator>

#include "frontend/link/stdlib_symbols.h"
#include "frontend/lower/kit/transform_utils.h"
#include "frontend/lower/services/conversions/conversion_generator.h"
#include "frontend/lower/services/internal_functions/internal_func_generator.h"
#include "frontend/lower/services/rtti/rtti_generator_helper.h"
#include "frontend/lower/steps/main/main_phase_impl.h"
#include "frontend/type/utils/primitive_wrapper_mapper.h"
#include "parser/ast/annotations.h"
#include "parser/ast/global_annotations.h"
#include "parser/ast/phase_flags.h"
#include "parser/ast/queries.h"
#include "parser/ast/transformation_annotations.h"

namespace kelv::frontend {

using namespace parser;
namespace ga = global_annotation;

// The services are kept by reference and must outlive the phase; the three helper transformers are
// created here and owned by it.
MainAstTransformPhase::MainAstTransformPhase(StdlibSymbols& stdlib, PrimitiveWrapperMapper& wrapperMapper,
                                             ModifiersResolver& modifiers, ITypeUtils& typeUtils,
                                             TransformUtils& transformUtils, TransformationHelper& context,
                                             IRttiGeneratorHelper& rttiHelper, IClosureGenerator& closureGenerator,
                                             IInternalFuncGenerator& internalFunctionGenerator,
                                             IConversionGenerator& conversionGenerator)
    : stdlib_(stdlib),
      wrappers_(wrapperMapper),
      modifiers_(modifiers),
      typeUtils_(typeUtils),
      utils_(transformUtils),
      libraryIncluded_(stdlib.hasStandardLibrary()),
      context_(context),
      nodes_(context.nodeCreator()),
      rtti_(rttiHelper),
      closures_(closureGenerator),
      internalFunctions_(internalFunctionGenerator),
      conversions_(conversionGenerator),
      forEachGenerator_(createForEachGenerator(stdlib, wrapperMapper, context, conversionGenerator)),
      tryCatchTransformer_(createTryCatchTransformer(stdlib, wrapperMapper, context)),
      nativeMethodGenerator_(createNativeMethodGenerator(stdlib, modifiers, context)) {
  // The slot stacks must be on before the walk starts: the foreach generator replaces a loop
  // through the slot on top of the statement stack.
  trackExpressionSlots = true;
  trackStatementSlots = true;
}

MainAstTransformPhase::~MainAstTransformPhase() = default;

void MainAstTransformPhase::run(Programs& programs) {
  for (auto& program : programs) {
    // The deferral covers one program: it opens before the walk, and its finisher, if there is
    // one, runs after the walk with the per-program state already reset.
    auto finisher = rtti_.beginDeferral();
    currentProgram_ = program.get();
    program->accept(*this);
    currentProgram_ = nullptr;
    // Reset so that the next program does not start from a type remembered from this one.
    lastRegistered_ = KelvType();
    if (finisher) finisher();
  }
  // Commits wait until no tree is being walked. The foreach generator keeps its own list, so it
  // needs its own call.
  TransformationHelper::runPendingCallbacks(commits_);
  forEachGenerator_->finish();
}

// ---- statement lists -------------------------------------------------------------------

namespace {

// Statements queued while one statement of a list was visited, to go right before it.
struct QueuedBefore {
  Statement* statement;  // as it stands in the list once visited
  MainAstTransformPhase::StatementList queued;
};

// Places every queue before its statement in one pass over the list, so that a long list
// with many queues is not shifted once per queue.
void placeQueues(MainAstTransformPhase::StatementList& list, std::vector<QueuedBefore>& queues) {
  // With list [a, b, c], x and y queued before b and z before c, the positions are 1 and 2 and
  // three slots are added. Filling from the back puts c at 5, z at 4, b at 3, y at 2 and x at 1,
  // while a stays at 0.
  std::vector<std::size_t> positions;
  positions.reserve(queues.size());
  std::size_t added = 0;
  // A single scan works because walkStatementList makes the queues in list order. If a statement
  // was moved or removed, the scan ends with fewer positions than queues.
  for (std::size_t index = 0; index < list.size() && positions.size() < queues.size(); ++index) {
    if (list[index].get() != queues[positions.size()].statement) continue;
    added += queues[positions.size()].queued.size();
    positions.push_back(index);
  }
  if (positions.size() < queues.size() || queues.size() == 1) {
    // One queue shifts the list once anyway; otherwise the list was reordered under the
    // walk: each queue goes before its statement where it now stands.
    for (auto& queue : queues) {
      // A statement that has left the list is not found, so its queue goes to the end of the list.
      auto position =
          std::find_if(list.begin(), list.end(), [&](const auto& slot) { return slot.get() == queue.statement; });
      list.insert(position, std::make_move_iterator(queue.queued.begin()), std::make_move_iterator(queue.queued.end()));
    }
    return;
  }
  // From the back, each statement moves once to its final place.
  std::size_t read = list.size();
  // The old size was saved first. The new slots at the end are null until the loop below fills
  // them.
  list.resize(list.size() + added);
  std::size_t write = list.size();
  // The write index stays at or above the read index, so no unread statement is overwritten. Once
  // the first queue is placed the two meet, and the statements before it need no move.
  for (std::size_t queue = queues.size(); queue-- > 0;) {
    while (read > positions[queue] + 1) list[--write] = std::move(list[--read]);
    list[--write] = std::move(list[--read]);
    auto& queued = queues[queue].queued;
    // Written from its last statement to its first, which keeps the order in which the statements
    // were queued.
    for (std::size_t k = queued.size(); k-- > 0;) list[--write] = std::move(queued[k]);
  }
}

}  // namespace

void MainAstTransformPhase::walkStatementList(Node& owner, StatementList& list) {
  // What an enclosing statement queued belongs before that statement, not into this list
  // (the body of a function expression among its operands, for one).
  StatementList outer = std::move(pending_);
  // A moved-from vector is not guaranteed to be empty, so it is cleared before new statements are
  // queued.
  pending_.clear();
  std::vector<QueuedBefore> queues;
  // Statements appended to the list while it is walked are walked as well.
  for (std::size_t index = 0; index < list.size(); ++index) {
    visitChildStatement(list[index]);
    if (pending_.empty()) continue;
    for (auto& statement : pending_) statement->parent = &owner;
    // The pointer is read after the visit because the visit may have replaced the node, as a
    // lowered foreach does. Queues are set aside and not inserted at once, so the index stays
    // right and the queued statements are not walked again.
    queues.push_back({list[index].get(), std::move(pending_)});
    pending_.clear();
  }
  if (!queues.empty()) placeQueues(list, queues);
  // Gives the enclosing statement its queue back, so that its own list can place it.
  pending_ = std::move(outer);
}

void MainAstTransformPhase::visitNestedStatement(StatementPtr& slot) {
  if (!slot) return;
  // For a body or branch that is not itself in a list. What it queues has to run inside it: placed
  // before an enclosing if, it would run even when the branch is not taken.
  StatementList outer = std::move(pending_);
  pending_.clear();
  visitChildStatement(slot);
  if (!pending_.empty()) {
    // A single statement is wrapped here so that the queue has a place in front of it.
    BlockStatement& block = context_.ensureBlock(slot);
    for (auto& statement : pending_) statement->parent = &block;
    block.body.insert(block.body.begin(), std::make_move_iterator(pending_.begin()),
                      std::make_move_iterator(pending_.end()));
    pending_.clear();
  }
  pending_ = std::move(outer);
}

MainAstTransformPhase::StatementList MainAstTransformPhase::visitCollectingPending(ExpressionPtr& slot) {
  // Hands the caller what an expression queued instead of leaving it in pending_. Loops use this
  // for parts that run once per round, where a place before the loop would run the statements just
  // once.
  StatementList outer = std::move(pending_);
  pending_.clear();
  visitChildExpression(slot);
  StatementList collected = std::move(pending_);
  pending_ = std::move(outer);
  return collected;
}

void MainAstTransformPhase::appendPending(StatementList statements) {
  // Appended behind what is already queued, so statements keep the order in which they were made.
  for (auto& statement : statements) pending_.push_back(std::move(statement));
}

void MainAstTransformPhase::visit(Program& node) { walkStatementList(node, node.body); }
void MainAstTransformPhase::visit(BlockStatement& node) { walkStatementList(node, node.body); }
void MainAstTransformPhase::visit(ModuleDeclaration& node) { walkStatementList(node, node.body); }
// A case body is a list of its own, so queued statements stay inside the case that needs them.
void MainAstTransformPhase::visit(SwitchCase& node) { walkStatementList(node, node.consequent); }

void MainAstTransformPhase::visit(ClassDeclaration& node) {
  // Saved because classes can nest: the outer class must be current again for the fields that
  // follow the inner one.
  ClassDeclaration* savedClass = currentClass_;
  currentClass_ = &node;
  for (auto& base : node.inherits) visitChildNode(base.get());
  walkStatementList(node, node.body);
  // Runs after the members were walked, while this class is still the current one.
  if (node.symbol) rtti_.addInterfaceMembers(*node.symbol);
  currentClass_ = savedClass;
}

void MainAstTransformPhase::visit(IfStatement& node) {
  // The test runs once, before either branch, so what it queues may go in front of the whole if.
  visitChildExpression(node.test);
  visitNestedStatement(node.consequent);
  visitNestedStatement(node.alternate);
}

void MainAstTransformPhase::visit(WithStatement& node) {
  visitChildExpression(node.object);
  visitNestedStatement(node.body);
}

// A label must stay on the statement it names, so what its statement queues goes before the
// label itself.
void MainAstTransformPhase::visit(LabeledStatement& node) { visitChildStatement(node.body); }

void MainAstTransformPhase::visit(WhileStatement& node) {
  StatementList testStatements = visitCollectingPending(node.test);
  visitNestedStatement(node.body);
  // The queued statements must run before each test, so the condition is rebuilt around them. With
  // nothing queued the loop keeps its shape.
  if (!testStatements.empty()) context_.rewriteWhileCondition(node, std::move(testStatements));
}

void MainAstTransformPhase::visit(DoWhileStatement& node) {
  // Body first, in source order: here the test is evaluated after the body.
  visitNestedStatement(node.body);
  StatementList testStatements = visitCollectingPending(node.test);
  if (testStatements.empty()) return;
  // The first-iteration flag is declared right before the loop: through the pending list.
  StatementList before;
  std::size_t index = 0;
  context_.rewriteDoWhileCondition(node, std::move(testStatements), before, index);
  // Placed by the enclosing list. Since pending_ holds statements for in front of the loop, this
  // keeps the flag outside the loop body.
  appendPending(std::move(before));
}

void MainAstTransformPhase::visit(ForStatement& node) {
  // The initialiser runs once, so its queue goes before the loop. The test and the update run
  // again each round and are collected apart.
  visitChildStatement(node.init);
  StatementList testStatements = visitCollectingPending(node.test);
  StatementList updateStatements = visitCollectingPending(node.update);
  visitNestedStatement(node.body);
  if (testStatements.empty() && updateStatements.empty()) return;
  StatementList before;
  std::size_t index = 0;
  context_.rewriteForCondition(node, std::move(testStatements), std::move(updateStatements), before, index);
  appendPending(std::move(before));
}

void MainAstTransformPhase::visit(TryStatement& node) {
  // The children come first, so the transformer receives blocks that are already lowered.
  visitChildren(node);
  tryCatchTransformer_->transform(node);
}

void MainAstTransformPhase::visit(ReturnStatement& node) {
  visitChildren(node);
  // The return node carries the type to convert to. Statements that the conversion queues go
  // before the return, where they still run.
  if (node.argument) conversions_.convert(node.argument, ga::getTypeOrNone(node), &pending_, kCoerceSameType);
}

// ---- foreach and for-in ------------------------------------------------------------------

void MainAstTransformPhase::normaliseLoopLeft(ForEach& loop, Statement& loopNode) {
  if (!loop.left) return;
  if (loop.left->kind == NodeKind::StatementModifier) {
    auto* wrapper = static_cast<StatementModifier*>(loop.left.get());
    // Modifiers can be nested, so this goes down to the one that directly holds the declaration.
    while (wrapper->modified && wrapper->modified->kind == NodeKind::StatementModifier) {
      wrapper = static_cast<StatementModifier*>(wrapper->modified.get());
    }
    if (!wrapper->modified) return;
    // Moved out before loop.left is assigned, because that assignment destroys the whole chain of
    // wrappers.
    StatementPtr innermost = std::move(wrapper->modified);
    innermost->parent = &loopNode;
    loop.left = std::move(innermost);
    return;
  }
  // An existing variable or member as target: for (o.k in d) body becomes
  // for (var t in d) { o.k = t; body }.
  ExpressionPtr* targetSlot = nullptr;
  // The expression can sit in either of two wrapper statements; a declaration matches neither and
  // is left as it is.
  if (auto* statement = nodeAs<ExpressionStatement>(loop.left)) {
    targetSlot = &statement->expression;
  } else if (auto* header = nodeAs<ForHeaderStatement>(loop.left)) {
    targetSlot = &header->expression;
  }
  if (!targetSlot || !*targetSlot) return;
  ExpressionPtr target = std::move(*targetSlot);
  // The type and the scope are read while the target is still owned here; building the assignment
  // moves it away.
  const KelvType targetType = ga::getTypeOrNone(*target);
  auto declarator = nodes_.createVariableDeclarator(nullptr, targetType, target->scope);
  auto temp = nodes_.createSymbolIdentifier(declarator->symbol, target->scope);
  auto assignment = nodes_.createAssignmentStatement(std::move(target), std::move(temp));
  std::vector<std::unique_ptr<VariableDeclarator>> declarators;
  declarators.push_back(std::move(declarator));
  StatementPtr declaration = nodes_.createVariableDeclaration(std::move(declarators), targetType);
  declaration->parent = &loopNode;
  loop.left = std::move(declaration);
  BlockStatement& body = context_.ensureBlock(loop.body);
  assignment->parent = &body;
  // Callers run this before they walk the body, so the new assignment is visited and lowered like
  // written code.
  body.body.insert(body.body.begin(), std::move(assignment));
}

void MainAstTransformPhase::receiveExternalElement(ForEach& loop) {
  auto* declaration = nodeAs<VariableDeclaration>(loop.left);
  if (!declaration) return;
  if (declaration->declarations.empty()) return;
  // Read before the declaration is released, since the loop is reached through its parent link.
  Node* loopNode = loop.left->parent;
  auto scope = declaration->scope;
  auto tempDeclarator = nodes_.createVariableDeclarator(nullptr, KelvType::externalType(), scope);
  auto tempIdentifier = nodes_.createSymbolIdentifier(tempDeclarator->symbol, scope);
  const KelvType declaredType = declaration->type ? ga::getTypeOrNone(*declaration->type) : KelvType();
  VariableDeclarator& first = *declaration->declarations.front();
  // foreach (RegExp r in c) becomes foreach (t in c) with the body starting var r = (RegExp) t,
  // where t is external. The cast is put in before the body is walked, so it is lowered along with
  // it.
  first.init = nodes_.createCastExpression(declaredType, std::move(tempIdentifier));
  first.init->parent = &first;
  std::unique_ptr<VariableDeclaration> variable(static_cast<VariableDeclaration*>(loop.left.release()));
  auto statement = nodes_.createVariableStatementFromDeclaration(std::move(variable));
  std::vector<std::unique_ptr<VariableDeclarator>> declarators;
  declarators.push_back(std::move(tempDeclarator));
  StatementPtr tempDeclaration = nodes_.createVariableDeclaration(std::move(declarators), KelvType::externalType());
  tempDeclaration->parent = loopNode;
  loop.left = std::move(tempDeclaration);
  BlockStatement& body = context_.ensureBlock(loop.body);
  statement->parent = &body;
  body.body.insert(body.body.begin(), std::move(statement));
}

void MainAstTransformPhase::visit(ForEachStatement& node) {
  // Comes first because the generator accepts just a variable declaration on the left and skips a
  // foreach with another form.
  normaliseLoopLeft(node, node);
  visitChildStatement(node.left);
  visitChildExpression(node.right);
  // Read before createValueOf replaces the expression, so the container check further down still
  // sees the type as written.
  const KelvType collectionType = ga::getTypeOrNone(*node.right);
  if (stdlib_.isDictionaryType(collectionType) || stdlib_.isArrayType(collectionType)) {
    conversions_.createValueOf(node.right);
  }
  // The generator repeats the collection in the test and in the element access. For foreach (x in
  // f()) the temporary makes f run once, before the loop.
  if (!utils_.isNonPropertyIdentifier(*node.right)) {
    pending_.push_back(context_.storeInTemp(node.right));
  }
  if (auto* declaration = nodeAs<VariableDeclaration>(node.left)) {
    const KelvType leftType = declaration->type ? ga::getTypeOrNone(*declaration->type) : KelvType();
    if (stdlib_.isRegExpType(leftType) && wrappers_.isExternalElementContainer(collectionType)) {
      receiveExternalElement(node);
    }
  }
  // The body is walked before the loop is lowered, so the counters, guards and bindings the
  // generator adds are not walked again.
  visitNestedStatement(node.body);
  forEachGenerator_->lowerForEach(node, statementSlots);
}

void MainAstTransformPhase::visit(ForInStatement& node) {
  normaliseLoopLeft(node, node);
  visitChildStatement(node.left);
  visitChildExpression(node.right);
  const KelvType collectionType = ga::getTypeOrNone(*node.right);
  if (stdlib_.isDictionaryType(collectionType) || stdlib_.isArrayType(collectionType)) {
    conversions_.createValueOf(node.right);
  }
  visitNestedStatement(node.body);
  // An empty stack gives a null slot, which lowerForIn answers by leaving the loop unchanged.
  forEachGenerator_->lowerForIn(node, statementSlots.empty() ? nullptr : statementSlots.back());
}

// ---- declarations ------------------------------------------------------------------------

void MainAstTransformPhase::visit(ExternalDeclarator& node) {
  if (node.name) visit(*node.name);
  visitChildExpression(node.init);
}

void MainAstTransformPhase::visit(VariableDeclarator& node) {
  EnclosingFunctionStack::Pop pop;
  // An instance field's initialiser is visited as part of the function that runs it, when the
  // class has one recorded. Static fields and local variables keep the enclosing function they are
  // in.
  if (currentClass_ && isFieldDeclarator(&node) && !isStaticFieldDeclarator(&node)) {
    if (Node* initializerFunction = annotation::getClassInfoPointer(*currentClass_)) {
      pop = enclosingFunctions_.pushScoped(initializerFunction);
    }
  }
  visitChildren(node);
  // Left before the conversion below. The pop is empty when nothing was pushed, hence the test.
  if (pop) pop();
  KelvType declaredType;
  if (auto* declaration = nodeAs<VariableDeclaration>(node.parent)) {
    if (declaration->type) declaredType = ga::getTypeOrNone(*declaration->type);
  }
  if (declaredType.isNone()) return;
  if (!node.init) {
    // A missing initialiser is filled in just for declarators that need a default; the result may
    // be null, and then the variable stays without one.
    if (needsDefaultInitializer(node)) {
      node.init = conversions_.topCast(declaredType, node.scope.lock());
      if (node.init) node.init->parent = &node;
    }
    return;
  }
  // Done after the children, so the conversion wraps an initialiser that is already lowered, and
  // what it queues goes before the declaration.
  conversions_.convert(node.init, declaredType, &pending_, kCoerceSameType);
}

void MainAstTransformPhase::visit(FunctionDeclaration& node) {
  const bool savedNested = nested_;
  // Tested before the push, since afterwards the stack would include this function itself. The
  // flag is only switched on here, not off.
  if (enclosingFunctions_.currentMethod()) nested_ = true;
  auto pop = enclosingFunctions_.pushScoped(&node);
  // Declared before the walk, because code built while visiting the body may refer to the alias.
  if (phase_flags::needsThisAlias(node) && node.body) context_.declareThisAlias(node);
  if (annotation::isNative(node) && nativeMethodGenerator_->replacesBody(node)) {
    // The written body is thrown away for the forwarding one: lowering it would make nothing.
    visitChildNode(node.returnType.get());
    visitChildNode(node.name.get());
    for (auto& parameter : node.params) visitChildNode(parameter.get());
    visitGenericParameters(node.genericParams);
  } else {
    visitChildren(node);
  }
  if (annotation::isNative(node)) {
    // Generators run after the signature was visited and while the function is still on the stack.
    // A function marked both native and internal takes the native path.
    nativeMethodGenerator_->generate(node);
  } else if (annotation::isInternal(node)) {
    internalFunctions_.generate(node);
  }
  pop();
  nested_ = savedNested;
}

void MainAstTransformPhase::visit(ConstructorDeclaration& node) {
  auto pop = enclosingFunctions_.pushScoped(&node);
  // As for functions, the alias has to exist before the body is walked; the nesting flag is left
  // as it was.
  if (phase_flags::needsThisAlias(node) && node.body) context_.declareThisAlias(node);
  visitChildren(node);
  pop();
}

void MainAstTransformPhase::visit(FunctionExpression& node) {
  const bool savedNested = nested_;
  // Set either way, unlike for declarations: an expression outside a method clears the flag for
  // its body. It has to be read before the push below.
  nested_ = enclosingFunctions_.currentMethod() != nullptr;
  // On the stack too: descriptors built inside read the method's alias of `this`.
  auto pop = enclosingFunctions_.pushScoped(&node);
  visitChildren(node);
  pop();
  nested_ = savedNested;
}

// ---- factory -----------------------------------------------------------------------------

std::unique_ptr<IMainAstTransformPhase> createMainAstTransformPhase(
    StdlibSymbols& stdlib, PrimitiveWrapperMapper& wrapperMapper, ModifiersResolver& modifiers, ITypeUtils& typeUtils,
    TypeCheckerServices&, TransformUtils& transformUtils, TransformationHelper& context,
    IRttiGeneratorHelper& rttiHelper, IClosureGenerator& closureGenerator,
    IInternalFuncGenerator& internalFunctionGenerator, IConversionGenerator& conversionGenerator) {
  return std::make_unique<MainAstTransformPhase>(stdlib, wrapperMapper, modifiers, typeUtils, transformUtils, context,
                                                 rttiHelper, closureGenerator, internalFunctionGenerator,
                                                 conversionGenerator);
}

}  // namespace kelv::frontend
