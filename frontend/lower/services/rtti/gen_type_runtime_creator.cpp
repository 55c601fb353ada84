/*
 * Writes one factory function per generic definition into the program being lowered. The factory
 * looks up an instantiation's descriptor in a cache array, and makes and stores it when it is
 * absent. The first createRuntimeInstance for a definition makes its factory, cache and runtime
 * class, while registerClosedInstance only collects variables for the cache; both meet in the
 * definition's record in definitions_. Finish writes the collected variables into the caches, then
 * runs the pending commits of factories and caches, and last moves the main program's caches to
 * the end of their class.
 */
#include "frontend/lower/services/rtti/gen_type_runtime_creator.h"

#include <algorithm>
#include <unordered_map>
#include <utility>
#include <vector>

#include "frontend/lower/kit/transformation_helper.h"
#include "frontend/lower/kit/tree_rewriting.h"
#include "frontend/lower/kit/typed_node_creator.h"
#include "frontend/lower/services/rtti/rtti_generator_helper.h"
#include "frontend/lower/services/rtti/runtime_class_of_gen_type_creator.h"
#include "frontend/type/creation/type_creator.h"
#include "frontend/type/kelv_type.h"
#include "parser/ast/modifiers_resolver.h"
#include "parser/ast/nodes.h"
#include "parser/ast/queries.h"
#include "symbol_table/symbol.h"

namespace kelv::frontend {
namespace {

using SymbolPtr = std::shared_ptr<symbol_table::Symbol>;
using ScopeRef = std::weak_ptr<symbol_table::Scope>;
using ExpressionPtr = std::unique_ptr<parser::Expression>;
using ExpressionList = std::vector<ExpressionPtr>;

// What one generic definition has at run time.
struct Definition {
  // Decided in createFactory together with the target of the factory and the cache;
  // moveCachesAfterInstances moves only the caches of records where it is set.
  bool inMainProgram = false;
  // Null until createFactory runs. Finish skips a record without it, so a definition that only
  // closed types use gets neither a factory nor a cache.
  SymbolPtr cache;
  parser::VariableDeclaration* cacheDeclaration = nullptr;
  SymbolPtr runtimeClass;
  // Doubles as the mark that the definition is set up: definitionOf makes a factory only while
  // this is null.
  SymbolPtr factory;
  // Filled whether or not a factory exists yet, in the order the variables will have in the cache.
  std::vector<SymbolPtr> closedInstances;
};

class GenTypeRuntimeCreatorImpl final : public IGenTypeRuntimeCreator {
 public:
  GenTypeRuntimeCreatorImpl(StdlibSymbols& stdlib, ModifiersResolver& modifiers,
                            DirectedGraph<symbol_table::Symbol*>& graph, TransformationHelper& helper,
                            IRttiGeneratorHelper& rtti)
      : modifiers_(modifiers),
        graph_(graph),
        helper_(helper),
        nodes_(helper.nodeCreator()),
        rtti_(rtti),
        classCreator_(createRuntimeClassOfGenTypeCreator(stdlib, helper)) {}

  // Optional is not part of the key under which the definition is found; it travels as the
  // factory's last argument. For Map<K, V>? the call gets the descriptor of K, that of V and then
  // true. For Map<K, V> the last one is false, and both calls go to the same factory.
  ExpressionPtr createRuntimeInstance(const KelvType& type, const ScopeRef& scope,
                                      const EnclosingFunctionStack& stack) override {
    Definition& record = definitionOf(definitionTypeOf(type.stripOptional()));
    ExpressionList arguments;
    for (const KelvType& argument : descriptorArgumentsOf(type)) {
      // An argument can need a factory of its own, as in List<Box<T>>, so this call may come back
      // into createRuntimeInstance and add records while `record` is still held.
      arguments.push_back(rtti_.createTypeDescriptor(argument, scope, stack));
    }
    arguments.push_back(nodes_.createBooleanLiteral(type.getTag() == KelvType::Optional, scope));
    return nodes_.createMethodCall(record.factory, std::move(arguments), scope, KelvType::externalType());
  }

