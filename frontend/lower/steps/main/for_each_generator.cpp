/*
 * Turns foreach and for-in loops into plain loops, picking the form from the static type of the
 * collection. Arrays get a counted loop, typed dictionaries a key loop that skips inherited keys,
 * and untyped values get both forms under a runtime test. The caller must have walked the loop's
 * children already, and for foreach must have made the collection cheap to repeat, because it is
 * cloned into several places. A lowered foreach replaces the node in its slot, so the statement
 * passed in is gone afterwards. The class tag table is shared by the programs, and finish must run
 * after the walks to commit it.
 */
#include "frontend/lower/steps/main/for_each_generator.h"

#include <string>
#include <utility>

#include "frontend/lower/kit/transformation_helper.h"
#include "frontend/lower/services/conversions/conversion_generator.h"
#include "parser/ast/annotations.h"
#include "parser/ast/clone.h"
#include "parser/ast/global_annotations.h"
#include "symbol_table/scope.h"

namespace kelv::frontend {

using namespace parser;
namespace ga = global_annotation;

bool isArrayLike(const KelvType& type) {
  const auto tag = type.getTag();
  return tag == KelvType::Array || tag == KelvType::MixedArray || tag == KelvType::NestedExternalArray;
}

namespace {

// Values of such a function type are walked by key even without operator info. bindElement then
// finds no element type and falls back to external.
bool isCallableReturningExternal(const KelvType& type) {
  return type.getTag() == KelvType::Callable && type.returnsExternal();
}

class ForEachGeneratorImpl : public IForLoopsTransformHelper {
 public:
  ForEachGeneratorImpl(TransformationHelper& context, IConversionGenerator& conversions)
      : nodes_(context.nodeCreator()), context_(context), conversions_(conversions) {}

  void lowerForEach(ForEachStatement& statement, const std::vector<StatementSlot>& statementSlots) override;
  void lowerForIn(ForInStatement& statement, StatementSlot slot) override;
  // Runs the commit left by classTags. When no untyped foreach was met there is nothing queued.
  void finish() override { TransformationHelper::runPendingCallbacks(pendingCompletions_); }

 private:
  using ExpressionPtr = TypedNodeCreator::ExpressionPtr;
  using StatementPtr = TypedNodeCreator::StatementPtr;
  using SymbolPtr = std::shared_ptr<symbol_table::Symbol>;
  using ScopeRef = std::weak_ptr<symbol_table::Scope>;

  ScopeRef bodyScope(StatementPtr& body);
  void bindElement(ForEach& loop, const SymbolPtr& indexOrKey, const ScopeRef& scope, const KelvType& info);
  void addOwnPropertyGuard(const Expression& collection, BlockStatement& body, const SymbolPtr& key,
                           const ScopeRef& scope);
  ExpressionPtr lengthOf(const Expression& collection);
  StatementPtr lowerArrayForEach(ForEachStatement& statement);
  StatementPtr lowerDictionaryForEach(ForEachStatement& statement);
  void lowerExternalForEach(ForEachStatement& statement, const std::vector<StatementSlot>& statementSlots);
  const SymbolPtr& classTags();

  static void insertAtStart(BlockStatement& body, std::vector<StatementPtr> statements) {
    for (auto& statement : statements) statement->parent = &body;
    body.body.insert(body.body.begin(), std::make_move_iterator(statements.begin()),
                     std::make_move_iterator(statements.end()));
  }

