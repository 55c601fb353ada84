// Functions, methods, parameters and loop-condition rewriting of the tree-building conveniences.
#include <algorithm>

#include "frontend/lower/kit/transformation_helper.h"
#include "frontend/lower/kit/tree_building.h"
#include "frontend/lower/kit/tree_rewriting.h"
#include "frontend/lower/kit/typed_node_creator.h"
#include "frontend/type/creation/type_creator.h"
#include "frontend/type/type_objects.h"
#include "parser/ast/annotations.h"
#include "parser/ast/global_annotations.h"
#include "parser/ast/queries.h"
#include "parser/ast/visitor.h"
#include "symbol_table/symbol.h"

namespace kelv::frontend {

namespace {

// The parameters and the callable type of a constructor, function declaration or function expression.
std::vector<std::unique_ptr<parser::Parameter>>& parametersOf(parser::Node& function) {
  // Constructors, function expressions and function declarations keep their parameter lists in
  // separate fields, so each kind needs its own cast. The list is returned by reference because
  // addBatchParameter inserts into it.
  if (auto* constructor = parser::nodeAs<parser::ConstructorDeclaration>(&function)) {
    return constructor->params;
  }
  if (auto* expression = parser::nodeAs<parser::FunctionExpression>(&function)) {
    return expression->params;
  }
  // The cast is unchecked: whatever is neither a constructor nor a function expression is taken to
  // be a FunctionDeclaration, so callers must pass only these three kinds.
  return static_cast<parser::FunctionDeclaration&>(function).params;
}

// Null when the function has no body, as with the methods addClassMethod creates; callers have to
// test for it.
parser::BlockStatement* bodyOfFunctionLike(parser::Node& function) {
  if (auto* constructor = parser::nodeAs<parser::ConstructorDeclaration>(&function)) {
    return constructor->body.get();
  }
  if (auto* expression = parser::nodeAs<parser::FunctionExpression>(&function)) {
    return expression->body.get();
  }
  return static_cast<parser::FunctionDeclaration&>(function).body.get();
}

// A constructor's callable type is built by its own TypeCreator function; function declarations
// and function expressions share the other one.
KelvType callableTypeOf(parser::Node& function) {
  if (auto* constructor = parser::nodeAs<parser::ConstructorDeclaration>(&function)) {
    return TypeCreator::getConstructorType(*constructor);
  }
  return TypeCreator::getFunctionType(function);
}

}  // namespace

// The function is created with an empty placeholder block first, so the body builder receives a
// finished node whose parameters and symbol it can refer to. The block it returns then replaces
// the placeholder and gets the function as its parent.
std::unique_ptr<parser::FunctionExpression> TreeBuilding::createFunctionExpression(
    const KelvType& callableType, const FunctionExpressionBodyBuilder& body, const ScopeRef& scope) {
  TypedNodeCreator& nodes = self().nodeCreator();
  auto function = nodes.createFunctionExpression(callableType, nodes.createBlockStatement({}, scope), scope);
  auto block = body(function.get(), scope);
  setChildWithParent(nodes.nodeCreator(), *function, function->body, std::move(block));
  return function;
}

// Builds an instance method that passes the first instance field of the owner class as the static
// function's first argument. For a static f(self, a, b) the result is a method (a, b) whose body
// is "return f(this.field, a, b)". The static function must have an owner class and at least one
// parameter.
parser::FunctionDeclaration* TreeBuilding::createForwardingMethod(SymbolPtr& out,
                                                                  parser::FunctionDeclaration& staticFunction) {
  TransformationHelper& helper = self();
  const SymbolPtr* ownerPointer = global_annotation::findOwnerClass(staticFunction);
  const SymbolPtr owner = ownerPointer ? *ownerPointer : nullptr;
  const SymbolPtr field = getFirstInstanceField(*owner);
  const SymbolPtr target = staticFunction.getSymbol();
  const KelvType targetType = TypeCreator::getFunctionType(staticFunction);
  // Parameter 0 is supplied from the field, so the method's own signature starts at the static
  // function's second parameter.
  const KelvType methodType = TypeCreator::withRemovedParameter(targetType, 0);
  const KelvType firstParameterType = (*targetType.getParameterTypes(targetType.getParameterCount()))[0];
  // The builder captures the locals above by reference, so it must run before this method returns.
  const MethodBodyBuilder body = [&](parser::FunctionDeclaration* method, std::weak_ptr<symbol_table::Scope> scope) {
    TypedNodeCreator& nodes = helper.nodeCreator();
    ExpressionPtr first = nodes.createSymbolReference(nodes.createThisExpression(owner, scope), field);
    // The cast is added only when the field's annotated type differs from what the static function
    // expects; with equal types the field reference is passed as it is.
    if (global_annotation::getTypeOrNone(*first) != firstParameterType) {
      first = createUnsafeCast(std::move(first), firstParameterType);
    }
    ExpressionList arguments = makeExpressionList(std::move(first));
    // The field is already argument 0, so the method's parameters follow in their own order: two
    // parameters give a call with three arguments.
    for (auto& parameter : method->params) arguments.push_back(createParameterIdentifier(*parameter, scope));
    auto call = nodes.createCallExpression(nodes.createQualifiedReference(target, scope), std::move(arguments),
                                           methodType.getReturnType());
    auto ret = nodes.createReturnStatement(std::move(call), scope);
    return nodes.createBlockStatement(makeStatementList(std::move(ret)), scope);
  };
  return helper.createFunction(out, methodType, owner, body,
                               TransformationHelper::kForceInline | TransformationHelper::kDontCauseSplit);
}

// The new method takes over the callable type of the overridden one, and the two are then linked
// in both directions: the created method names its parent method, and the parent gets a link to
// the new symbol.
parser::FunctionDeclaration* TreeBuilding::createOverride(SymbolPtr& out, parser::FunctionDeclaration& method,
                                                          const SymbolPtr& classSymbol, const MethodBodyBuilder& body) {
  const SymbolPtr methodSymbol = method.getSymbol();
  parser::FunctionDeclaration* created = self().createFunction(out, TypeCreator::typeOfSymbolPtr(methodSymbol),
                                                               classSymbol, body, TransformationHelper::kOverride);
  global_annotation::addParentMethod(*created, methodSymbol);
  // Reads out, which createFunction fills in, so the link can only be added after the method has
  // been created.
  global_annotation::addOverrideLink(method, out.get());
  return created;
}

// Appends a method without a body at the end of the class. The class symbol must be a
// MemberedSymbol, since the cast is unchecked, and must have a declaration with a member list.
parser::FunctionDeclaration* TreeBuilding::addClassMethod(SymbolPtr& out, const KelvType& callableType,
                                                          const SymbolPtr& classSymbol) {
  TypedNodeCreator& nodes = self().nodeCreator();
  auto* membered = static_cast<symbol_table::MemberedSymbol*>(classSymbol.get());
  auto function = nodes.createFunctionDeclaration(callableType, nullptr, membered->memberScope);
  global_annotation::setOwnerClass(*function, classSymbol);
  out = function->getSymbol();
  // The symbol and the raw pointer are taken before the node is moved into the class body, which
  // owns it from then on.
  parser::FunctionDeclaration* result = function.get();
  parser::Node* classNode = declarationOf(classSymbol);
  parser::Structure* structure = parser::asStructure(*classNode);
  insertChildWithParent(nodes.nodeCreator(), *classNode, structure->body, structure->body.size(), std::move(function));
  return result;
}

parser::FormalParameter* TreeBuilding::addConstructorParameter(SymbolPtr& out,
                                                               parser::ConstructorDeclaration& constructor,
                                                               const KelvType& type, bool atEnd) {
  return addFunctionParameter(out, constructor, type, atEnd);
}

// A batch of exactly one parameter. To add several, keep one batch open and finish it once, so the
// callable type is rebuilt a single time rather than per parameter.
parser::FormalParameter* TreeBuilding::addFunctionParameter(SymbolPtr& out, parser::Node& function,
                                                            const KelvType& type, bool atEnd) {
  ParameterBatch batch = beginAddingParameters(function, atEnd);
  parser::FormalParameter* result = addBatchParameter(batch, out, type);
  finishAddingParameters(batch);
  return result;
}

// Inserts the parameter node at once but leaves the function's callable type alone;
// retypeWithAddedParameters later brings the type in line, using the state gathered in the batch.
parser::FormalParameter* TreeBuilding::addBatchParameter(ParameterBatch& batch, SymbolPtr& out, const KelvType& type) {
  TypedNodeCreator& nodes = self().nodeCreator();
  parser::Node& function = *batch.function;
  if (batch.count == 0) {
    // Read when the first one is added: a batch that adds none leaves the function untouched.
    batch.before = callableTypeOf(function);
    // Where the new parameters begin in the old list: for f(a, b) this is 2 when adding at the end
    // and 0 when adding in front.
    batch.firstPosition = batch.atEnd ? parametersOf(function).size() : 0;
  }
  parser::BlockStatement* body = bodyOfFunctionLike(function);
  // With a body the parameter gets the body's scope; a function without one falls back to the
  // scope of its own node.
  const ScopeRef scope = body ? body->scope : function.scope;
  auto parameter = nodes.createFormalParameter(type, false, scope);
  out = parameter->getSymbol();
  parser::FormalParameter* result = parameter.get();
  auto& parameters = parametersOf(function);
  // The position is worked out anew for each parameter. In front, a later one lands before an
  // earlier one: adding x, then y to f(a) gives f(y, x, a), while at the end it gives f(a, x, y).
  const std::size_t position = batch.atEnd ? parameters.size() : 0;
  insertChildWithParent(nodes.nodeCreator(), function, parameters, position, std::move(parameter));
  ++batch.count;
  return result;
}

// Rebuilds the callable type from the one saved before the first insertion. The batch must hold at
// least one parameter, because only adding one fills in that saved type.
void TreeBuilding::retypeWithAddedParameters(ParameterBatch& batch) {
  parser::Node& function = *batch.function;
  // Whether each went in front or after the others, the new ones stand together where the
  // first went; a variadic parameter at or after that place moves by their number. The lists
  // are built in their final size at once.
  const type::Callable& source = batch.before.getCallableObj();
  const TypeVector& oldTypes = *source.parameterTypes;
  const std::vector<std::string>& oldNames = source.parameterNames;
  // Clamped because the position was counted on the parameter nodes, and the callable type may
  // list fewer types than that.
  const std::size_t at = std::min(batch.firstPosition, oldTypes.size());
  TypeVector types;
  std::vector<std::string> names;
  types.reserve(oldTypes.size() + batch.count);
  names.reserve(oldTypes.size() + batch.count);
  auto copyFrom = [&](std::size_t from, std::size_t to) {
    for (std::size_t i = from; i < to; ++i) {
      types.push_back(oldTypes[i]);
      // The name list may be shorter than the type list; missing names become empty strings so
      // that both lists stay equally long and index i means the same parameter in each.
      names.push_back(i < oldNames.size() ? oldNames[i] : std::string());
    }
  };
  copyFrom(0, at);
  // In the callable type every added parameter is external, whatever type its node was created
  // with.
  const KelvType& external = KelvType::externalType();
  for (std::size_t i = 0; i < batch.count; ++i) {
    types.push_back(external);
    names.emplace_back();
  }
  copyFrom(at, oldTypes.size());
  std::uint64_t variadic = source.variadicIndex;
  // With two parameters added in front, a variadic index of 1 becomes 3; with two added after f(a,
  // rest) the first position is 2 and the index stays 1. The marker for no variadic parameter must
  // not be shifted, or it would turn into an index.
  if (variadic != KelvType::kNoVariadic && variadic >= batch.firstPosition) variadic += batch.count;
  global_annotation::setType(
      function, TypeCreator::makeCallable(batch.before.getReturnType(), std::move(types), std::move(names), variadic));
  if (!annotation::hasFunctionReturnType(function)) annotation::setFunctionReturnType(function, batch.before);
  // With the count back at zero, the next parameter added through this batch reads the type and
  // position afresh.
  batch.count = 0;
}

// Builds "this.member = parameter" and leaves its placement to insertConstructorStatement. The
// constructor must have a body, whose scope the new nodes use.
void TreeBuilding::insertMemberInitialization(parser::ConstructorDeclaration& constructor, const SymbolPtr& member,
                                              const SymbolPtr& parameter) {
  TypedNodeCreator& nodes = self().nodeCreator();
  const symbol_table::ScopeHandle scope = constructor.body->scope;
  const SymbolPtr* owner = global_annotation::findOwnerClass(constructor);
  auto target = nodes.createSymbolReference(nodes.createThisExpression(owner ? *owner : nullptr, scope), member);
  auto statement = nodes.createAssignmentStatement(std::move(target), nodes.createSymbolIdentifier(parameter, scope));
  self().insertConstructorStatement(std::move(statement), constructor);
}

// Takes the condition c out of its slot, leaves the literal true there and returns "if (!c)
// break;". The slot must not be empty. Parent and scope are read first because the slot is null
// once the condition has been moved.
TreeBuilding::StatementPtr TreeBuilding::breakUnlessCondition(ExpressionPtr& conditionSlot) {
  TypedNodeCreator& nodes = self().nodeCreator();
  parser::Node* parent = conditionSlot->parent;
  const ScopeRef scope = conditionSlot->scope;
  auto negated = nodes.createUnaryExpression(parser::UnaryExpression::Not, std::move(conditionSlot));
  auto result = nodes.createIfStatement(std::move(negated), nodes.createBreakStatement(nullptr, scope));
  conditionSlot = nodes.createBooleanLiteral(true, scope);
  conditionSlot->parent = parent;
  return result;
}

// Puts the statements and then the break test at the head of the body, so the condition can use
// what the statements computed. An empty slot, as in for (;;), gets no break.
void TreeBuilding::moveConditionIntoBody(ExpressionPtr& conditionSlot, StatementPtr& bodySlot,
                                         StatementList statements) {
  if (conditionSlot) statements.push_back(breakUnlessCondition(conditionSlot));
  prependToBlock(bodySlot, std::move(statements));
}

// "while (c) B" with statements S becomes "while (true) { S; if (!c) break; B }". A continue in B
// returns to the head, so S and the test still run before every iteration.
void TreeBuilding::rewriteWhileCondition(parser::WhileStatement& loop, StatementList statements) {
  moveConditionIntoBody(loop.test, loop.body, std::move(statements));
}

// "do B while (c)" becomes "do { if (flag) { S; if (!c) break; } flag = true; B } while (true)".
// The flag skips the test on the first pass, since B has to run once before c is checked. Testing
// at the head rather than the end keeps a continue in B from jumping over S.
void TreeBuilding::rewriteDoWhileCondition(parser::DoWhileStatement& loop, StatementList statements,
                                           StatementList& enclosing, std::size_t& index) {
  TypedNodeCreator& nodes = self().nodeCreator();
  const ScopeRef scope = loop.test->scope;
  FirstIterationFlag flag = insertFirstIterationFlag(*loop.parent, enclosing, index, scope);
  statements.push_back(breakUnlessCondition(loop.test));
  auto guarded = nodes.createIfStatement(nodes.createSymbolIdentifier(flag.flag, scope),
                                         nodes.createBlockStatement(std::move(statements), scope));
  StatementList head;
  head.push_back(std::move(guarded));
  head.push_back(std::move(flag.setTrue));
  prependToBlock(loop.body, std::move(head));
}

// The result is "if (flag) { updates } flag = true; S; if (!test) break; B". When there are no
// update statements, the loop keeps its update expression in place and no flag is needed.
void TreeBuilding::rewriteForCondition(parser::ForStatement& loop, StatementList testStatements,
                                       StatementList updateStatements, StatementList& enclosing, std::size_t& index) {
  if (testStatements.empty() && updateStatements.empty()) return;
  TypedNodeCreator& nodes = self().nodeCreator();
  // Done before the update part, which is prepended afterwards and so ends up ahead of the test.
  // The test moves even when it has no statements of its own, because the update now runs inside
  // the body and must come before it.
  moveConditionIntoBody(loop.test, loop.body, std::move(testStatements));
  if (updateStatements.empty()) return;
  const ScopeRef scope = loop.body->scope;
  FirstIterationFlag flag = insertFirstIterationFlag(*loop.parent, enclosing, index, scope);
  // The original update runs last, after the statements it depends on; moving it out leaves the
  // loop's own update slot empty so it does not run twice.
  if (loop.update) updateStatements.push_back(nodes.createExpressionStatement(std::move(loop.update)));
  auto guarded = nodes.createIfStatement(nodes.createSymbolIdentifier(flag.flag, scope),
                                         nodes.createBlockStatement(std::move(updateStatements), scope));
  StatementList head;
  head.push_back(std::move(guarded));
  head.push_back(std::move(flag.setTrue));
  prependToBlock(loop.body, std::move(head));
}

// Declares a false flag directly before the loop and hands back the assignment that sets it, which
// the caller has to place in the body. The enclosing list must be one that parent owns.
FirstIterationFlag TreeBuilding::insertFirstIterationFlag(parser::Node& parent, StatementList& enclosing,
                                                          std::size_t& index, const ScopeRef& scope) {
  TypedNodeCreator& nodes = self().nodeCreator();
  CreatedVariable flag =
      nodes.createVariableStatement(nodes.createBooleanLiteral(false, scope), KelvType::boolType(), scope);
  insertChildWithParent(nodes.nodeCreator(), parent, enclosing, index, std::move(flag.statement));
  // Keeps index on the loop: if the loop stood at 3, the flag is now at 3 and the loop at 4.
  ++index;
  FirstIterationFlag result;
  result.flag = flag.symbol;
  result.setTrue = nodes.createAssignmentStatement(nodes.createSymbolIdentifier(flag.symbol, scope),
                                                   nodes.createBooleanLiteral(true, scope));
  return result;
}

}  // namespace kelv::frontend