  void registerClosedInstance(const SymbolPtr& variable, const KelvType& type) override {
    const KelvType& bare = type.stripOptional();
    // A type that is neither a generic instance nor an array has no factory that could look for
    // it.
    if (!bare.hasTypeArguments() && bare.getTag() != KelvType::Array) return;
    // Goes through recordOf and not definitionOf: registering a variable must not bring a factory
    // into the output.
    recordOf(definitionTypeOf(bare)).closedInstances.push_back(variable);
  }

  void finish() override {
    for (auto& entry : definitions_) {
      Definition& record = *entry.second;
      // With no registered instance, the empty array set by createFactory stays the initializer.
      if (!record.cache || record.closedInstances.empty()) continue;
      bool graphWritten = isStaticMemberSymbolInModule(*record.cache, modifiers_);
      // Built anew from the whole list, which is not emptied: a finish after a further flush puts
      // old and new variables into an array that replaces the previous one.
      ExpressionList elements;
      ScopeRef scope = record.cacheDeclaration->scope;
      for (const SymbolPtr& instance : record.closedInstances) {
        // The edge leads from the variable to the cache that reads it, so that the variable is
        // initialized first.
        if (graphWritten) graph_.addEdge(graph_.nodeIndex(instance.get()), graph_.nodeIndex(record.cache.get()));
        elements.push_back(nodes_.createSymbolIdentifierExpression(instance, scope));
      }
      auto& declarator = *record.cacheDeclaration->declarations.front();
      auto array = nodes_.createArrayExpression(std::move(elements), KelvType::externalType(), scope);
      nodes_.setParent(declarator, *array);
      declarator.init = std::move(array);
    }
    classCreator_->finish();
    helper_.runPendingCallbacks(pending_);
    // Comes last because it searches for the caches among the main class's members, where their
    // commits have to have put them.
    moveCachesAfterInstances();
  }

 private:
  Definition& recordOf(const KelvType& definition) {
    auto found = index_.find(definition);
    if (found != index_.end()) return *definitions_[found->second].second;
    // The size is taken before the record is appended, so it is the index the record gets: with
    // two records present, the third is entered as 2.
    index_.emplace(definition, definitions_.size());
    definitions_.emplace_back(definition, std::make_unique<Definition>());
    return *definitions_.back().second;
  }

  // Arrays of any element share one definition, their element its type argument.
  static KelvType definitionTypeOf(const KelvType& bare) {
    if (bare.getTag() == KelvType::Array) return arrayDefinition();
    return TypeCreator::stripGenericArguments(bare);
  }

  Definition& definitionOf(const KelvType& definition) {
    Definition& record = recordOf(definition);
    if (!record.factory) createFactory(definition, record);
    return record;
  }

  // Makes the factory's declaration, the cache and the runtime class before the body, because the
  // body reads the cache and constructs the class, and the class is given the factory's symbol.
  void createFactory(const KelvType& definition, Definition& record) {
    // The arrays' cache lists the descriptors of arrays of the main program's classes too.
    const bool array = definition.getTag() == KelvType::Array;
    record.inMainProgram = array ? helper_.mainDecl() != nullptr : classCreator_->isApplicable(definition);
    std::uint32_t target =
        record.inMainProgram ? TransformationHelper::kMainTarget : TransformationHelper::kProgramTarget;
    // A definition with two type parameters gets a factory with three: two descriptors typed
    // external and a boolean for Optional. An array counts as having one, its element.
    std::uint64_t count = array ? 1 : definition.getGenericParameterCount();
    TypeVector parameterTypes(count, KelvType::externalType());
    parameterTypes.push_back(KelvType::boolType());
    KelvType callable = TypeCreator::makeCallableUnnamed(
        KelvType::externalType(), std::make_shared<const TypeVector>(std::move(parameterTypes)), KelvType::kNoVariadic);
    CommitCallback commit;
    parser::FunctionDeclaration* factory = helper_.addInternalFunction(target, callable, nullptr, commit);
    pending_.push_back(std::move(commit));
    // Set before the class and the body are made, so that a request for the same definition in the
    // meantime finds this factory instead of starting a second one.
    record.factory = factory->getSymbol();

    if (!record.cache) {
      CommitCallback cacheCommit;
      record.cacheDeclaration = helper_.addInternalField(target, KelvType::externalType(), nullptr, cacheCommit);
      auto& declarator = *record.cacheDeclaration->declarations.front();
      record.cache = declarator.getSymbol();
      // The factory loops over the cache and pushes to it even if no closed instance is ever
      // registered, so the field needs an array from the start.
      auto empty = nodes_.createArrayExpression({}, KelvType::externalType(), declarator.scope);
      nodes_.setParent(declarator, *empty);
      declarator.init = std::move(empty);
      pending_.push_back(std::move(cacheCommit));
    }
    if (!record.runtimeClass) record.runtimeClass = classCreator_->create(definition, record.factory);
    fillFactoryBody(*factory, record, count);
  }