  // References to objects owned elsewhere, which must outlive this generator.
  TypedNodeCreator& nodes_;
  TransformationHelper& context_;
  IConversionGenerator& conversions_;
  SymbolPtr classTagsSymbol_;
  // Filled by classTags and emptied into the trees by finish, so finish has to come after the last
  // loop is lowered.
  std::vector<CommitCallback> pendingCompletions_;
};

ForEachGeneratorImpl::ScopeRef ForEachGeneratorImpl::bodyScope(StatementPtr& body) {
  // May put a new block into the slot, so pointers to the old body statement should not be taken
  // as the body after this.
  BlockStatement& block = context_.ensureBlock(body);
  // The first statement already lives in the scope inside the block, so new loop variables join it
  // there. An empty body has no statement to ask, hence the child scope; if the block's own scope
  // has expired the result is empty.
  if (!block.body.empty()) return block.body.front()->scope;
  auto own = block.scope.lock();
  return own ? own->createChildScope("") : nullptr;
}

// The body begins var <e> = <coll>[<i or k>]; var x = <e converted to x's type>;
void ForEachGeneratorImpl::bindElement(ForEach& loop, const SymbolPtr& indexOrKey, const ScopeRef& scope,
                                       const KelvType& info) {
  // Takes the declaration out of the loop, leaving loop.left null. The cast relies on lowerForEach
  // having checked the node kind.
  std::unique_ptr<VariableDeclaration> declaration(static_cast<VariableDeclaration*>(loop.left.release()));
  VariableDeclarator& variable = *declaration->declarations.front();
  // A loop variable without a written type is treated as external, which makes the conversion
  // below target external too.
  const KelvType declaredType = declaration->type ? ga::getTypeOrNone(*declaration->type) : KelvType::externalType();
  const KelvType collectionType = ga::getTypeOrNone(*loop.right);
  KelvType elementType;
  // For foreach (double x in ints) over an int[] the element is int and is then converted to
  // double. A nested external array takes the declared type, so both sides agree. A mixed array
  // arrives in the last branch without info, so its elements are external.
  if (collectionType.getTag() == KelvType::NestedExternalArray) {
    elementType = declaredType;
  } else if (collectionType.getTag() == KelvType::Array) {
    elementType = collectionType.getElementType();
  } else {
    elementType = info.isNone() ? KelvType::externalType() : info;
  }
  // A clone, because the original expression is still needed for the loop header or for the guard.
  auto element = nodes_.createMemberExpression(cloneAs<Expression>(*loop.right),
                                               nodes_.createSymbolIdentifier(indexOrKey, scope), elementType);
  // The element goes into its own variable first, so the conversion works on a plain identifier
  // and the collection is indexed once per round.
  CreatedVariable holder = nodes_.createVariableStatement(std::move(element), elementType, scope);
  variable.init = nodes_.createSymbolIdentifier(holder.symbol, scope);
  variable.init->parent = &variable;
  // Null stands where the main step passes its queue of pending statements: code queued there
  // would land outside the body, before the element is read.
  conversions_.convert(variable.init, declaredType, nullptr, kUnsafeCastFallback);
  std::vector<StatementPtr> statements;
  // The holder has to come first, since the declared variable's initialiser reads it.
  statements.push_back(std::move(holder.statement));
  statements.push_back(nodes_.createVariableStatementFromDeclaration(std::move(declaration)));
  insertAtStart(context_.ensureBlock(loop.body), std::move(statements));
}

// if (!{}.hasOwnProperty.call(<coll>, <k>)) continue;
void ForEachGeneratorImpl::addOwnPropertyGuard(const Expression& collection, BlockStatement& body, const SymbolPtr& key,
                                               const ScopeRef& scope) {
  TypedNodeCreator::ExpressionList arguments;
  arguments.push_back(cloneAs<Expression>(collection));
  arguments.push_back(nodes_.createSymbolIdentifier(key, scope));
  // Called through a fresh object because a dictionary may hold a key named hasOwnProperty, which
  // would hide the inherited method on the collection itself.
  auto call = nodes_.createCallExpression(context_.createObjectMethodCallee("hasOwnProperty", scope),
                                          std::move(arguments), KelvType::boolType());
  auto test = nodes_.createUnaryExpression(UnaryExpression::Not, std::move(call));
  std::vector<StatementPtr> statements;
  // The null label makes this continue apply to the innermost loop, which is the key loop, as the
  // guard sits directly in its body.
  statements.push_back(nodes_.createIfStatement(std::move(test), nodes_.createContinueStatement(nullptr, scope)));
  insertAtStart(body, std::move(statements));
}

// The length is read again at each test, so a body that appends to the array makes the loop run
// longer.
ForEachGeneratorImpl::ExpressionPtr ForEachGeneratorImpl::lengthOf(const Expression& collection) {
  // Compared with an index counted up from 0: any array's length compares as it is.
  return nodes_.createMemberAccess(cloneAs<Expression>(collection), "length", KelvType::intType());
}

// for (var <i> = 0; <i> < <coll>.length; ++<i>) { var <e> = <coll>[<i>]; var x = ...; body }
ForEachGeneratorImpl::StatementPtr ForEachGeneratorImpl::lowerArrayForEach(ForEachStatement& statement) {
  // Fetched before the body is extended, and used for the index as well as for the element
  // variables.
  const ScopeRef scope = bodyScope(statement.body);
  const KelvType& intType = KelvType::intType();
  auto index = nodes_.createVariableDeclarator(nodes_.createNumericLiteral(0, scope, intType), intType, scope);
  // The symbol is kept apart because the declarator moves into the list below, while the test, the
  // update and the element access still refer to it.
  SymbolPtr indexSymbol = index->symbol;
  std::vector<std::unique_ptr<VariableDeclarator>> declarators;
  declarators.push_back(std::move(index));
  auto init = nodes_.createVariableDeclaration(std::move(declarators), intType);
  auto test = nodes_.createBinaryExpression(BinaryExpression::Less, nodes_.createSymbolIdentifier(indexSymbol, scope),
                                            lengthOf(*statement.right), KelvType::boolType());
  auto update = nodes_.createUpdateExpression(UpdateExpression::Increment,
                                              nodes_.createSymbolIdentifier(indexSymbol, scope), true);
  // The none type says there is no operator info: the element type comes from the array type. With
  // a = [7, 8], the rounds bind a[0] = 7 and a[1] = 8, and the test 2 < 2 ends the loop.
  bindElement(statement, indexSymbol, scope, KelvType());
  return nodes_.createForStatement(std::move(init), std::move(test), std::move(update), std::move(statement.body));
}

// for (var <k> in <coll>) { if (!{}.hasOwnProperty.call(<coll>, <k>)) continue; var <e> = <coll>[<k>]; ... }
ForEachGeneratorImpl::StatementPtr ForEachGeneratorImpl::lowerDictionaryForEach(ForEachStatement& statement) {
  const KelvType info = annotation::getOperatorInfoType(statement);
  const ScopeRef scope = bodyScope(statement.body);
  // No initialiser, since the for-in header itself assigns the key.
  auto key = nodes_.createVariableDeclarator(nullptr, KelvType::externalType(), scope);
  SymbolPtr keySymbol = key->symbol;
  std::vector<std::unique_ptr<VariableDeclarator>> declarators;
  declarators.push_back(std::move(key));
  auto left = nodes_.createVariableDeclaration(std::move(declarators), KelvType::externalType());
  // The binding goes in first and the guard second. Both insert at the start, so the guard ends up
  // in front and an inherited key is skipped before its value is read or converted.
  bindElement(statement, keySymbol, scope, info);
  addOwnPropertyGuard(*statement.right, context_.ensureBlock(statement.body), keySymbol, scope);
  // The collection moves into the new loop last, after both steps above have cloned it.
  auto loop = nodes_.createForInStatement(std::move(left), std::move(statement.right), std::move(statement.body));
  // Carried over because the new loop replaces the annotated one, and the information would be
  // lost with it.
  if (!info.isNone()) annotation::setOperatorInfoType(*loop, info);
  return loop;
}

// The static field <tags> = ["[object Array]", ...] of the program-wide internal class.
const ForEachGeneratorImpl::SymbolPtr& ForEachGeneratorImpl::classTags() {
  // One table serves the loops of the whole run; later calls reuse its symbol.
  if (classTagsSymbol_) return classTagsSymbol_;
  CommitCallback commit;
  // The field can be filled and referred to at once, but its commit is held back for finish.
  VariableDeclaration* field =
      context_.addInternalField(TransformationHelper::kProgramTarget, KelvType::externalType(), nullptr, commit);
  pendingCompletions_.push_back(std::move(commit));
  VariableDeclarator& declarator = *field->declarations.front();
  TypedNodeCreator::ExpressionList tags;
  // Just membership counts, so the order has no effect on the test.
  for (const char* tag : {"[object Array]", "[object Arguments]", "[object HTMLCollection]", "[object NodeList]"}) {
    tags.push_back(nodes_.createStringLiteral(tag, declarator.scope));
  }
  declarator.init = nodes_.createArrayExpression(std::move(tags), KelvType::externalType(), declarator.scope);
  declarator.init->parent = &declarator;
  classTagsSymbol_ = declarator.symbol;
  return classTagsSymbol_;
}

// An untyped collection is iterated as an array when its class tag says so, else by its keys:
// if (~<tags>.indexOf({}.toString.call(<coll>))) <array loop> else <dictionary loop>. Labels
// around the loop are repeated on both branches.
void ForEachGeneratorImpl::lowerExternalForEach(ForEachStatement& statement,
                                                const std::vector<StatementSlot>& statementSlots) {
  // Climbs from the loop through the labels directly around it. With slots [block, a:, b:, loop]
  // it starts at 3 and stops at 1, so the statement starting at label a is what gets duplicated.
  // The stack must not be empty, which lowerForEach checks.
  std::size_t outermost = statementSlots.size() - 1;
  while (outermost > 0 && (*statementSlots[outermost - 1])->nodeKind() == NodeKind::LabeledStatement) --outermost;
  StatementPtr& duplicatedSlot = *statementSlots[outermost];
  const ScopeRef scope = statement.scope;
  // Cloned now, because lowering the original moves its collection into the new loop.
  ExpressionPtr tested = cloneAs<Expression>(*statement.right);

  // Copied before either branch is lowered, as lowering takes the declaration and the body out of
  // the foreach.
  StatementPtr copy = cloneAs<Statement>(*duplicatedSlot);
  StatementPtr* copyLoopSlot = &copy;
  // Goes down through the copied labels to the slot of the copied loop, so that just the loop is
  // replaced and the labels stay around it.
  while ((*copyLoopSlot)->nodeKind() == NodeKind::LabeledStatement) {
    copyLoopSlot = &static_cast<LabeledStatement&>(**copyLoopSlot).body;
  }
  {
    auto& copyLoop = static_cast<ForEachStatement&>(**copyLoopSlot);
    // Read up front: the old loop is destroyed once its slot receives the new one.
    Node* parent = copyLoop.parent;
    StatementPtr arrayForm = lowerArrayForEach(copyLoop);
    arrayForm->parent = parent;
    *copyLoopSlot = std::move(arrayForm);
  }
  {
    StatementPtr& loopSlot = *statementSlots.back();
    Node* parent = statement.parent;
    StatementPtr dictionaryForm = lowerDictionaryForEach(statement);
    dictionaryForm->parent = parent;
    // This destroys the statement passed in. What is still needed from it, its scope and the
    // tested expression, was taken earlier.
    loopSlot = std::move(dictionaryForm);
  }

  TypedNodeCreator::ExpressionList toStringArguments;
  toStringArguments.push_back(std::move(tested));
  // Yields the class tag, such as "[object Array]" for an array, whatever toString the value
  // itself defines.
  auto tag = nodes_.createCallExpression(context_.createObjectMethodCallee("toString", scope),
                                         std::move(toStringArguments), KelvType::externalType());
  auto indexOf = nodes_.createMemberAccess(nodes_.createQualifiedReference(classTags(), scope), "indexOf",
                                           KelvType::externalType());
  TypedNodeCreator::ExpressionList indexOfArguments;
  indexOfArguments.push_back(std::move(tag));
  auto found = nodes_.createCallExpression(std::move(indexOf), std::move(indexOfArguments), KelvType::externalType());
  // indexOf gives -1 for a missing tag and ~-1 is 0, which is false. A tag at position 0 gives -1
  // and one at position 2 gives -3, both true.
  auto test = nodes_.createUnaryExpression(UnaryExpression::BitNot, std::move(found));

  // Taken before the slot's content moves into the else branch, which leaves the slot null.
  Node* parent = duplicatedSlot->parent;
  // The copy with the counted loop is the then branch; the original, now the key loop, is the else
  // branch.
  auto choice = nodes_.createIfStatement(std::move(test), std::move(copy), std::move(duplicatedSlot));
  choice->parent = parent;
  duplicatedSlot = std::move(choice);
}

void ForEachGeneratorImpl::lowerForEach(ForEachStatement& statement, const std::vector<StatementSlot>& statementSlots) {
  if (statementSlots.empty() || !statement.right || !statement.left ||
      statement.left->nodeKind() != NodeKind::VariableDeclaration) {
    return;
  }
  const KelvType collectionType = ga::getTypeOrNone(*statement.right);
  const KelvType info = annotation::getOperatorInfoType(statement);
  StatementPtr& slot = *statementSlots.back();
  // Saved because storing the new loop in the slot destroys the statement.
  Node* parent = statement.parent;
  // The order matters: an array is counted even when operator info is present, and the double form
  // is used just for an external collection that carries no such info.
  if (isArrayLike(collectionType)) {
    StatementPtr loop = lowerArrayForEach(statement);
    loop->parent = parent;
    slot = std::move(loop);
  } else if (!info.isNone() || isCallableReturningExternal(collectionType)) {
    StatementPtr loop = lowerDictionaryForEach(statement);
    loop->parent = parent;
    slot = std::move(loop);
  } else if (collectionType.isExternal()) {
    lowerExternalForEach(statement, statementSlots);
  }
}

void ForEachGeneratorImpl::lowerForIn(ForInStatement& statement, StatementSlot slot) {
  auto* declaration = nodeAs<VariableDeclaration>(statement.left);
  if (!slot || !statement.right || !declaration) {
    return;
  }
  if (declaration->declarations.empty()) return;
  VariableDeclarator& variable = *declaration->declarations.front();
  const KelvType collectionType = ga::getTypeOrNone(*statement.right);
  const KelvType info = annotation::getOperatorInfoType(statement);
  if (!info.isNone()) {
    // for (string k in d) body: for (var k in d) { if (!{}.hasOwnProperty.call(d, k)) continue; body }
    const ScopeRef scope = bodyScope(statement.body);
    // The loop stays a for-in and its declared variable is already the key, so no binding is
    // needed and the slot is left alone.
    addOwnPropertyGuard(*statement.right, context_.ensureBlock(statement.body), variable.symbol, scope);
    return;
  }
  // Iterating keys is what a JavaScript for-in does already, so loops over untyped values and over
  // types other than arrays stay as they are.
  if (collectionType.isExternalOrReturnsExternal() || !isArrayLike(collectionType)) return;
  // for (int i in arr) body: for (var i = 0; i < arr.length; ++i) body
  const ScopeRef scope = variable.scope;
  // The declared variable itself becomes the counter. An array of length 3 gives 0, 1 and 2, and
  // an empty one fails the first test 0 < 0.
  variable.init = nodes_.createNumericLiteral(0, scope, KelvType::intType());
  variable.init->parent = &variable;
  auto test =
      nodes_.createBinaryExpression(BinaryExpression::Less, nodes_.createSymbolIdentifier(variable.symbol, scope),
                                    lengthOf(*statement.right), KelvType::boolType());
  auto update = nodes_.createUpdateExpression(UpdateExpression::Increment,
                                              nodes_.createSymbolIdentifier(variable.symbol, scope), true);
  context_.ensureBlock(statement.body);
  Node* parent = statement.parent;
  // The declaration with its new start value moves over as the initialiser, so the symbol that the
  // body refers to stays the same.
  auto loop = nodes_.createForStatement(std::move(statement.left), std::move(test), std::move(update),
                                        std::move(statement.body));
  // The parent was read before the slot is overwritten, since that destroys the old loop.
  loop->parent = parent;
  *slot = std::move(loop);
}

}  // namespace

std::unique_ptr<IForLoopsTransformHelper> createForEachGenerator(StdlibSymbols&, PrimitiveWrapperMapper&,
                                                                 TransformationHelper& context,
                                                                 IConversionGenerator& conversionGenerator) {
  return std::make_unique<ForEachGeneratorImpl>(context, conversionGenerator);
}

}  // namespace kelv::frontend
