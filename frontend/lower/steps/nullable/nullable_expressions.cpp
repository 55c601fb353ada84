// Expressions on optional values: ?. and ?? become conditionals, a read o[i] of an optional o
// tests o first, and a write into an array element checks the index.
#include "frontend/link/stdlib_symbols.h"
#include "frontend/lower/kit/marker_record.h"
#include "frontend/lower/kit/split_queries.h"
#include "frontend/lower/kit/transform_utils.h"
#include "frontend/lower/kit/transformation_helper.h"
#include "frontend/lower/kit/typed_node_creator.h"
#include "frontend/lower/services/splitter/ast_splitter.h"
#include "frontend/lower/steps/nullable/nullable_lowering.h"
#include "parser/ast/global_annotations.h"
#include "parser/ast/queries.h"
#include "symbol_table/symbol.h"

namespace kelv::frontend {

using namespace parser;
namespace ga = global_annotation;

// The cast relies on the copy of an expression being an expression itself; release() gives up
// ownership so that the new pointer takes it over.
std::unique_ptr<Expression> cloneExpression(const Expression& expression) {
  return std::unique_ptr<Expression>(static_cast<Expression*>(expression.clone().release()));
}

// A node without a recorded type counts as not optional.
bool hasOptionalType(const Node& node) {
  const KelvType* type = ga::findType(node);
  return type != nullptr && type->getTag() == KelvType::Optional;
}

// A node whose type is missing or not optional is left as it is, so callers need no test of their
// own.
void retype(Node& node) {
  const KelvType* type = ga::findType(node);
  if (type != nullptr && type->getTag() == KelvType::Optional) ga::setType(node, type->stripOptional());
}

NullableTransformerImpl::NullableTransformerImpl(StdlibSymbols& stdlib, TransformationHelper& helper,
                                                 ModifiersResolver& modifiers, TransformUtils& utils,
                                                 IAstSplitter& splitter)
    : NewStmtsInserterVisitor(helper),
      stdlib_(stdlib),
      helper_(helper),
      creator_(helper.nodeCreator()),
      modifiers_(modifiers),
      utils_(utils),
      splitter_(splitter) {
  // Slot tracking must be on before the walk: slotOf and the visit of expression statements
  // replace a node through the pointer that owns it, which they take from these stacks.
  trackExpressionSlots = true;
  trackStatementSlots = true;
}

void NullableTransformerImpl::transform(Programs& programs) {
  for (auto& program : programs) {
    program->accept(*this);
    // The queue holds bare pointers to statements of the program just walked, so it is split and
    // emptied before the next program is visited.
    splitter_.split(queuedAfterVariables_);
    queuedAfterVariables_.clear();
  }
  // Runs once, after the last program, because the throwing function is shared by the array writes
  // of the whole run.
  TransformationHelper::runPendingCallbacks(commits_);
}

void NullableTransformerImpl::transform(Programs& programs, const MarkedDeclarations& holders) {
  holders_ = &holders;
  transform(programs);
  // The record is borrowed for this one call. Without the reset, a later transform without a
  // record would skip declarations by a stale one.
  holders_ = nullptr;
}

// Without a record nothing is skipped.
bool NullableTransformerImpl::mayHoldOperations(const Node& node) const {
  return holders_ == nullptr || holders_->holds(node);
}

// Skipping a declaration skips its whole subtree, so an operation is reached only if the record
// answers yes for the program and for the modules, classes and functions around it.
void NullableTransformerImpl::visit(Program& node) {
  if (mayHoldOperations(node)) NewStmtsInserterVisitor::visit(node);
}
void NullableTransformerImpl::visit(ModuleDeclaration& node) {
  if (mayHoldOperations(node)) NewStmtsInserterVisitor::visit(node);
}
void NullableTransformerImpl::visit(ClassDeclaration& node) {
  if (mayHoldOperations(node)) NewStmtsInserterVisitor::visit(node);
}
void NullableTransformerImpl::visit(FunctionDeclaration& node) {
  if (mayHoldOperations(node)) NewStmtsInserterVisitor::visit(node);
}
void NullableTransformerImpl::visit(ConstructorDeclaration& node) {
  if (mayHoldOperations(node)) NewStmtsInserterVisitor::visit(node);
}

// Only the innermost tracked slot can belong to the node being visited, and the comparison proves
// that it does. On null the callers leave the node as it stands, since they have no owner to put a
// replacement into.
NullableTransformerImpl::ExpressionPtr* NullableTransformerImpl::slotOf(Expression& node) {
  if (expressionSlots.empty() || expressionSlots.back()->get() != &node) return nullptr;
  return expressionSlots.back();
}

// Call this before retype: once the optional type is stripped, the kind is lost and the answer
// falls back to the null literal. Copying the expression keeps whichever empty value it holds at
// run time.
NullableTransformerImpl::ExpressionPtr NullableTransformerImpl::emptyValueOf(const Expression& expression) {
  const KelvType& type = ga::getTypeOrNone(expression);
  if (type.getTag() == KelvType::Optional) {
    if (type.getOptionalKind() == 1) return creator_.createUndefinedLiteral(expression.scope);
    if (type.getOptionalKind() == 2) return cloneExpression(expression);
  }
  return creator_.createNullLiteral(expression.scope);
}

// For a?.b the slot ends up holding a != null ? a.b : null, or undefined in place of null,
// depending on the type of a. The member may be the slot's expression itself or the callee inside
// it.
void NullableTransformerImpl::guardByObject(ExpressionPtr& slot, MemberExpression& member) {
  Expression& object = *member.object;
  // The test and the empty value are both taken while the object still has its optional type,
  // which retype removes below.
  ExpressionPtr test = helper_.createEqualityTest(true, cloneExpression(object));
  ExpressionPtr empty = emptyValueOf(object);
  member.optional = false;
  retype(object);
  // The parent is read before the slot is moved into the conditional, which then takes the old
  // expression's place under it.
  Node* parent = slot->parent;
  auto conditional = creator_.createConditionalExpression(std::move(test), std::move(slot), std::move(empty));
  if (parent != nullptr) creator_.setParent(*parent, *conditional);
  slot = std::move(conditional);
}

// Children go first, so in a chain such as a?.b?.c the inner link is already a conditional when
// the outer one is examined. A callee is left to the call's visit: guarding only a?.f in a?.f()
// would go on to call the empty value.
void NullableTransformerImpl::visit(MemberExpression& node) {
  visitChildren(node);
  if (!node.object) return;
  const bool safeNavigation = !node.computed && node.optional && !isCallee(&node);
  const bool optionalIndexed = node.computed && hasOptionalType(*node.object);
  // A target keeps its form: the statement that holds it tests the object instead.
  if (!(safeNavigation || optionalIndexed) || isAssignmentTarget(&node)) return;
  if (ExpressionPtr* slot = slotOf(node)) guardByObject(*slot, node);
}

// The guard wraps the whole call, so a?.f(x) becomes a != null ? a.f(x) : null and x is not
// evaluated when a is empty. The optional flag is still set here because the member's own visit
// passed over callees.
void NullableTransformerImpl::visit(CallExpression& node) {
  visitChildren(node);
  Node* callee = skipTransparentWrappers(node.callee.get(), 1);
  auto* member = nodeAs<MemberExpression>(callee);
  if (!member) return;
  if (!member->optional || !member->object) return;
  if (ExpressionPtr* slot = slotOf(node)) guardByObject(*slot, *member);
}

void NullableTransformerImpl::visit(BinaryExpression& node) {
  visitChildren(node);
  if (node.op != BinaryExpression::NullCoalescing || !node.left || !node.right) return;
  ExpressionPtr* slot = slotOf(node);
  if (slot == nullptr) return;
  // The type is copied and the parent noted now, because storing the conditional in the slot at
  // the end destroys this node.
  const KelvType type = ga::getTypeOrNone(node);
  Node* parent = node.parent;
  // The left side is evaluated once: (t = a, t != null ? t : b) unless a reads the same twice.
  ExpressionPtr held = heldOnce(node.left);
  ExpressionPtr test = helper_.createEqualityTest(true, cloneExpression(*node.left));
  // The left side may still have an optional type; the cast gives this branch the type of the
  // whole expression.
  ExpressionPtr value = helper_.createUnsafeCast(std::move(node.left), type);
  ExpressionPtr conditional =
      creator_.createConditionalExpression(std::move(test), std::move(value), std::move(node.right), type);
  if (held) conditional = sequenceOf(std::move(held), std::move(conditional));
  if (parent != nullptr) creator_.setParent(*parent, *conditional);
  *slot = std::move(conditional);
}

// When the expression does not read the same a second time: moves it into a new temporary,
// leaves a read of that in its place and returns the assignment. Null otherwise.
NullableTransformerImpl::ExpressionPtr NullableTransformerImpl::heldOnce(ExpressionPtr& expression) {
  if (!expression || isSafeToEvaluateTwice(expression.get(), modifiers_)) return nullptr;
  return intoTemporary(expression);
}

// The expression must not be null. On return its slot holds a read of the temporary, and the
// caller has to place the returned assignment so that it runs before that read.
NullableTransformerImpl::ExpressionPtr NullableTransformerImpl::intoTemporary(ExpressionPtr& expression) {
  Node* parent = expression->parent;
  const KelvType type = ga::getTypeOrNone(*expression);
  const auto scope = expression->scope;
  CreatedVariable temp = creator_.createAssignedLaterVariable(type, scope);
  sink().insertBefore(std::move(temp.statement));
  ExpressionPtr assignment = creator_.createAssignmentExpression(
      AssignmentExpression::Assign, creator_.createSymbolIdentifier(temp.symbol, scope), std::move(expression), type);
  expression = creator_.createSymbolIdentifier(temp.symbol, scope);
  // The new read takes over the parent of the expression it replaces.
  expression->parent = parent;
  return assignment;
}

// The sequence has the value of the second expression; the first runs only for its effect.
NullableTransformerImpl::ExpressionPtr NullableTransformerImpl::sequenceOf(ExpressionPtr first, ExpressionPtr second) {
  TypedNodeCreator::ExpressionList sequence;
  sequence.push_back(std::move(first));
  sequence.push_back(std::move(second));
  return creator_.createSequenceExpression(std::move(sequence));
}

// The children are lowered first, so the copies of array and index made for the check contain no
// operation still waiting to be lowered.
void NullableTransformerImpl::visit(AssignmentExpression& node) {
  visitChildren(node);
  if (!utils_.isArrayElementAssignment(node)) return;
  if (ExpressionPtr* slot = slotOf(node)) guardArrayWrite(*slot, node);
}

// i < a.length && i >= 0 ? (a[i] = v) : <throw>: a write outside the array must not be lost
// without a word.
void NullableTransformerImpl::guardArrayWrite(ExpressionPtr& slot, AssignmentExpression& assignment) {
  auto& target = static_cast<MemberExpression&>(*assignment.left);
  if (!target.object || !target.property) return;
  const auto scope = assignment.scope;
  const KelvType type = ga::getTypeOrNone(assignment);
  ExpressionPtr array = cloneExpression(*target.object);
  const KelvType& arrayType = ga::getTypeOrNone(*array).stripOptional();
  ExpressionPtr length;
  SymbolPtr lengthMember;
  // The length symbol of the library's array class is used only when the object is known to be an
  // array. Otherwise length is read by name from the object cast to the external type.
  if (stdlib_.hasStandardLibrary() && (arrayType.isArray() || stdlib_.isArrayType(arrayType))) {
    if (auto arrayClass = std::static_pointer_cast<symbol_table::MemberedSymbol>(stdlib_.getArrayClass())) {
      lengthMember = arrayClass->findMember("length");
    }
  }
  if (lengthMember) {
    length = creator_.createSymbolReference(std::move(array), lengthMember, KelvType::intType());
  } else {
    length = creator_.createMemberAccess(helper_.createUnsafeCast(std::move(array), KelvType::externalType()), "length",
                                         KelvType::intType());
  }
  // Valid indexes run from 0 to length - 1. With length 3, index 3 fails this comparison, while -1
  // passes it and is caught by the next one.
  auto below = creator_.createBinaryExpression(BinaryExpression::Less, cloneExpression(*target.property),
                                               std::move(length), KelvType::boolType());
  auto notNegative = creator_.createBinaryExpression(BinaryExpression::GreaterEqual, cloneExpression(*target.property),
                                                     creator_.createNumericLiteral(0, scope, KelvType::intType()),
                                                     KelvType::boolType());
  auto test = creator_.createLogicalExpression(LogicalExpression::And, std::move(below), std::move(notNegative));
  // A value that may throw runs first, as it would before the write: (t = v, <check> ? (a[i] = t) : <throw>).
  ExpressionPtr valueFirst;
  // With a[i] = f() the call must run even if i is out of range, and the check then sees the
  // length that f() leaves behind. An inert value stays in place and needs no temporary.
  if (assignment.right && !isInertValue(assignment.right.get(), modifiers_))
    valueFirst = intoTemporary(assignment.right);
  Node* parent = slot->parent;
  // The slot owns the assignment, so the write moves into the first branch and happens only after
  // the test succeeds.
  ExpressionPtr guarded =
      creator_.createConditionalExpression(std::move(test), std::move(slot), outOfBoundsFailure(type, scope), type);
  if (valueFirst) guarded = sequenceOf(std::move(valueFirst), std::move(guarded));
  if (parent != nullptr) creator_.setParent(*parent, *guarded);
  slot = std::move(guarded);
}

// <out of bounds>(), the one function whose body is throw new
// System.Exceptions.IndexOutOfBoundsException(); undefined when the library is not there.
NullableTransformerImpl::ExpressionPtr NullableTransformerImpl::outOfBoundsFailure(
    const KelvType& type, const std::weak_ptr<symbol_table::Scope>& scope) {
  // The function is made at the first guarded write and reused by later ones, also in other
  // programs. Its insertion is queued in commits_ and runs at the end of transform.
  if (!outOfBounds_) {
    SymbolPtr constructor = outOfBoundsConstructor();
    if (!constructor) return creator_.createUndefinedLiteral(scope);
    CommitCallback commit;
    outOfBounds_ = helper_.addThrowingFunction(
        {},
        [&](TransformationHelper::ExpressionList, const TransformationHelper::ScopeRef& bodyScope) -> ExpressionPtr {
          return creator_.createNewExpression(constructor, {}, bodyScope);
        },
        commit);
    commits_.push_back(std::move(commit));
  }
  ExpressionPtr call = creator_.createMethodCall(outOfBounds_, {}, scope);
  // The call stands in for the assignment's value in the other branch, so it gets the same type
  // and the conditional keeps a single type.
  ga::setType(*call, type);
  return call;
}

// Null when the library, the exception class or its constructor cannot be found, or when the
// overload set is empty.
NullableTransformerImpl::SymbolPtr NullableTransformerImpl::outOfBoundsConstructor() {
  SymbolPtr constructor;
  if (stdlib_.hasStandardLibrary()) {
    if (auto exception = stdlib_.findSymbolByFqnOrNull("System.Exceptions.IndexOutOfBoundsException")) {
      constructor = std::static_pointer_cast<symbol_table::MemberedSymbol>(exception)->findMember("<this>");
      if (constructor && constructor->kind == symbol_table::OverloadedKind) {
        const auto& overloads = symbol_table::getOverloadSet(*constructor);
        // Of several constructors the first is taken, and outOfBoundsFailure calls it without
        // arguments.
        constructor = overloads.empty() ? nullptr : overloads.front();
      }
    }
  }
  return constructor;
}

}  // namespace kelv::frontend