  // The body it writes loops over the cache and returns the entry whose type arguments and
  // Optional flag match; after the loop it creates, stores and returns a new descriptor. Arguments
  // are compared by identity, which works as long as one type is represented by one object.
  void fillFactoryBody(parser::FunctionDeclaration& factory, const Definition& record, std::uint64_t count) {
    parser::BlockStatement& body = *factory.body;
    ScopeRef scope = body.scope;
    std::vector<SymbolPtr> parameters;
    for (auto& parameter : factory.params) parameters.push_back(getParameterSymbol(parameter.get()));
    // The boolean was appended last to the callable in createFactory, so parameters 0 to count - 1
    // are the type arguments.
    const SymbolPtr& opt = parameters.back();
    auto append = [&](std::unique_ptr<parser::Statement> statement) {
      nodes_.setParent(body, *statement);
      body.body.push_back(std::move(statement));
    };
    auto identifier = [&](const SymbolPtr& symbol) { return nodes_.createSymbolIdentifierExpression(symbol, scope); };
    auto member = [&](ExpressionPtr object, std::uint32_t kind) {
      return helper_.createInternalMemberAccess(std::move(object), kind, KelvType::externalType());
    };

    auto cache = nodes_.createVariableStatement(identifier(record.cache), KelvType::externalType(), scope);
    SymbolPtr c = cache.symbol;
    append(std::move(cache.statement));

    IndexLoop loop = helper_.createIndexLoop(c, scope);
    ScopeRef loopScope = loop.body->scope;
    // Builds a new identifier per use, since a node is owned by the one place it is moved into.
    auto entry = [&] { return nodes_.createSymbolIdentifierExpression(loop.element, loopScope); };
    auto strictEquals = [&](ExpressionPtr left, ExpressionPtr right) -> ExpressionPtr {
      return nodes_.createBinaryExpression(parser::BinaryExpression::StrictEqual, std::move(left), std::move(right),
                                           KelvType::boolType());
    };
    // The length is tested first, so that && stops at an entry of another length before an index
    // is read. With count 2 the chain tests length === 2, the flag, argument 0 and argument 1.
    std::vector<ExpressionPtr> terms;
    terms.push_back(
        strictEquals(nodes_.createMemberAccess(member(entry(), TypeArgumentsKind), "length", KelvType::intType()),
                     nodes_.createNumericLiteral(static_cast<std::int64_t>(count), loopScope, KelvType::intType())));
    terms.push_back(
        strictEquals(member(entry(), IsOptionalKind), nodes_.createSymbolIdentifierExpression(opt, loopScope)));
    for (std::uint64_t j = 0; j < count; ++j) {
      auto element = nodes_.createMemberExpression(
          member(entry(), TypeArgumentsKind),
          nodes_.createNumericLiteral(static_cast<std::int64_t>(j), loopScope, KelvType::intType()),
          KelvType::externalType());
      terms.push_back(
          strictEquals(std::move(element), nodes_.createSymbolIdentifierExpression(parameters[j], loopScope)));
    }
    // The length and flag terms are there whatever the count, so front() exists. The chain nests
    // to the left: (a && b) && c.
    ExpressionPtr match = std::move(terms.front());
    for (std::size_t i = 1; i < terms.size(); ++i) {
      match = nodes_.createLogicalExpression(parser::LogicalExpression::And, std::move(match), std::move(terms[i]),
                                             KelvType::boolType());
    }
    auto found = nodes_.createIfStatement(std::move(match),
                                          nodes_.createReturnStatement(entry(), loopScope, KelvType::externalType()));
    nodes_.setParent(*loop.body, *found);
    loop.body->body.push_back(std::move(found));
    append(std::move(loop.loop));

    // Same order as in the comparison above, which expects parameter j at index j; in another
    // order the stored object would not be found again.
    ExpressionList descriptors;
    for (std::uint64_t j = 0; j < count; ++j) descriptors.push_back(identifier(parameters[j]));
    ExpressionList constructorArguments;
    constructorArguments.push_back(
        nodes_.createArrayExpression(std::move(descriptors), KelvType::externalType(), scope));
    constructorArguments.push_back(identifier(opt));
    auto* classSymbol = dynamic_cast<symbol_table::MemberedSymbol*>(record.runtimeClass.get());
    SymbolPtr constructor = classSymbol->findMember("<this>");
    auto created = nodes_.createNewExpression(constructor, std::move(constructorArguments), scope);
    auto object = nodes_.createVariableStatement(std::move(created), KelvType::externalType(), scope);
    SymbolPtr o = object.symbol;
    append(std::move(object.statement));

    // Storing the object lets the next call with the same arguments return it. Without this there
    // would be two descriptors for one type, and comparisons by identity would fail.
    ExpressionList pushed;
    pushed.push_back(identifier(o));
    auto push = nodes_.createCallExpression(nodes_.createMemberAccess(identifier(c), "push", KelvType::externalType()),
                                            std::move(pushed), KelvType::externalType());
    append(nodes_.createExpressionStatement(std::move(push)));
    append(nodes_.createReturnStatement(identifier(o), scope, KelvType::externalType()));
  }

