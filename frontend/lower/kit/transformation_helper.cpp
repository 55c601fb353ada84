/*
 * Builds the internal classes that hold generated declarations, and adds functions, fields and
 * statements to existing code. setUp creates the holders and has to run before anything is added
 * to them. Internal declarations come in two steps: the node and its symbol exist at once, while a
 * callback later puts the statement into the tree and updates the usage result. Constructor head
 * counts and aliases of `this` are kept by node address, so that later insertions and references
 * agree with earlier ones. Answers about boxing, constructors and casts are cached between calls.
 */
#include "frontend/lower/kit/transformation_helper.h"

#include <cctype>
#include <limits>
#include <stdexcept>

#include "frontend/dce/dce_result.h"
#include "frontend/link/stdlib_symbols.h"
#include "frontend/lower/kit/transform_utils.h"
#include "frontend/type/creation/type_creator.h"
#include "frontend/type/type_utils.h"
#include "frontend/type/utils/primitive_wrapper_mapper.h"
#include "parser/ast/annotations.h"
#include "parser/ast/global_annotations.h"
#include "parser/ast/queries.h"
#include "parser/ast/symbol_node.h"
#include "parser/ast/visitor.h"
#include "symbol_table/scope.h"
#include "symbol_table/symbol.h"

namespace kelv::frontend {

namespace ga = global_annotation;
using parser::NodeKind;

namespace {

// Where a declaration goes in a program: after the leading externals, imports and empty
// statements.
std::size_t firstDeclarationIndex(const std::vector<std::unique_ptr<parser::Statement>>& statements) {
  // Stops at the first statement of another kind: two imports followed by a class give 2, and a
  // list with nothing else gives its size.
  std::size_t index = 0;
  while (index < statements.size() && isExternalImportOrEmptyStatement(statements[index].get())) ++index;
  return index;
}

// The search starts at the parent, so the node itself is not returned even if it has the kind
// asked for. A null node gives null.
parser::Node* nearestAncestor(parser::Node* node, NodeKind kind) {
  for (parser::Node* current = node ? node->parent : nullptr; current; current = current->parent) {
    if (current->nodeKind() == kind) return current;
  }
  return nullptr;
}

// A statement waiting for its commit; std::function needs a copyable holder.
using PendingStatement = std::shared_ptr<std::unique_ptr<parser::Statement>>;

}  // namespace

// The references are kept as pointers, so the objects behind them must outlive the helper.
// freshNames_ is read through nodeCreator_, which therefore has to be initialized before it.
TransformationHelper::TransformationHelper(StdlibSymbols& stdlib, PrimitiveWrapperMapper& wrappers,
                                           ModifiersResolver& modifiers, ITypeUtils& typeUtils, TransformUtils& utils,
                                           DirectedGraph<symbol_table::Symbol*>& symbolGraph)
    : stdlib_(&stdlib),
      wrappers_(&wrappers),
      modifiers_(&modifiers),
      typeUtils_(&typeUtils),
      utils_(&utils),
      symbolGraph_(&symbolGraph),
      nodeCreator_(std::make_unique<TypedNodeCreator>(stdlib, modifiers, typeUtils, utils)),
      conditionEvaluator_(std::make_unique<LoopConditionEvaluator>()),
      scopeUpdater_(createScopeUpdater()),
      freshNames_(&nodeCreator_->freshNameState()) {}

TransformationHelper::~TransformationHelper() = default;

// Builds a new program holding a module holding a class, and appends it to the list. A second
// class goes into the main program when there is one; without it, requests for the main target
// have no owner and throw.
void TransformationHelper::setUp(Programs& programs, parser::Program* mainProgram) {
  TypedNodeCreator& creator = *nodeCreator_;
  auto program = creator.createProgram();
  auto moduleScope = program->scope.lock()->createChildScope("");
  auto module = creator.createModuleDeclaration(moduleScope);
  auto classDeclaration = creator.createClassDeclaration(utils_->declarationScope(*module), false);
  // The raw pointer is taken before the move. Moving the unique_ptr passes on ownership but leaves
  // the node at its address, so the pointer stays good.
  programDecl_ = classDeclaration.get();
  module->body.push_back(std::move(classDeclaration));
  creator.setParent(*module, *programDecl_);
  auto* moduleNode = module.get();
  program->body.push_back(std::move(module));
  creator.setParent(*program, *moduleNode);
  programs.push_back(std::move(program));
  // The returned index is dropped; the call is made for its effect on the graph, where edges from
  // this class to its members start.
  symbolGraph_->nodeIndex(programDecl_->getSymbol().get());

  if (!mainProgram) return;
  auto& statements = mainProgram->body;
  // Sharing the first statement's scope makes the main class a sibling of the program's own
  // declarations. A program without a usable first statement gets a new child scope.
  std::shared_ptr<symbol_table::Scope> scope =
      !statements.empty() && statements.front() ? statements.front()->scope.lock() : nullptr;
  if (!scope) scope = mainProgram->scope.lock()->createChildScope("");
  auto mainClass = creator.createClassDeclaration(scope, false);
  mainDecl_ = mainClass.get();
  statements.insert(statements.begin() + static_cast<std::ptrdiff_t>(firstDeclarationIndex(statements)),
                    std::move(mainClass));
  creator.setParent(*mainProgram, *mainDecl_);
}

// Internal declarations

TransformationHelper::SymbolPtr TransformationHelper::addThrowingFunction(const std::vector<KelvType>& parameterTypes,
                                                                          const ThrownBuilder& thrown,
                                                                          CommitCallback& commit) {
  // One empty name for each parameter type, so the two lists stay the same length.
  const std::vector<std::string> names(parameterTypes.size());
  const KelvType callable =
      TypeCreator::makeCallable(KelvType::externalType(), parameterTypes, names, KelvType::kNoVariadic);
  // No usage result is passed, so the commit of this function does not mark the module as used.
  parser::FunctionDeclaration* function = addInternalFunction(kProgramTarget, callable, nullptr, commit);
  parser::BlockStatement& body = *function->body;
  ExpressionList parameters;
  // The thrown expression refers to the parameters through new identifiers scoped to the body; the
  // builder receives them in parameter order and takes ownership.
  for (auto& parameter : function->params) parameters.push_back(createParameterIdentifier(*parameter, body.scope));
  auto statement = nodeCreator_->createThrowStatement(thrown(std::move(parameters), body.scope));
  statement->parent = &body;
  body.body.push_back(std::move(statement));
  // The symbol can be called before the commit, but the function is in the class body only once
  // the caller has run the callback.
  return function->symbol;
}

parser::FunctionDeclaration* TransformationHelper::addInternalFunction(std::uint32_t target,
                                                                       const KelvType& callableType, DceResult* usage,
                                                                       CommitCallback& commit) {
  // Any target other than kProgramTarget means the main class.
  parser::ClassDeclaration* owner = target == kProgramTarget ? programDecl_ : mainDecl_;
  if (!owner) throw std::logic_error("addInternalFunction: no internal declaration for the target");
  auto members = utils_->declarationScope(*owner);
  // The body has its own child scope, which keeps its locals apart from the members of the class.
  auto body = nodeCreator_->createBlockStatement({}, members->createChildScope(""));
  auto function = nodeCreator_->createFunctionDeclaration(callableType, std::move(body), members);
  parser::FunctionDeclaration* result = function.get();
  ga::setOwnerClass(*function, owner->getSymbol());
  if (target == kProgramTarget) {
    // The edge is added now, not at commit, so the graph knows of the function while it still
    // waits.
    symbolGraph_->addEdge(symbolGraph_->nodeIndex(owner->getSymbol().get()),
                          symbolGraph_->nodeIndex(result->getSymbol().get()));
  }
  PendingStatement pending = std::make_shared<std::unique_ptr<parser::Statement>>(
      nodeCreator_->createStatementModifier(parser::StaticModifier, std::move(function)));
  // The parent is set although the class does not list the statement yet, so a walk up from the
  // waiting function already reaches the class.
  nodeCreator_->setParent(*owner, **pending);
  // Must run once at most, since it moves the statement out of the shared holder. The class and
  // the usage result are held by plain pointer and have to be alive when it runs.
  commit = [this, owner, target, usage, pending, result]() {
    parser::Statement* statement = pending->get();
    owner->body.push_back(std::move(*pending));
    nodeCreator_->setParent(*owner, *statement);
    // Usage is read at commit time, so marks made since creation count. A used function brings its
    // module into the used nodes, because the module was created by setUp and is not marked here
    // by any other step.
    if (target == kProgramTarget && usage && usage->isUsed(result)) {
      if (auto* module = nearestAncestor(programDecl_, NodeKind::ModuleDeclaration)) usage->usedNodes.insert(module);
    }
  };
  return result;
}

// Works like addInternalFunction, with a field that has no initializer. The graph edge goes to the
// variable's symbol, while the returned node is the declaration around it.
parser::VariableDeclaration* TransformationHelper::addInternalField(std::uint32_t target, const KelvType& type,
                                                                    DceResult* usage, CommitCallback& commit) {
  parser::ClassDeclaration* owner = target == kProgramTarget ? programDecl_ : mainDecl_;
  if (!owner) throw std::logic_error("addInternalField: no internal declaration for the target");
  CreatedVariable field = nodeCreator_->createVariableStatement(nullptr, type, utils_->declarationScope(*owner));
  parser::VariableDeclaration* declaration = field.statement->declaration.get();
  if (target == kProgramTarget) {
    symbolGraph_->addEdge(symbolGraph_->nodeIndex(owner->getSymbol().get()),
                          symbolGraph_->nodeIndex(field.symbol.get()));
  }
  PendingStatement pending = std::make_shared<std::unique_ptr<parser::Statement>>(
      nodeCreator_->createStatementModifier(parser::StaticModifier, std::move(field.statement)));
  nodeCreator_->setParent(*owner, **pending);
  parser::Node* declarator = parser::symbolNode(*field.symbol);
  commit = [this, owner, target, usage, pending, declaration, declarator]() {
    parser::Statement* statement = pending->get();
    owner->body.push_back(std::move(*pending));
    nodeCreator_->setParent(*owner, *statement);
    // The declaration and the symbol's own node can be marked separately, so either mark is enough
    // to keep the module.
    if (target == kProgramTarget && usage && (usage->isUsed(declaration) || usage->isUsed(declarator))) {
      if (auto* module = nearestAncestor(programDecl_, NodeKind::ModuleDeclaration)) usage->usedNodes.insert(module);
    }
  };
  return declaration;
}

// The class becomes a sibling of the internal class for its target, not a member. In the module it
// is appended; in the main program it goes after the leading imports.
parser::ClassDeclaration* TransformationHelper::createInternalClass(std::uint32_t target, DceResult* usage,
                                                                    CommitCallback& commit) {
  if (target == kProgramTarget) {
    if (!programDecl_) throw std::logic_error("createInternalClass: set-up has not run");
    // The cast relies on nearestAncestor having matched the node kind; null passes through it and
    // is caught by the next test.
    auto* module = static_cast<parser::ModuleDeclaration*>(nearestAncestor(programDecl_, NodeKind::ModuleDeclaration));
    if (!module) throw std::logic_error("createInternalClass: the internal class is outside a module");
    auto declaration = nodeCreator_->createClassDeclaration(utils_->declarationScope(*module), true);
    parser::ClassDeclaration* result = declaration.get();
    symbolGraph_->nodeIndex(result->getSymbol().get());
    PendingStatement pending = std::make_shared<std::unique_ptr<parser::Statement>>(std::move(declaration));
    commit = [this, module, usage, pending, result]() {
      module->body.push_back(std::move(*pending));
      nodeCreator_->setParent(*module, *result);
      if (usage && usage->isUsed(result)) usage->usedNodes.insert(module);
    };
    return result;
  }
  if (!mainDecl_) throw std::logic_error("createInternalClass: no main program");
  auto* program = static_cast<parser::Program*>(nearestAncestor(mainDecl_, NodeKind::Program));
  if (!program) throw std::logic_error("createInternalClass: the main class is outside a program");
  // The main class is already in this program, so the new class normally shares the scope of the
  // program's first statement.
  auto declaration = nodeCreator_->createClassDeclaration(utils_->getBodyScope(*program), true);
  parser::ClassDeclaration* result = declaration.get();
  PendingStatement pending = std::make_shared<std::unique_ptr<parser::Statement>>(std::move(declaration));
  // The position is found when the callback runs, since statements may have been added in between.
  // A class committed later lands before an earlier one: import, C becomes import, X, C and then
  // import, Y, X, C.
  commit = [this, program, pending, result]() {
    auto& statements = program->body;
    statements.insert(statements.begin() + static_cast<std::ptrdiff_t>(firstDeclarationIndex(statements)),
                      std::move(*pending));
    nodeCreator_->setParent(*program, *result);
  };
  return result;
}

void TransformationHelper::runCallback(CommitCallback& callback) {
  if (!callback) return;
  // The caller's callback is emptied before the call, so it cannot run twice even if it throws or
  // reaches this method again. The explicit null is needed because a moved-from std::function has
  // an unspecified state.
  CommitCallback run = std::move(callback);
  callback = nullptr;
  run();
}

// Runs the callbacks in the order they were queued and skips empty ones. A callback must not add
// to this same list, as growth would invalidate the loop's iterators.
void TransformationHelper::runPendingCallbacks(std::vector<CommitCallback>& callbacks) {
  for (auto& callback : callbacks) {
    if (callback) callback();
  }
  callbacks.clear();
}

// Methods added at once

parser::FunctionDeclaration* TransformationHelper::createFunction(SymbolPtr& out, const KelvType& callableType,
                                                                  const SymbolPtr& ownerClass,
                                                                  const MethodBodyBuilder& body,
                                                                  std::uint32_t options) {
  // Unlike the internal declarations, this function is in its class when the call returns, with no
  // callback to run.
  if (!body) throw std::logic_error("createFunction: no body builder");
  auto* classNode = parser::symbolNode(*ownerClass);
  auto* structure = parser::asStructure(*classNode);
  if (!structure) throw std::logic_error("createFunction: the owner is not a class declaration");
  auto members = static_cast<symbol_table::MemberedSymbol&>(*ownerClass).memberScope;
  // The function starts with an empty placeholder body, so that the builder below can be handed a
  // function whose symbol and parameters already exist.
  auto function =
      nodeCreator_->createFunctionDeclaration(callableType, nodeCreator_->createBlockStatement({}, members), members);
  parser::FunctionDeclaration* result = function.get();
  // The result is held in a local until the builder is done, so the placeholder stays in place
  // while it runs. A builder that returns null leaves the function without a body.
  auto newBody = body(result, members);
  result->body = std::move(newBody);
  if (result->body) nodeCreator_->setParent(*result, *result->body);
  if (options & kForceInline) annotation::setForceInline(*result);
  ga::setOwnerClass(*result, ownerClass);
  // Set only after the body is built; a builder that needs the function's symbol has to take it
  // from the function it is given.
  out = result->getSymbol();
  if (options & kDontCauseSplit) annotation::setDontCauseSplit(*result);
  StatementPtr statement = std::move(function);
  // The wrapping order fixes the nesting: property is innermost, then override, then static. With
  // kProperty and kStatic the result is a static modifier around a property modifier around the
  // function.
  if (options & kProperty) {
    statement = nodeCreator_->createStatementModifier(parser::PropertyModifier, std::move(statement));
  }
  if (options & kOverride) {
    statement = nodeCreator_->createStatementModifier(parser::OverrideModifier, std::move(statement));
  }
  if (options & kStatic) {
    annotation::setNoGenericRttiParams(*result);
    statement = nodeCreator_->createStatementModifier(parser::StaticModifier, std::move(statement));
    // Only static functions get an edge from their class here.
    symbolGraph_->addEdge(symbolGraph_->nodeIndex(ownerClass.get()), symbolGraph_->nodeIndex(out.get()));
  }
  parser::Statement* inserted = statement.get();
  auto& members_list = structure->body;
  // Functions added at the front by successive calls end up in reverse order of the calls.
  if (options & kAtFront) {
    members_list.insert(members_list.begin(), std::move(statement));
  } else {
    members_list.push_back(std::move(statement));
  }
  // The class is the parent of the outermost wrapper, not of the function itself when there are
  // modifiers.
  nodeCreator_->setParent(*classNode, *inserted);
  return result;
}

// Constructor heads

std::size_t& TransformationHelper::constructorHeadCountRef(const parser::ConstructorDeclaration& constructor) {
  // Creates a zero count for a constructor not seen before; constructorHeadCount reads without
  // adding an entry.
  return constructorHeadCounts_[&constructor];
}

std::size_t TransformationHelper::constructorHeadCount(const parser::ConstructorDeclaration& constructor) const {
  auto it = constructorHeadCounts_.find(&constructor);
  return it == constructorHeadCounts_.end() ? 0 : it->second;
}

void TransformationHelper::insertConstructorStatement(StatementPtr statement,
                                                      parser::ConstructorDeclaration& constructor) {
  StatementList statements;
  statements.push_back(std::move(statement));
  insertConstructorStatementList(statements, constructor);
}

// Puts the statements after those inserted by earlier calls, so call order is kept. With a body of
// super(), x, inserting A uses index 1 and then B uses index 2, giving super(), A, B, x.
void TransformationHelper::insertConstructorStatementList(StatementList& statements,
                                                          parser::ConstructorDeclaration& constructor) {
  if (!constructor.body) throw std::logic_error("insertConstructorStatement: the constructor has no body");
  std::size_t& count = constructorHeadCountRef(constructor);
  auto& body = constructor.body->body;
  std::size_t index = count + (getConstructorDelegationCall(constructor) ? 1 : 0);
  // The clamp keeps the iterator valid if the body has become shorter than the remembered count.
  if (index > body.size()) index = body.size();
  for (auto& statement : statements) {
    parser::Statement* node = statement.get();
    body.insert(body.begin() + static_cast<std::ptrdiff_t>(index++), std::move(statement));
    nodeCreator_->setParent(*constructor.body, *node);
  }
  // The size still holds after the moves, which leave null pointers in the list but do not shorten
  // it. The list is cleared only after it is counted.
  count += statements.size();
  statements.clear();
}

// The alias of `this`

std::shared_ptr<symbol_table::Scope> TransformationHelper::scopeOfBodyStart(parser::BlockStatement& body) const {
  // Variables put at the start of the body belong in the scope its statements use; the body's own
  // scope is the fallback when there is no first statement or its scope has expired.
  if (!body.body.empty() && body.body.front()) {
    if (auto scope = body.body.front()->scope.lock()) return scope;
  }
  return body.scope.lock();
}

namespace {

// Gives null both for a node that has no body by kind and for a function declared without one.
parser::BlockStatement* bodyOf(parser::Node& function) {
  if (auto* constructor = parser::nodeAs<parser::ConstructorDeclaration>(&function)) {
    return constructor->body.get();
  }
  auto* part = dynamic_cast<parser::Function*>(&function);
  return part ? part->body.get() : nullptr;
}

}  // namespace

// Declares the alias at once, without looking for an existing one; createThisReferenceDeclaring
// makes that check.
void TransformationHelper::declareThisAlias(parser::Node& function) {
  CommitCallback insert = makeThisAlias(function);
  insert();
}

// Makes the alias variable of the function; the returned callback puts its statement at the
// start of the body (after a constructor's delegation call).
CommitCallback TransformationHelper::makeThisAlias(parser::Node& function) {
  parser::BlockStatement* body = bodyOf(function);
  if (!body) throw std::logic_error("declareThisAlias: the function has no body");
  auto scope = scopeOfBodyStart(*body);
  const SymbolPtr* owner = ga::findOwnerClass(function);
  // A function without an owner class gets a `this` with an empty owner symbol, and the alias
  // takes whatever type that expression carries.
  auto self = nodeCreator_->createThisExpression(owner ? *owner : SymbolPtr(), scope);
  const KelvType type = ga::getTypeOrNone(*self);
  CreatedVariable alias = nodeCreator_->createVariableStatement(std::move(self), type, scope);
  // Recorded before the statement is inserted, so references made in the meantime already name the
  // alias. The callback therefore has to run, or they name a variable that is never declared.
  thisAliases_[&function] = alias.symbol;
  auto statement = std::make_shared<StatementPtr>(std::move(alias.statement));
  // Holds the function by reference and the body by pointer, so neither may be destroyed or
  // replaced before it runs.
  return [this, &function, body, statement] {
    std::size_t index = 0;
    if (auto* constructor = parser::nodeAs<parser::ConstructorDeclaration>(&function)) {
      const std::int64_t delegation = getConstructorDelegationCallIndex(*constructor);
      // A negative index means no delegation call and puts the alias first; a call at index 0 puts
      // it at 1, because `this` may not be used before the delegation.
      index = delegation >= 0 ? static_cast<std::size_t>(delegation) + 1 : 0;
    }
    parser::Statement* node = statement->get();
    body->body.insert(body->body.begin() + static_cast<std::ptrdiff_t>(index), std::move(*statement));
    nodeCreator_->setParent(*body, *node);
  };
}

std::unique_ptr<parser::Identifier> TransformationHelper::createThisOrSuperReference(const parser::Node& node,
                                                                                     parser::Node& function) {
  auto alias = createThisReference(function);
  // `this` and `super` share one variable, so the mark is what still tells a former `super` apart.
  if (node.nodeKind() == NodeKind::SuperExpression) annotation::markSuperAlias(*alias);
  return alias;
}

std::unique_ptr<parser::Identifier> TransformationHelper::createThisReferenceDeclaring(
    parser::Node& function, std::vector<CommitCallback>& pending) {
  // Only the first request for a function queues a declaration, since makeThisAlias records the
  // alias immediately. A function without a body gets none and uses the fallback in
  // createThisReference.
  if (thisAliases_.find(&function) == thisAliases_.end() && bodyOf(function)) {
    pending.push_back(makeThisAlias(function));
  }
  return createThisReference(function);
}

std::unique_ptr<parser::Identifier> TransformationHelper::createThisReference(parser::Node& function) {
  parser::BlockStatement* body = bodyOf(function);
  std::shared_ptr<symbol_table::Scope> scope = body ? scopeOfBodyStart(*body) : function.scope.lock();
  auto it = thisAliases_.find(&function);
  if (it != thisAliases_.end()) return nodeCreator_->createSymbolIdentifier(it->second, scope);
  const SymbolPtr* owner = ga::findOwnerClass(function);
  // With no alias recorded, the reference is an internal identifier typed by the owner class.
  return nodeCreator_->createInternalIdentifier(true, scope, TypeCreator::typeOfSymbolPtr(owner ? *owner : nullptr));
}

// Scopes

TransformationHelper::ScopePtr TransformationHelper::getInternalScopeA() const {
  // Null while there is no program class, as before setUp; the scope of the main class below
  // follows the same rule.
  return programDecl_ ? utils_->declarationScope(*programDecl_) : nullptr;
}

TransformationHelper::ScopePtr TransformationHelper::getInternalScopeB() const {
  return mainDecl_ ? utils_->declarationScope(*mainDecl_) : nullptr;
}

void TransformationHelper::updateScope(parser::Node& node, ScopePtr scope) {
  scopeUpdater_->update(node, std::move(scope));
}

// Inlining questions

const TransformationHelper::BoxingTypes& TransformationHelper::boxingTypes(const KelvType& valueType,
                                                                           const KelvType& wrapperType) {
  // Remembers one answer. The returned reference points at that single slot, so a later call with
  // other types overwrites it, and callers that need both answers must copy.
  if (boxedBefore_ && lastBoxingWrapper_ == wrapperType && lastBoxedValue_ == valueType) return lastBoxing_;
  KelvType wrapper = wrapperType.isNone() ? wrappers_->wrapType(valueType) : wrapperType;
  // The primitive type comes from the wrapper, not from the value, so a wrapper given by the
  // caller decides both halves of the pair.
  KelvType primitive = wrappers_->unwrapType(wrapper);
  lastBoxing_ = {std::move(wrapper), std::move(primitive)};
  lastBoxedValue_ = valueType;
  // The key is the wrapper as asked for, even when it was none and was derived above, so the same
  // request matches next time.
  lastBoxingWrapper_ = wrapperType;
  boxedBefore_ = true;
  return lastBoxing_;
}

const TransformationHelper::ConstructorChoice& TransformationHelper::constructorTaking(const KelvType& classType,
                                                                                       const KelvType& argumentType) {
  // The pair asked last is asked again most of the time: it is found without hashing.
  if (lastChoices_ != nullptr && lastClass_ == classType && lastArgument_ == argumentType) {
    // The entry is found by index because the vector may move its elements when it grows.
    auto& choice = (*lastChoices_)[lastChoice_].second;
    // A constructor's type can change between calls; comparing it with the type noted at the
    // choice shows whether the answer still holds.
    if (TypeCreator::typeOfSymbolPtr(choice.constructor) == choice.declared) return choice;
  }
  auto& choices = constructorChoices_[classType];
  const ConstructorChoice& chosen = chooseConstructor(choices, classType, argumentType);
  // A failed search returns an object outside the list, so it is not remembered as the last
  // answer.
  if (chosen.constructor) {
    for (std::size_t index = 0; index < choices.size(); ++index) {
      // The returned reference is matched by address to find its index in the list.
      if (&choices[index].second != &chosen) continue;
      lastChoices_ = &choices;
      lastChoice_ = index;
      lastClass_ = classType;
      lastArgument_ = argumentType;
    }
  }
  return chosen;
}

const TransformationHelper::ConstructorChoice& TransformationHelper::chooseConstructor(
    std::vector<std::pair<KelvType, ConstructorChoice>>& choices, const KelvType& classType,
    const KelvType& argumentType) {
  for (auto& [argument, choice] : choices) {
    if (argument != argumentType) continue;
    // Kept while the constructor's type stands as it was when chosen.
    if (TypeCreator::typeOfSymbolPtr(choice.constructor) == choice.declared) return choice;
    // The stale answer is emptied but its slot stays, to be filled again below.
    choice = ConstructorChoice();
  }
  // Maps the class's generic parameters to its arguments. For a class with T bound to int, a
  // constructor declared to take T is treated as taking int.
  const auto substitution = typeUtils_->getSubstitutionMap(classType);
  const auto substitute = [&](KelvType& type) { type = typeUtils_->substituteGenericArguments(type, substitution); };
  ConstructorChoice made;
  made.constructor = stdlib_->findConstructor(classType.getSymbol(), {argumentType}, substitute);
  if (!made.constructor) {
    // One shared empty choice gives a failed search something to refer to. It is not stored under
    // the argument type, so a new argument type is searched again on the next call.
    static const ConstructorChoice none;
    return none;
  }
  made.declared = TypeCreator::typeOfSymbolPtr(made.constructor);
  // Both forms are kept: the declared type to detect later changes, the substituted one for use
  // with this class.
  made.substituted = made.declared;
  substitute(made.substituted);
  // Refilling an existing slot keeps one entry for each argument type.
  for (auto& [argument, choice] : choices) {
    if (argument == argumentType) {
      choice = std::move(made);
      return choice;
    }
  }
  // Growing the vector can move its elements, so references returned earlier for this class should
  // not be held across calls.
  choices.emplace_back(argumentType, std::move(made));
  return choices.back().second;
}

const KelvType& TransformationHelper::unsafeCastCalleeType(const KelvType& target, const KelvType& source) {
  // The key order is target first, then source, so casts in opposite directions have separate
  // entries. The callable takes one source and returns the target, and it is built only when the
  // entry is new.
  auto [entry, made] = unsafeCastCallees_.try_emplace({target, source});
  if (made) entry->second = TypeCreator::makeCallable(target, {source}, {""}, KelvType::kNoVariadic);
  return entry->second;
}

void TransformationHelper::noteNameKindRead(std::uint32_t nameKind) {
  // Grows just far enough: kind 5 on an empty list makes six entries, of which only the last
  // becomes true.
  if (nameKind >= readNameKinds_.size()) readNameKinds_.resize(nameKind + 1);
  readNameKinds_[nameKind] = true;
}

bool TransformationHelper::isInlinedCall(const parser::CallExpression& call) const {
  if (!call.callee) return false;
  const SymbolPtr& symbol = ga::getSymbol(*call.callee);
  if (!symbol || !symbol->node) return false;
  auto* declaration = parser::symbolNode(*symbol);
  // Also what makes the cast to FunctionDeclaration below valid.
  if (declaration->nodeKind() != NodeKind::FunctionDeclaration) return false;
  // Tested before the inline marks, so a native or internal function is not inlined even when it
  // is marked for it.
  if (annotation::isNative(*declaration) || annotation::isInternal(*declaration)) return false;
  if (annotation::isForceInline(*declaration)) return true;
  if (annotation::isConditionalInline(*declaration)) {
    // The evaluator gets the first argument, or null for a call without arguments.
    parser::Node* argument = call.arguments.empty() ? nullptr : call.arguments.front().get();
    // The call becomes the returned value, so the leading test must leave nothing to run.
    return conditionEvaluator_->leadingIfDoesNothing(static_cast<parser::FunctionDeclaration&>(*declaration), argument);
  }
  return false;
}

// Accepts an optional sign and decimal digits that fit in 64 signed bits. Other text, such as 1e5,
// 0x10 or a lone sign, gives no value.
std::optional<std::int64_t> TransformationHelper::integerLiteralValue(const parser::NumericLiteral& literal) {
  const std::string& text = literal.value;
  if (text.find('.') != std::string::npos || text.empty()) return std::nullopt;
  std::size_t i = 0;
  bool negative = false;
  if (text[0] == '+' || text[0] == '-') {
    negative = text[0] == '-';
    ++i;
  }
  if (i >= text.size()) return std::nullopt;
  // The negative range reaches one further than the positive one, so the limit depends on the
  // sign.
  const std::uint64_t limit = negative ? std::uint64_t{1} << 63 : (std::uint64_t{1} << 63) - 1;
  std::uint64_t magnitude = 0;
  for (; i < text.size(); ++i) {
    if (!std::isdigit(static_cast<unsigned char>(text[i]))) return std::nullopt;
    const auto digit = static_cast<std::uint64_t>(text[i] - '0');
    // Tested before multiplying, so the magnitude cannot pass the limit. For 9223372036854775808
    // without a sign, the last digit 8 allows at most 922337203685477579, but the magnitude is
    // 922337203685477580, so there is no value; with a minus sign the limit is one higher and it
    // passes.
    if (magnitude > (limit - digit) / 10) return std::nullopt;
    magnitude = magnitude * 10 + digit;
  }
  if (!negative) return static_cast<std::int64_t>(magnitude);
  // A magnitude of 2^63 has no positive int64 form to negate, so the minimum is returned directly.
  return magnitude == (std::uint64_t{1} << 63) ? std::numeric_limits<std::int64_t>::min()
                                               : -static_cast<std::int64_t>(magnitude);
}

}  // namespace kelv::frontend
