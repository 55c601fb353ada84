// Statements and declarations of the typed node builder.
#include <stdexcept>

#include "frontend/link/stdlib_symbols.h"
#include "frontend/lower/kit/stamped_node.h"
#include "frontend/lower/kit/transform_utils.h"
#include "frontend/lower/kit/typed_node_creator.h"
#include "frontend/type/creation/type_creator.h"
#include "parser/ast/annotations.h"
#include "parser/ast/global_annotations.h"
#include "parser/ast/visitor.h"
#include "symbol_table/scope.h"
#include "symbol_table/symbol.h"
#include "symbol_table/symbol_table.h"

namespace kelv::frontend {

namespace ga = global_annotation;
using parser::NodeKind;
using symbol_table::Scope;
using symbol_table::Symbol;

namespace {

// A handle of the scope, to be copied into each node made in it.
symbol_table::ScopeHandle handleOf(const std::shared_ptr<Scope>& scope) {
  // The handle is what nodes store; it does not keep the scope alive, so code that must declare
  // something in the scope holds a shared_ptr to it as well.
  symbol_table::ScopeHandle handle;
  handle = scope;
  return handle;
}

// A declared name: the atom is copied, not interned again.
std::unique_ptr<parser::Identifier> declaredName(const parser::NodeCreator& creator, const common::Atom& name,
                                                 const symbol_table::ScopeHandle& scope, const KelvType& type) {
  return stamped(creator.createIdentifier(name, false), scope, type);
}

// For builders that take their scope from the caller alone. The returned shared_ptr keeps the
// scope alive while the caller declares names in it; an expired or empty scope throws, with the
// operation's name in the message.
std::shared_ptr<Scope> liveScope(const std::weak_ptr<Scope>& scope, const char* operation) {
  auto live = scope.lock();
  if (!live) throw std::logic_error(std::string(operation) + ": the scope is gone");
  return live;
}

// The caller's scope wins, and the initializer's scope is used only when the first is expired or
// empty. With a null initializer the caller's scope is the sole source, so variables without an
// initial value need a live one. Call this before the initializer is moved away.
std::shared_ptr<Scope> scopeOrInitializer(const std::weak_ptr<Scope>& scope, const parser::Expression* initializer,
                                          const char* operation) {
  if (auto live = scope.lock()) return live;
  if (initializer) {
    if (auto live = initializer->scope.lock()) return live;
  }
  throw std::logic_error(std::string(operation) + ": no live scope");
}

// Null stays null, so an if without an else does not gain an empty one, and a block is returned as
// it is rather than nested in another. A lone statement such as b(); becomes a block holding just
// that statement.
template <typename ScopeOf>
std::unique_ptr<parser::Statement> asBlock(const parser::NodeCreator& creator, std::unique_ptr<parser::Statement> body,
                                           const ScopeOf& scope) {
  if (!body || body->nodeKind() == NodeKind::BlockStatement) return body;
  std::vector<std::unique_ptr<parser::Statement>> statements;
  statements.push_back(std::move(body));
  return stamped(creator.createBlockStatement(std::move(statements)), scope);
}

}  // namespace

// Statements

std::unique_ptr<parser::ExpressionStatement> TypedNodeCreator::createExpressionStatement(ExpressionPtr expression) {
  // The reference points into the expression node, not into the unique_ptr. Moving the pointer
  // hands the node over without relocating it, so the reference still works when the statement is
  // stamped, but it has to be taken before the move leaves expression null. The builders below
  // that name a child's scope first rely on the same thing, and they need that child to be
  // non-null.
  const symbol_table::ScopeHandle& scope = expression->scope;
  return stamped(creator_.createExpressionStatement(std::move(expression)), scope);
}

// An empty list has no statement to take a scope from, so the caller names it.
std::unique_ptr<parser::BlockStatement> TypedNodeCreator::createBlockStatement(StatementList statements,
                                                                               const ScopeRef& scope) {
  return stamped(creator_.createBlockStatement(std::move(statements)), scope);
}

// Both branches end up as blocks, stamped with the scope of the test. The wrapping must come
// before the last line, because test is moved there and the scope is read through it.
std::unique_ptr<parser::IfStatement> TypedNodeCreator::createIfStatement(ExpressionPtr test, StatementPtr consequent,
                                                                         StatementPtr alternate) {
  const symbol_table::ScopeHandle& scope = test->scope;
  consequent = asBlock(creator_, std::move(consequent), scope);
  alternate = asBlock(creator_, std::move(alternate), scope);
  return stamped(creator_.createIfStatement(std::move(test), std::move(consequent), std::move(alternate)), scope);
}

// The scope comes from the body, which must therefore be non-null; init, test and update are
// passed on without being dereferenced here. Unlike the branches of an if, a single-statement body
// is not wrapped in a block.
std::unique_ptr<parser::ForStatement> TypedNodeCreator::createForStatement(StatementPtr init, ExpressionPtr test,
                                                                           ExpressionPtr update, StatementPtr body) {
  const symbol_table::ScopeHandle& scope = body->scope;
  return stamped(creator_.createForStatement(std::move(init), std::move(test), std::move(update), std::move(body)),
                 scope);
}

// As in the plain for loop, the body supplies the scope and is kept in the form given.
std::unique_ptr<parser::ForInStatement> TypedNodeCreator::createForInStatement(StatementPtr left, ExpressionPtr right,
                                                                               StatementPtr body) {
  const symbol_table::ScopeHandle& scope = body->scope;
  return stamped(creator_.createForInStatement(std::move(left), std::move(right), std::move(body)), scope);
}

// The discriminant supplies the scope of the switch alone; the cases arrive already stamped, since
// createSwitchCase gives them their own.
std::unique_ptr<parser::SwitchStatement> TypedNodeCreator::createSwitchStatement(
    ExpressionPtr discriminant, std::vector<std::unique_ptr<parser::SwitchCase>> cases) {
  const symbol_table::ScopeHandle& scope = discriminant->scope;
  return stamped(creator_.createSwitchStatement(std::move(discriminant), std::move(cases)), scope);
}

std::unique_ptr<parser::SwitchCase> TypedNodeCreator::createSwitchCase(ExpressionPtr test, StatementList statements,
                                                                       const ScopeRef& scope) {
  // The given scope is used if it is live, otherwise the scope of the test. A case without a test
  // has nothing to fall back on, so it keeps the given scope even when that has expired, and no
  // exception is thrown.
  const ScopeRef caseScope = !scope.expired() || !test ? scope : test->scope;
  return stamped(creator_.createSwitchCase(std::move(test), std::move(statements)), caseScope);
}

// The label does not serve as a source of scope, so the scope given here is what the node gets.
std::unique_ptr<parser::BreakStatement> TypedNodeCreator::createBreakStatement(
    std::unique_ptr<parser::Identifier> label, const ScopeRef& scope) {
  return stamped(creator_.createBreakStatement(std::move(label)), scope);
}

std::unique_ptr<parser::ContinueStatement> TypedNodeCreator::createContinueStatement(
    std::unique_ptr<parser::Identifier> label, const ScopeRef& scope) {
  return stamped(creator_.createContinueStatement(std::move(label)), scope);
}

std::unique_ptr<parser::ReturnStatement> TypedNodeCreator::createReturnStatement(ExpressionPtr expression,
                                                                                 const ScopeRef& scope,
                                                                                 const KelvType& type) {
  // This follows the same rule as for a switch case: a live scope given by the caller first, then
  // that of the expression. A bare return keeps whatever scope was passed.
  const ScopeRef returnScope = !scope.expired() || !expression ? scope : expression->scope;
  // An explicit type wins; a none type is replaced by the type of the returned expression.
  // Returning a string-typed expression with a none type thus stamps the statement as string,
  // while a bare return stays none. The type has to be read before the expression is moved on the
  // next line.
  const KelvType returnType = type.isNone() && expression ? ga::getTypeOrNone(*expression) : type;
  return stamped(creator_.createReturnStatement(std::move(expression)), returnScope, returnType);
}

std::unique_ptr<parser::ThrowStatement> TypedNodeCreator::createThrowStatement(ExpressionPtr expression) {
  const symbol_table::ScopeHandle& scope = expression->scope;
  return stamped(creator_.createThrowStatement(std::move(expression)), scope);
}

// Builds throw new C(argument). The argument must be non-null, as its scope is given to the new
// expression, and createThrowStatement then takes its own scope from that expression.
std::unique_ptr<parser::ThrowStatement> TypedNodeCreator::createThrowOfNew(const SymbolPtr& constructor,
                                                                           ExpressionPtr argument) {
  const symbol_table::ScopeHandle& scope = argument->scope;
  ExpressionList arguments;
  arguments.push_back(std::move(argument));
  return createThrowStatement(createNewExpression(constructor, std::move(arguments), scope));
}

std::unique_ptr<parser::CatchClause> TypedNodeCreator::createCatchClause(
    std::unique_ptr<parser::FormalParameter> parameter, std::unique_ptr<parser::BlockStatement> body,
    const ScopeRef& scope) {
  return stamped(creator_.createCatchClause(std::move(parameter), std::move(body)), scope);
}

// Wraps the statement instead of changing it, so several modifiers are applied by nesting, as
// addField does. The wrapper shares the scope of the statement inside.
std::unique_ptr<parser::StatementModifier> TypedNodeCreator::createStatementModifier(std::uint32_t modifier,
                                                                                     StatementPtr statement) {
  const symbol_table::ScopeHandle& scope = statement->scope;
  return stamped(creator_.createStatementModifier(modifier, std::move(statement)), scope);
}

// Variables

std::unique_ptr<parser::VariableDeclarator> TypedNodeCreator::makeDeclarator(ExpressionPtr initializer,
                                                                             const KelvType& type,
                                                                             const ScopeHandle& scope,
                                                                             common::Atom& name) {
  // The fresh name goes back through the out parameter, because attaching a symbol is left to the
  // caller: one builder makes a new symbol, another adds one to the scope under this name, and a
  // third renames a symbol that already exists. A declarator returned from here has no symbol yet.
  name = makeInternalAtom();
  auto identifier = declaredName(creator_, name, scope, type);
  return stamped(creator_.createVariableDeclarator(std::move(identifier), std::move(initializer)), scope, type);
}

CreatedVariable TypedNodeCreator::createVariableStatement(ExpressionPtr initializer, const KelvType& type,
                                                          const ScopeRef& scope) {
  // The scope is found once; every node of the statement copies its handle.
  const ScopeHandle live = handleOf(scopeOrInitializer(scope, initializer.get(), "createVariableStatement"));
  // The type node is separate from the type stamped on the declarator and the declaration, which
  // is why createAssignedLaterVariable can change one without the other.
  auto typeNode = createTypeReference(type, live);
  common::Atom name;
  auto declarator = makeDeclarator(std::move(initializer), type, live, name);
  // The symbol records the address of the declarator, so the declarator has to exist first. The
  // address stays valid when the unique_ptr is moved into the vector below.
  auto symbol = std::make_shared<Symbol>(symbol_table::Entity, declarator.get());
  declarator->setSymbol(symbol);
  std::vector<std::unique_ptr<parser::VariableDeclarator>> declarators;
  declarators.push_back(std::move(declarator));
  auto declaration =
      stamped(creator_.createVariableDeclaration(std::move(declarators), std::move(typeNode)), live, type);
  return {symbol, stamped(creator_.createVariableStatement(std::move(declaration)), live)};
}

// With no initializer to fall back on, the scope must be live or createVariableStatement throws.
CreatedVariable TypedNodeCreator::createAssignedLaterVariable(const KelvType& type, const ScopeRef& scope) {
  CreatedVariable variable = createVariableStatement(nullptr, type, scope);
  auto& declaration = *variable.statement->declaration;
  // Only the type node is switched to the external type; the declarator, its name and the
  // declaration keep the type that was passed in.
  if (declaration.type) global_annotation::setType(*declaration.type, KelvType::externalType());
  return variable;
}

TempVariable TypedNodeCreator::createTempVariable(ExpressionPtr initializer, const KelvType& type,
                                                  const ScopeRef& scope) {
  // Checked here too, so that a missing scope is reported under this builder's name.
  auto found = scopeOrInitializer(scope, initializer.get(), "createTempVariable");
  // Passing the scope already found, rather than the one given, means the second lookup succeeds
  // at once, and found keeps the scope alive until this function returns.
  CreatedVariable variable = createVariableStatement(std::move(initializer), type, found);
  const ScopeHandle& live = variable.statement->scope;
  // The first member is an identifier that reads the variable, the second is the statement that
  // declares it. The caller has to place the statement ahead of the uses. Members of a braced list
  // are evaluated in order, so the identifier is built before the statement is moved out.
  return {createSymbolIdentifier(variable.symbol, live), std::move(variable.statement)};
}

// The type is read before the move, and the empty scope makes the lookup fall through to the
// expression. An expression without a live scope therefore throws.
TempVariable TypedNodeCreator::createTempVariableOfExpression(ExpressionPtr expression) {
  const KelvType type = ga::getTypeOrNone(*expression);
  return createTempVariable(std::move(expression), type, ScopeRef());
}

std::unique_ptr<parser::VariableDeclarator> TypedNodeCreator::createVariableDeclarator(ExpressionPtr initializer,
                                                                                       const KelvType& type,
                                                                                       const ScopeRef& scope) {
  auto live = scopeOrInitializer(scope, initializer.get(), "createVariableDeclarator");
  common::Atom name;
  auto declarator = makeDeclarator(std::move(initializer), type, handleOf(live), name);
  // Registers the name in the scope and ties the symbol to this declarator. The shared_ptr from
  // the lookup is needed here, since the handle stored in the nodes does not own the scope.
  declarator->setSymbol(live->addSymbol(name, symbol_table::Entity, declarator.get()));
  return declarator;
}

// Gives a declaration to a symbol that already exists. The symbol is overwritten in place with the
// new name, node and kind, so whoever already holds it sees the new declaration. It must be
// non-null, and it is not added to the scope here.
std::unique_ptr<parser::VariableDeclarator> TypedNodeCreator::createVariableDeclaratorForSymbol(
    const SymbolPtr& symbol, const KelvType& type, ExpressionPtr initializer, const ScopeRef& scope) {
  auto live = scopeOrInitializer(scope, initializer.get(), "createVariableDeclaratorForSymbol");
  common::Atom name;
  auto declarator = makeDeclarator(std::move(initializer), type, handleOf(live), name);
  symbol->name = name.str();
  symbol->node = declarator.get();
  symbol->kind = symbol_table::Entity;
  declarator->setSymbol(symbol);
  return declarator;
}

std::unique_ptr<parser::VariableDeclaration> TypedNodeCreator::createVariableDeclaration(
    std::vector<std::unique_ptr<parser::VariableDeclarator>> declarators, const KelvType& type) {
  // The first declarator supplies the scope, so an empty list or a null first entry is refused.
  // Later entries are not checked.
  if (declarators.empty() || !declarators.front()) throw std::logic_error("createVariableDeclaration: no declarator");
  const symbol_table::ScopeHandle& scope = declarators.front()->scope;
  auto typeNode = createTypeReference(type, scope);
  return stamped(creator_.createVariableDeclaration(std::move(declarators), std::move(typeNode)), scope);
}

// Does the same with a type node built by the caller, which is passed on without a check for null.
std::unique_ptr<parser::VariableDeclaration> TypedNodeCreator::createVariableDeclarationWithTypeNode(
    std::vector<std::unique_ptr<parser::VariableDeclarator>> declarators, std::unique_ptr<parser::Type> typeNode) {
  if (declarators.empty() || !declarators.front()) {
    throw std::logic_error("createVariableDeclarationWithTypeNode: no declarator");
  }
  const symbol_table::ScopeHandle& scope = declarators.front()->scope;
  return stamped(creator_.createVariableDeclaration(std::move(declarators), std::move(typeNode)), scope);
}

std::unique_ptr<parser::VariableStatement> TypedNodeCreator::createVariableStatementFromDeclaration(
    std::unique_ptr<parser::VariableDeclaration> declaration) {
  const symbol_table::ScopeHandle& scope = declaration->scope;
  return stamped(creator_.createVariableStatement(std::move(declaration)), scope);
}

// Functions

std::unique_ptr<parser::FormalParameter> TypedNodeCreator::createFormalParameter(const KelvType& type, bool variadic,
                                                                                 const ScopeRef& scope) {
  // A parameter has no initializer to borrow a scope from, so an expired scope throws at once.
  auto live = liveScope(scope, "createFormalParameter");
  const common::Atom name = makeInternalAtom();
  const ScopeHandle handle = handleOf(live);
  auto typeNode = createTypeReference(type, handle);
  auto identifier = declaredName(creator_, name, handle, type);
  auto parameter =
      stamped(creator_.createFormalParameter(std::move(typeNode), std::move(identifier), variadic), handle, type);
  // The symbol needs the finished parameter node, while the scope and the node both need the
  // symbol: hence node first, then symbol, then the two registrations. Body code can find the
  // parameter by name only after the add.
  auto symbol = std::make_shared<Symbol>(symbol_table::Entity, parameter.get());
  live->add(name, symbol);
  parameter->setSymbol(symbol);
  return parameter;
}

std::vector<std::unique_ptr<parser::Parameter>> TypedNodeCreator::createFormalParameters(const KelvType& callableType,
                                                                                         const ScopeRef& scope) {
  std::vector<std::unique_ptr<parser::Parameter>> parameters;
  const std::uint64_t count = callableType.getParameterCount();
  // A callable without parameters returns here without touching the scope, so an expired scope
  // goes unnoticed in that case.
  if (count == 0) return parameters;
  auto types = callableType.getParameterTypes(count);
  const std::uint64_t variadic = callableType.getVariadicParameterIndex();
  parameters.reserve(count);
  // The loop also stops at the end of the type list: a count of 3 with 2 types gives 2 parameters,
  // and a missing list gives none. With types (A, B) and variadic index 1, A becomes an ordinary
  // parameter and B the variadic one.
  for (std::uint64_t i = 0; i < count && types && i < types->size(); ++i) {
    parameters.push_back(createFormalParameter((*types)[i], i == variadic, scope));
  }
  return parameters;
}

std::unique_ptr<parser::FunctionExpression> TypedNodeCreator::createFunctionExpression(
    const KelvType& callableType, std::unique_ptr<parser::BlockStatement> body, const ScopeRef& scopeRef) {
  // The parameters find the scope themselves: they are declared in it.
  const ScopeHandle scope = scopeHandle(scopeRef);
  auto returnType = createTypeReference(callableType.getReturnType(), scope);
  auto parameters = createFormalParameters(callableType, scopeRef);
  const bool withoutBody = !body;
  // A null body means a function without one. The creator is still handed an empty block, and that
  // block is dropped again once the function is built, so callers get back a null body.
  if (withoutBody) body = stamped(creator_.createBlockStatement({}), scope);
  auto function =
      stamped(creator_.createFunctionExpression(std::move(returnType), nullptr, std::move(parameters), std::move(body)),
              scope, callableType);
  if (withoutBody) function->body.reset();
  return function;
}

// Works with two scopes: the function and its name belong to the given scope, while the parameters
// go into the body's scope if the body has a live one. Without such a body the parameters are
// declared beside the function itself.
std::unique_ptr<parser::FunctionDeclaration> TypedNodeCreator::createFunctionDeclaration(
    const KelvType& callableType, std::unique_ptr<parser::BlockStatement> body, const ScopeRef& scope) {
  auto live = liveScope(scope, "createFunctionDeclaration");
  auto returnType = createTypeReference(callableType.getReturnType(), live);
  // This must be settled before the body is moved, and before a missing body is replaced by the
  // temporary block.
  const ScopeRef parameterScope = body && !body->scope.expired() ? body->scope : ScopeRef(live);
  auto parameters = createFormalParameters(callableType, parameterScope);
  const bool withoutBody = !body;
  if (withoutBody) body = createBlockStatement({}, live);
  const std::string name = makeInternalName();
  auto identifier = createIdentifier(name, false, live, callableType);
  auto function = stamped(creator_.createFunctionDeclaration(std::move(returnType), std::move(identifier),
                                                             std::move(parameters), std::move(body), nullptr),
                          live, callableType);
  if (withoutBody) function->body.reset();
  // Registration comes last because the symbol stores the address of the finished function. The
  // name is the one already used for the identifier, so a lookup in the scope leads back to this
  // declaration.
  function->setSymbol(live->addSymbol(name, symbol_table::Entity, function.get()));
  return function;
}

// The link stores a plain pointer and does not own the target, so the target has to outlive it.
std::unique_ptr<parser::FunctionDeclarationLink> TypedNodeCreator::createFunctionDeclarationLink(
    parser::FunctionDeclaration& target, const ScopeRef& scope) {
  auto link = std::make_unique<parser::FunctionDeclarationLink>();
  link->declaration = &target;
  return stamped(std::move(link), scope);
}

// Classes

std::unique_ptr<parser::ConstructorDeclaration> TypedNodeCreator::createConstructorDeclaration(
    const std::vector<KelvType>& parameterTypes, const SymbolPtr& classSymbol) {
  // The cast is unchecked: classSymbol must be non-null and really be a symbol with members.
  auto& classPart = static_cast<symbol_table::MemberedSymbol&>(*classSymbol);
  // The constructor is typed as a callable that returns the class. It gets one empty name per
  // parameter, since the parameter nodes receive generated names later, and no variadic parameter.
  const KelvType constructorType =
      TypeCreator::makeCallable(TypeCreator::typeOfSymbolPtr(classSymbol), parameterTypes,
                                std::vector<std::string>(parameterTypes.size()), KelvType::kNoVariadic);
  std::shared_ptr<Scope> members = classPart.memberScope;
  // Body and parameters share a child scope of their own, so parameter names stay out of the class
  // members. The constructor node itself is stamped with the member scope.
  auto bodyScope = members->createChildScope("");
  auto body = createBlockStatement({}, bodyScope);
  auto parameters = createFormalParameters(constructorType, bodyScope);
  auto constructor =
      stamped(creator_.createConstructorDeclaration(std::move(parameters), std::move(body)), members, constructorType);
  ga::setOwnerClass(*constructor, classSymbol);
  auto symbol = std::make_shared<Symbol>(symbol_table::Entity, constructor.get());
  constructor->setSymbol(symbol);
  // Constructors are filed among the members under "<this>". The first is stored directly; a
  // second replaces that entry with an overload set holding both; a third and later ones are
  // inserted into the set. The constructor node is not put into the class body here, which is left
  // to the caller.
  SymbolPtr existing = members->find("<this>");
  if (!existing) {
    members->add("<this>", symbol);
  } else if (existing->kind == symbol_table::OverloadedKind) {
    members->qualifyName("<this>", *symbol);
    symbol_table::getOverloadSetDirect(*existing).insert(symbol);
  } else {
    // This path replaces the entry with set instead of calling add for the new symbol, so the
    // symbol is given its qualified name separately.
    members->qualifyName("<this>", *symbol);
    auto overloads = std::make_shared<symbol_table::Overloaded>(existing->name);
    overloads->overloads.insert(existing);
    overloads->overloads.insert(symbol);
    members->set("<this>", overloads);
  }
  return constructor;
}

// The "<this>" handling applies here too, so a class that already has a constructor gets an
// overload rather than a replacement.
std::unique_ptr<parser::ConstructorDeclaration> TypedNodeCreator::createNoArgConstructorDeclaration(
    const SymbolPtr& classSymbol) {
  return createConstructorDeclaration({}, classSymbol);
}

// Creates an empty class under a generated name, with a constructor that takes no parameters
// unless noConstructor is set. Members are added afterwards, for example through addField.
std::unique_ptr<parser::ClassDeclaration> TypedNodeCreator::createClassDeclaration(const ScopeRef& scope,
                                                                                   bool noConstructor) {
  auto live = liveScope(scope, "createClassDeclaration");
  const std::string name = makeInternalName();
  auto identifier = createIdentifier(name, false, live, KelvType());
  auto declaration = stamped(creator_.createClassDeclaration(std::move(identifier), {}, {}, nullptr), live);
  auto classScope = live->createChildScope(name);
  auto classSymbol = std::make_shared<symbol_table::Class>(declaration.get(), classScope);
  // Named like a declared class so that qualified references to it can be built.
  live->qualifyName(name, *classSymbol);
  declaration->setSymbol(classSymbol);
  if (!noConstructor) {
    auto body = createBlockStatement({}, classScope->createChildScope(""));
    auto constructor = stamped(creator_.createConstructorDeclaration({}, std::move(body)), classScope);
    // The plain pointer is kept because the unique_ptr is moved into the class body, and the node
    // is still needed for the last two steps.
    auto* constructorNode = constructor.get();
    constructor->setSymbol(classScope->addSymbol("<this>", symbol_table::Entity, constructorNode));
    ga::setOwnerClass(*constructor, classSymbol);
    annotation::markDirectiveNode(*constructor);
    declaration->body.push_back(std::move(constructor));
    // Appending to the body vector does not set the parent link, so it is set by hand. The
    // constructor type is requested only after the symbol, owner class and parent are in place.
    setParent(*declaration, *constructorNode);
    TypeCreator::getConstructorType(*constructorNode);
  }
  annotation::markDirectiveNode(*declaration);
  return declaration;
}

// The options are bit flags and can be combined. The field is built as a variable statement,
// wrapped in its modifiers and appended to the body of the class or interface; the returned symbol
// is what later references to the field use.
TypedNodeCreator::SymbolPtr TypedNodeCreator::addField(parser::Declaration& classDeclaration, const KelvType& type,
                                                       std::uint32_t options) {
  ExpressionPtr initializer;
  if (options & kPlaceholderInitializer) {
    initializer = stamped(creator_.createIllegalExpression(), classDeclaration.scope, type);
  }
  auto members = utils_->declarationScope(classDeclaration);
  // Without the placeholder the initializer is null, so the member scope must be live. With it, an
  // expired member scope would fall back to the scope of the class declaration, which the
  // placeholder carries.
  CreatedVariable field = createVariableStatement(std::move(initializer), type, members);
  StatementPtr statement = std::move(field.statement);
  if (options & kStaticField) statement = createStatementModifier(parser::StaticModifier, std::move(statement));
  // The order decides the nesting: with both flags set, the prototype modifier is on the outside
  // and the static one directly around the variable.
  if (options & kPrototypeField) statement = createStatementModifier(parser::PrototypeModifier, std::move(statement));
  parser::Structure* structure = parser::asStructure(classDeclaration);
  if (!structure) throw std::logic_error("addField: not a class or interface");
  auto& body = structure->body;
  auto* node = statement.get();
  body.push_back(std::move(statement));
  setParent(classDeclaration, *node);
  return field.symbol;
}

// Modules and programs

std::unique_ptr<parser::ModuleDeclaration> TypedNodeCreator::createModuleDeclaration(const ScopeRef& scope) {
  auto live = liveScope(scope, "createModuleDeclaration");
  const std::string name = makeInternalName();
  auto identifier = createIdentifier(name, false, live, KelvType::moduleType());
  auto module = stamped(creator_.createModuleDeclaration(false, std::move(identifier), {}), live);
  // The module gets a child scope under its own name for its contents, while its symbol is added
  // to the enclosing scope, where the name can be looked up.
  auto moduleScope = live->createChildScope(name);
  auto symbol = std::make_shared<symbol_table::Module>(module.get(), moduleScope);
  live->add(name, symbol);
  module->setSymbol(symbol);
  // The module is recorded as its own module info. Registration with the standard library symbols
  // comes after this, when the symbol and the info are both set.
  annotation::setModuleInfoValue(*module, module.get());
  stdlib_->registerModule(*module);
  return module;
}

// The program is the root, so it takes its scope from a new symbol table instead of from a caller.
// The table is stored on the program because the scope handle alone would not keep the global
// scope alive after this function returns.
std::unique_ptr<parser::Program> TypedNodeCreator::createProgram() {
  auto table = std::make_shared<symbol_table::SymbolTable>();
  auto program = creator_.createProgram({}, std::make_shared<std::string>("<FAKE>"), {});
  program->symbolTable = table;
  program->scope = table->globalScope;
  return program;
}

}  // namespace kelv::frontend