  // A cache in the main program is initialized where it stands among the internal class's
  // members: it must stand after every descriptor variable it lists, also after those made
  // after the previous flush.
  void moveCachesAfterInstances() {
    parser::ClassDeclaration* mainDecl = helper_.mainDecl();
    if (!mainDecl) return;
    for (auto& entry : definitions_) {
      Definition& record = *entry.second;
      if (!record.inMainProgram || !record.cacheDeclaration) continue;
      // The declaration may sit inside another node, while the search below needs the direct child
      // of the class.
      parser::Node* member = record.cacheDeclaration;
      while (member && member->parent != mainDecl) member = member->parent;
      if (!member) continue;
      auto& body = mainDecl->body;
      auto position =
          std::find_if(body.begin(), body.end(), [&](const auto& statement) { return statement.get() == member; });
      // A cache that is already last has nothing behind it to pass.
      if (position == body.end() || position + 1 == body.end()) continue;
      // Keeps the others in order: [a, cache, b, d] becomes [a, b, d, cache]. Several caches go to
      // the end one after another and so finish in the order of definitions_.
      std::rotate(position, position + 1, body.end());
    }
  }

  ModifiersResolver& modifiers_;
  DirectedGraph<symbol_table::Symbol*>& graph_;
  TransformationHelper& helper_;
  TypedNodeCreator& nodes_;
  IRttiGeneratorHelper& rtti_;
  std::unique_ptr<IRuntimeClassOfGenTypeCreator> classCreator_;
  // In order of first use: finish walks them, and what it writes shows in the output.
  // Records stay where they are while new ones are added (a factory's making may ask for more).
  std::vector<std::pair<KelvType, std::unique_ptr<Definition>>> definitions_;
  // Position of a definition in definitions_; it holds because entries there are only appended.
  std::unordered_map<KelvType, std::size_t> index_;
  // Commits held back until finish, a factory's ahead of its cache's.
  std::vector<CommitCallback> pending_;
};

}  // namespace

std::unique_ptr<IGenTypeRuntimeCreator> createGenTypeRuntimeCreator(
    StdlibSymbols& stdlib, ModifiersResolver& modifiers, DirectedGraph<symbol_table::Symbol*>& dependencyGraph,
    TransformationHelper& helper, IRttiGeneratorHelper& rtti) {
  return std::make_unique<GenTypeRuntimeCreatorImpl>(stdlib, modifiers, dependencyGraph, helper, rtti);
}

}  // namespace kelv::frontend
