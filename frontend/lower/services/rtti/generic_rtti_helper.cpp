/*
 * Gives types descriptor objects that the running program can read, and builds the expressions
 * that refer to them. createTypeDescriptor picks the source: a hidden parameter or field for a
 * type parameter, an internal variable for a closed type, a factory call for an open one.
 * closedDescriptor makes such a variable once per type and remembers it before filling it, because
 * descriptors refer to each other. Parts that nothing reads yet are put aside with the names they
 * would use: whole objects until their variable is asked for, single members until
 * completeDescriptors. flush creates the registered types' descriptors, runs the postponed
 * insertions and finishes the factories.
 */
#include <functional>
#include <stdexcept>
#include <string>
#include <utility>

#include "frontend/link/stdlib_symbols.h"
#include "frontend/lower/kit/transformation_helper.h"
#include "frontend/lower/kit/tree_rewriting.h"
#include "frontend/lower/kit/typed_node_creator.h"
#include "frontend/lower/services/rtti/generic_fqn_generator.h"
#include "frontend/lower/services/rtti/generic_rtti_helper_impl.h"
#include "frontend/lower/services/tostring/to_string_generator.h"
#include "frontend/type/creation/type_creator.h"
#include "frontend/type/type_objects.h"
#include "frontend/type/type_utils.h"
#include "frontend/type/utils/primitive_wrapper_mapper.h"
#include "parser/ast/global_annotations.h"
#include "parser/ast/nodes.h"
#include "parser/ast/queries.h"
#include "parser/ast/symbol_node.h"
#include "parser/ast/transformation_annotations.h"
#include "symbol_table/symbol.h"

namespace kelv::frontend {

namespace ta = transformation_annotation;
using parser::NodeKind;

namespace {

// The place of a member in a descriptor object: the order it is built in.
int descriptorMemberRank(std::uint32_t nameKind) {
  // Must agree with the order in which createDescriptorVariable adds the members, or a member
  // added late would land elsewhere than one built at once.
  switch (nameKind) {
    case FullNameKind:
      return 0;
    case IsOptionalKind:
      return 1;
    case IsInstanceKind:
      return 2;
    case ToStringOfKind:
      return 3;
    case TypeArgumentsKind:
      return 4;
    case NullableOfKind:
      return 5;
    default:
      return 6;
  }
}

}  // namespace

GenericRttiHelperImpl::GenericRttiHelperImpl(StdlibSymbols& stdlib, PrimitiveWrapperMapper& wrappers,
                                             DirectedGraph<symbol_table::Symbol*>& dependencyGraph,
                                             ModifiersResolver& modifiers, ITypeUtils& typeUtils,
                                             TransformationHelper& helper, ToStringGenerator& toStringGenerator)
    : stdlib_(stdlib),
      wrappers_(wrappers),
      graph_(dependencyGraph),
      modifiers_(modifiers),
      typeUtils_(typeUtils),
      helper_(helper),
      toStringGenerator_(toStringGenerator) {
  // The creator receives this object while it is still under construction; that works because its
  // constructor only keeps the reference and calls nothing on it.
  runtimeCreator_ = createGenTypeRuntimeCreator(stdlib, modifiers, dependencyGraph, helper, *this);
  const KelvType& external = KelvType::externalType();
  isInstanceCallable_ = TypeCreator::makeCallableUnnamed(
      external, std::make_shared<const TypeVector>(TypeVector{external}), KelvType::kNoVariadic);
  nullableOfCallable_ =
      TypeCreator::makeCallableUnnamed(external, std::make_shared<const TypeVector>(), KelvType::kNoVariadic);
  // extToString_ stays null without the standard library or without System.Inner, and
  // toStringOfFunction tests for that before calling it.
  if (stdlib.hasStandardLibrary()) {
    if (auto inner = stdlib.findSymbolByFqnOrNull("System.Inner")) {
      extToString_ = stdlib.findMemberNamed(inner, "extToString", {KelvType::externalType()});
    }
  }
}

GenericRttiHelperImpl::~GenericRttiHelperImpl() = default;

TypedNodeCreator& GenericRttiHelperImpl::nodes() { return helper_.nodeCreator(); }

// Until the returned function is called, completeInsertion queues its commits. Periods must not be
// nested: there is a single flag, so the end of an inner one would end the outer one too. The
// returned function holds `this` and must not outlive the helper.
std::function<void()> GenericRttiHelperImpl::beginDeferral() {
  deferring_ = true;
  return [this] {
    // Cleared before flush, so that descriptors created during the flush are inserted at once
    // rather than queued.
    deferring_ = false;
    flush();
  };
}

// Only notes the type; its descriptor is made by flush.
void GenericRttiHelperImpl::registerType(const KelvType& type) { registeredTypes_.insert(type); }

void GenericRttiHelperImpl::flush() {
  // Creating a descriptor may register further types; take the current list first.
  while (!registeredTypes_.empty()) {
    std::vector<KelvType> types(registeredTypes_.begin(), registeredTypes_.end());
    registeredTypes_.clear();
    // The result is not needed: a type that already has a variable keeps it, and an open type
    // yields null and leaves nothing behind.
    for (const KelvType& type : types) closedDescriptor(type);
  }
  helper_.runPendingCallbacks(deferredWork_);
  helper_.runPendingCallbacks(pendingAliases_);
  // Last, because the caches list the variables created above and are moved behind those that the
  // postponed commits have just inserted.
  runtimeCreator_->finish();
}

void GenericRttiHelperImpl::completeInsertion(std::function<void()> commit) {
  if (deferring_) {
    deferredWork_.push_back(std::move(commit));
  } else {
    helper_.runCallback(commit);
  }
}

// T gives the identifier or field that holds its descriptor, T? a call on that descriptor,
// List<int> a variable, and List<T> or List<T>? a factory call. The order of the tests matters:
// closedDescriptor answers null for a type parameter, and the runtime creator must not get one as
// the type itself.
GenericRttiHelperImpl::ExpressionPtr GenericRttiHelperImpl::createTypeDescriptor(const KelvType& type,
                                                                                 const ScopeRef& scope,
                                                                                 const EnclosingFunctionStack& stack) {
  if (type.getTag() == KelvType::GenericParameter) return genericParameterDescriptor(type, scope, stack);
  if (type.getTag() == KelvType::Optional && type.stripOptional().getTag() == KelvType::GenericParameter) {
    // What T stands for is known only when the code runs, so its descriptor is asked for the
    // nullable form.
    return nullableOfCall(genericParameterDescriptor(type.stripOptional(), scope, stack));
  }
  if (auto variable = closedDescriptor(type)) return nodes().createSymbolIdentifierExpression(variable, scope);
  return runtimeCreator_->createRuntimeInstance(type, scope, stack);
}

// Reads the name from the descriptor instead of writing a literal, so it also works where the type
// depends on a type parameter.
GenericRttiHelperImpl::ExpressionPtr GenericRttiHelperImpl::createTypeName(const KelvType& type, const ScopeRef& scope,
                                                                           const EnclosingFunctionStack& stack) {
  return helper_.createInternalMemberAccess(createTypeDescriptor(type, scope, stack), FullNameKind,
                                            KelvType::stringType());
}

GenericRttiHelperImpl::ExpressionPtr GenericRttiHelperImpl::nullableOfCall(ExpressionPtr descriptor) {
  auto member = helper_.createInternalMemberAccess(std::move(descriptor), NullableOfKind, KelvType::externalType());
  return nodes().createCallExpression(std::move(member), {}, KelvType::externalType());
}

GenericRttiHelperImpl::ExpressionPtr GenericRttiHelperImpl::argumentDescriptor(const KelvType& argument,
                                                                               const ScopeRef& scope,
                                                                               const EnclosingFunctionStack& stack) {
  return createTypeDescriptor(argument, scope, stack);
}

// Looks in three places in turn: an entry kept by an enclosing function, a field of the instance
// if a class or interface declares the parameter, and the hidden parameter of the declaring
// function. If none applies, an empty object stands in for the descriptor.
GenericRttiHelperImpl::ExpressionPtr GenericRttiHelperImpl::genericParameterDescriptor(
    const KelvType& parameter, const ScopeRef& scope, const EnclosingFunctionStack& stack) {
  const auto& symbol = parameter.getGenericParameterObj().symbol;
  auto* declaration = parser::symbolNode(symbol);
  if (!declaration) return nodes().createObjectExpression(scope);
  const auto& enclosing = stack.nodes();
  // From the innermost function outwards, so the nearest one that has an entry for the parameter
  // wins.
  for (auto it = enclosing.rbegin(); it != enclosing.rend(); ++it) {
    if (!*it) continue;
    if (auto hidden = ta::lookupFunctionInfoEntry(**it, *declaration)) {
      return nodes().createSymbolIdentifierExpression(hidden, scope);
    }
  }
  parser::Node* owner = declaration->parent;
  auto* genericParameter = static_cast<parser::GenericParameter*>(declaration);
  if (owner && (owner->kind == NodeKind::ClassDeclaration || owner->kind == NodeKind::InterfaceDeclaration)) {
    auto& ownerDeclaration = static_cast<parser::Declaration&>(*owner);
    auto ownerSymbol = global_annotation::getSymbol(*owner);
    if (!ownerSymbol) ownerSymbol = getDeclarationSymbol(dynamic_cast<parser::Symboled&>(*owner));
    // A nested function has a `this` of its own: it reads the field through the method's alias.
    parser::Node* method = stack.currentMethod();
    ExpressionPtr self;
    if (method && stack.insideNestedFunction()) {
      // The alias is not declared yet when this returns; its declaration is queued in
      // pendingAliases_, which flush runs.
      self = helper_.createThisReferenceDeclaring(*method, pendingAliases_);
    } else {
      self = nodes().createThisExpression(ownerSymbol, scope);
    }
    return helper_.createGenericParamFieldAccess(std::move(self), *genericParameter, ownerDeclaration);
  }
  if (owner && owner->kind == NodeKind::FunctionDeclaration) {
    auto hidden = ta::getGenericParamValue(*declaration);
    // Accepted only if it already belongs to a formal parameter; otherwise the placeholder below
    // is used.
    if (hidden && hidden->node && parser::symbolNode(*hidden)->kind == NodeKind::FormalParameter) {
      return nodes().createSymbolIdentifierExpression(hidden, scope);
    }
    // The function's hidden parameters do not exist yet: a placeholder that the postponed
    // reference pass replaces.
    auto placeholder = nodes().createObjectExpression(scope);
    // The type parameter recorded as its type tells the placeholder apart from the plain empty
    // objects returned elsewhere in this method.
    ta::setExpressionType(*placeholder, parameter);
    postponedReferences_ = true;
    return placeholder;
  }
  return nodes().createObjectExpression(scope);
}

// Returns the variable of a type's descriptor and creates it on the first request. Null means that
// the type depends on a type parameter and has to be resolved at run time; a callable is exempt
// and gets a variable even if it mentions one. With objectMayWait the variable is made, but its
// object may be left for the next request.
GenericRttiHelperImpl::SymbolPtr GenericRttiHelperImpl::closedDescriptor(const KelvType& type, bool objectMayWait) {
  auto found = closedDescriptors_.find(type);
  if (found != closedDescriptors_.end()) {
    // A repeated request means that code is about to refer to the variable, so an object that was
    // left waiting is built now.
    if (!waitingObjects_.empty()) buildWaitingObject(found->second);
    return found->second;
  }
  if (type.getTag() == KelvType::GenericParameter) return nullptr;
  bool callable = type.stripOptional().getTag() == KelvType::Callable;
  if (!callable && typeUtils_.containsGenericParameter(type)) return nullptr;
  // A generic instance or array is listed in its definition's cache, which code may read.
  const KelvType& bare = type.stripOptional();
  // Waiting is limited to types without type arguments, and to the case where none of the three
  // function members is built now: a waiting entry keeps only the keys of the plain members, and
  // there is no object to add a function to.
  const bool objectWaits = objectMayWait && !callable && !bare.hasTypeArguments() &&
                           bare.getTag() != KelvType::Array && !buildsMemberNow(IsInstanceKind) &&
                           !buildsMemberNow(ToStringOfKind) && !buildsMemberNow(NullableOfKind);

  // An array goes where its element's class goes: its descriptor lists the element's.
  KelvType placed = type.stripOptional();
  while (placed.getTag() == KelvType::Array) placed = placed.getArrayElement().stripOptional();
  // A class declared outside modules is in scope only in the main program, so descriptors that
  // mention it go there.
  bool placement = typeUtils_.isStructTypeOutsideModules(placed);
  std::function<void()> commit;
  parser::VariableDeclaration* declaration =
      helper_.addInternalField(placement ? TransformationHelper::kMainTarget : TransformationHelper::kProgramTarget,
                               KelvType::externalType(), nullptr, commit);
  auto& declarator = *declaration->declarations.front();
  SymbolPtr symbol = declarator.getSymbol();
  // Entered before the initializer is built: the nullable form refers back to this variable.
  closedDescriptors_.emplace(type, symbol);
  createDescriptorVariable(type, symbol, declarator, !placement, objectWaits);
  // Committed after the initializer, so that the variables it reads stand before it.
  completeInsertion(std::move(commit));
  return symbol;
}

// Fills the variable's initializer, or records what is needed to fill it later. Names are drawn
// and further descriptors declared in the same order whether a member is built, waits or is
// omitted, so leaving something out does not shift the names of what follows.
void GenericRttiHelperImpl::createDescriptorVariable(const KelvType& type, const SymbolPtr& symbol,
                                                     parser::Node& declaratorNode, bool programWide,
                                                     bool objectWaits) {
  auto& declarator = static_cast<parser::VariableDeclarator&>(declaratorNode);
  ScopeRef scope = declarator.scope;
  const KelvType& bare = type.stripOptional();
  bool callable = bare.getTag() == KelvType::Callable;

  std::vector<KelvType> arguments;
  // A callable may mention type parameters, which have no closed descriptor, so its list of
  // arguments stays empty.
  if (!callable) arguments = descriptorArgumentsOf(bare);
  // Type argument descriptors are read when this one is initialized: they are written first.
  // In the main program they are by the order of insertion; an edge there would let the
  // ordering pull them into the program-wide part, outside the scope of the classes they test.
  for (const KelvType& argument : arguments) {
    auto argumentVariable = closedDescriptor(argument);
    if (argumentVariable && programWide) {
      graph_.addEdge(graph_.nodeIndex(argumentVariable.get()), graph_.nodeIndex(symbol.get()));
    }
  }

  std::unique_ptr<parser::ObjectExpression> object;
  WaitingObject* waiting = nullptr;
  if (objectWaits) {
    waiting = &waitingObjects_.emplace(symbol.get(), WaitingObject{type, {}}).first->second;
  } else {
    object = nodes().createObjectExpression(scope);
  }
  // The value has been built by the time the key draws its name. The omit functions below
  // therefore list the key's name last. Usable only when the object exists, that is, when it does
  // not wait.
  auto add = [&](std::uint32_t nameKind, ExpressionPtr value) {
    addDescriptorMember(*object, nameKind, std::move(value), descriptorMember(nameKind, scope));
  };
  auto addPlain = [&](std::uint32_t nameKind) {
    if (waiting) {
      // Only the name is drawn; buildWaitingObject makes the value and uses this name for the key.
      waiting->keys.emplace_back(nameKind, nodes().makeInternalName());
      return;
    }
    add(nameKind, plainMemberValue(nameKind, type, arguments, scope));
  };
  // A member whose kind nothing has read yet waits for completeDescriptors, which builds it if
  // some code read the kind by then: output leaves out the members of kinds nothing reads.
  // What building it would declare or name is declared and named now, in the same order.
  auto addOrOmit = [&](std::uint32_t nameKind, const std::function<ExpressionPtr()>& build,
                       const std::function<std::vector<std::string>()>& omit) {
    if (buildsMemberNow(nameKind)) {
      add(nameKind, build());
      return;
    }
    // omit() runs before the entry is appended, so entries of a nullable form it creates stand
    // ahead of this one.
    omittedMembers_.push_back({symbol, type, nameKind, omit()});
  };
  addPlain(FullNameKind);
  addPlain(IsOptionalKind);
  addOrOmit(
      IsInstanceKind, [&] { return isInstanceFunction(type, scope); },
      [&] {
        // The function's parameters, what its test declares, then the member's key.
        std::vector<std::string> names = nodes().drawInternalNames(isInstanceCallable_.getParameterCount());
        declareInstanceTestMembers(type, names);
        names.push_back(nodes().makeInternalName());
        return names;
      });
  addOrOmit(
      ToStringOfKind, [&] { return toStringOfFunction(type, scope); },
      [&] {
        // The function's parameter, what its body declares (a container's to-string helper),
        // then the member's key.
        std::vector<std::string> names = nodes().drawInternalNames(1);
        const KelvType printed = printedTypeOf(type);
        // Asking for the helper now creates it at the point where building the function would
        // have; the result is not needed.
        if (printsThroughHelpers(printed)) toStringGenerator_.getToStringForType(printed);
        names.push_back(nodes().makeInternalName());
        return names;
      });
  addPlain(TypeArgumentsKind);
  addOrOmit(
      NullableOfKind, [&] { return nullableOfFunction(type, symbol, scope); },
      [&] {
        // The nullable form's descriptor comes into being with this one all the same: code
        // may name it, and the descriptors stand in the order they were made. Then the key.
        const KelvType nullable = TypeCreator::makeNullable(type);
        // The guard stops the recursion: the nullable form of int is int?, and the nullable form
        // of int? is int? itself.
        if (!(nullable == type)) closedDescriptor(nullable, true);
        return nodes().drawInternalNames(1);
      });

  // A waiting descriptor leaves the declarator without an initializer until buildWaitingObject
  // sets it.
  if (object) {
    nodes().setParent(declarator, *object);
    declarator.init = std::move(object);
  }
  // Called for any descriptor; the creator drops those that are neither generic instances nor
  // arrays.
  runtimeCreator_->registerClosedInstance(symbol, type);
}

GenericRttiHelperImpl::ExpressionPtr GenericRttiHelperImpl::plainMemberValue(std::uint32_t nameKind,
                                                                             const KelvType& type,
                                                                             const std::vector<KelvType>& arguments,
                                                                             const ScopeRef& scope) {
  // Serves both the objects built at once and those built later, so the two cannot differ in their
  // plain members.
  if (nameKind == FullNameKind) return nodes().createStringLiteral(type.toString(), scope);
  if (nameKind == IsOptionalKind) return nodes().createBooleanLiteral(type.getTag() == KelvType::Optional, scope);
  // The arguments keep their Optional: List<int?> holds the descriptor of int?, as the factory
  // of List is asked for it from generic code, so both find the same object.
  std::vector<ExpressionPtr> argumentDescriptors;
  for (const KelvType& argument : arguments) {
    // The arguments belong to a closed type, so no enclosing function is needed to resolve them.
    argumentDescriptors.push_back(createTypeDescriptor(argument, scope, noFunctions_));
  }
  return nodes().createArrayExpression(std::move(argumentDescriptors), KelvType::externalType(), scope);
}

// Builds the object that createDescriptorVariable left out. For a descriptor that does not wait it
// does nothing, so callers need not check first.
void GenericRttiHelperImpl::buildWaitingObject(const SymbolPtr& descriptor) {
  auto found = waitingObjects_.find(descriptor.get());
  if (found == waitingObjects_.end()) return;
  // Taken out and erased before the object is built, so that a request arriving meanwhile does not
  // build it a second time.
  const WaitingObject waiting = std::move(found->second);
  waitingObjects_.erase(found);
  auto* declarator = parser::nodeAs<parser::VariableDeclarator>(declarationOf(*descriptor));
  if (!declarator) throw std::logic_error("buildWaitingObject: a descriptor without its declarator");
  const ScopeRef scope = declarator->scope;
  auto object = nodes().createObjectExpression(scope);
  // Uses the kept names and draws none. That matters because completeDescriptors can get here in
  // the middle of a replay, through nullableOfFunction, and a name drawn then would be taken from
  // the other member's list.
  for (const auto& [nameKind, name] : waiting.keys) {
    // The argument list is empty because a type with type arguments or an array is not allowed to
    // wait.
    ExpressionPtr value = plainMemberValue(nameKind, waiting.type, {}, scope);
    ExpressionPtr key = nodes().createIdentifier(name, false, scope, KelvType::externalType());
    global_annotation::setNameKind(*key, nameKind);
    addDescriptorMember(*object, nameKind, std::move(value), std::move(key));
  }
  nodes().setParent(*declarator, *object);
  declarator->init = std::move(object);
}

// Keeps the members in rank order whenever they arrive. While a descriptor is first built the
// ranks only rise, so the search stops at the end at once.
void GenericRttiHelperImpl::addDescriptorMember(parser::ObjectExpression& object, std::uint32_t nameKind,
                                                ExpressionPtr value, ExpressionPtr key) {
  auto property = nodes().createProperty(std::move(key), std::move(value));
  nodes().setParent(object, *property);
  // A member built late goes where it would have stood: after those of earlier rank.
  auto& properties = object.properties;
  // With members of ranks 0, 1 and 4 present, one of rank 2 passes the last, stops at rank 1 and
  // is inserted at index 2. Equal ranks keep their order of arrival.
  auto position = properties.end();
  while (position != properties.begin()) {
    const auto& before = *(position - 1);
    if (before->key &&
        descriptorMemberRank(global_annotation::getNameKind(*before->key)) <= descriptorMemberRank(nameKind)) {
      break;
    }
    --position;
  }
  properties.insert(position, std::move(property));
}

// Adds the omitted members whose kind has been read since, and drops the rest for good, because
// the list is emptied first. The reads must therefore be in place before this is called.
void GenericRttiHelperImpl::completeDescriptors() {
  std::vector<OmittedMember> omitted = std::move(omittedMembers_);
  omittedMembers_.clear();
  for (const OmittedMember& member : omitted) {
    if (!helper_.isNameKindRead(member.nameKind)) continue;
    // Its body must go through inlining, long past: a read no call foresaw is a fault of
    // foreseeReads, not a member to build now.
    if (member.nameKind == ToStringOfKind) {
      throw std::logic_error("completeDescriptors: a to-string member read that no call foresaw");
    }
    // A member needs an object to go into, and a waiting descriptor has no initializer yet.
    buildWaitingObject(member.descriptor);
    auto* declarator = parser::nodeAs<parser::VariableDeclarator>(declarationOf(*member.descriptor));
    auto* object = declarator ? parser::nodeAs<parser::ObjectExpression>(declarator->init) : nullptr;
    if (!object) throw std::logic_error("completeDescriptors: a descriptor without its object");
    const ScopeRef scope = declarator->scope;
    // The names drawn for the member when it was left out, handed out to it again.
    nodes().replayInternalNames(member.names);
    // The value is built in a statement of its own, ahead of the key, because the names are handed
    // out in the order they were drawn and the key's is the last.
    ExpressionPtr value = member.nameKind == IsInstanceKind ? isInstanceFunction(member.type, scope)
                                                            : nullableOfFunction(member.type, member.descriptor, scope);
    addDescriptorMember(*object, member.nameKind, std::move(value), descriptorMember(member.nameKind, scope));
    // A name left over would go to whatever is named next, so a mismatch between an omit function
    // and the matching builder stops here.
    if (nodes().replaying()) throw std::logic_error("completeDescriptors: a member drew fewer names than it kept");
  }
}

// Draws a new name on each call; what identifies the member is the kind set on the key, which
// addDescriptorMember ranks by.
GenericRttiHelperImpl::ExpressionPtr GenericRttiHelperImpl::descriptorMember(std::uint32_t nameKind,
                                                                             const ScopeRef& scope) {
  auto key = nodes().createInternalIdentifier(false, scope, KelvType::externalType());
  global_annotation::setNameKind(*key, nameKind);
  return key;
}

// The written function takes a value and returns the result of the instance test. For a type that
// is not struct-like there is no test to make, and it returns false for any value.
GenericRttiHelperImpl::ExpressionPtr GenericRttiHelperImpl::isInstanceFunction(const KelvType& type,
                                                                               const ScopeRef& scope) {
  bool structLike = type.isStructLike();
  return helper_.createFunctionExpression(
      isInstanceCallable_,
      [this, type, structLike](parser::FunctionExpression* function, std::weak_ptr<symbol_table::Scope> bodyScope) {
        ExpressionPtr test;
        if (structLike) {
          auto x = nodes().createSymbolIdentifierExpression(getParameterSymbol(function->params[0].get()), bodyScope);
          test = createInstanceTest(std::move(x), type, noFunctions_);
        } else {
          test = nodes().createBooleanLiteral(false, bodyScope);
        }
        TreeBuilding::StatementList statements;
        statements.push_back(nodes().createReturnStatement(std::move(test), bodyScope, KelvType::externalType()));
        return nodes().createBlockStatement(std::move(statements), bodyScope);
      },
      scope);
}

// The to-string member is also built when reads of it are merely foreseen, because
// completeDescriptors cannot add it afterwards.
bool GenericRttiHelperImpl::buildsMemberNow(std::uint32_t nameKind) const {
  return helper_.isNameKindRead(nameKind) || (nameKind == ToStringOfKind && toStringReadsForeseen_);
}

// The type whose to-string is really used: Optional is removed and a primitive that has a wrapper
// is replaced by it. The omitting branch and toStringOfFunction share this so that both ask for
// the same helper.
KelvType GenericRttiHelperImpl::printedTypeOf(const KelvType& type) {
  KelvType printed = type.stripOptional();
  if (stdlib_.hasStandardLibrary() && wrappers_.hasWrapper(printed)) printed = wrappers_.wrapType(printed);
  return printed;
}

// External, void and null values have no helper of their own; toStringOfFunction sends them to
// extToString_ instead.
bool GenericRttiHelperImpl::printsThroughHelpers(const KelvType& printed) const {
  return stdlib_.hasStandardLibrary() && !printed.isExternalOrReturnsExternal() && !printed.isVoid() &&
         !printed.isNull();
}

// The function it writes first deals with null for an Optional type, then boxes a primitive, and
// then chooses how to print: a fixed text without the library, extToString_ for external, void and
// null, a generated helper or the type's own toString otherwise, and concatenation as the last
// resort.
GenericRttiHelperImpl::ExpressionPtr GenericRttiHelperImpl::toStringOfFunction(const KelvType& type,
                                                                               const ScopeRef& scope) {
  KelvType callable = TypeCreator::makeCallableUnnamed(
      KelvType::stringType(), std::make_shared<const TypeVector>(TypeVector{type}), KelvType::kNoVariadic);
  auto function = helper_.createFunctionExpression(
      callable,
      [this, type](parser::FunctionExpression* function, std::weak_ptr<symbol_table::Scope> bodyScope) {
        TreeBuilding::StatementList statements;
        SymbolPtr parameter = getParameterSymbol(function->params[0].get());
        KelvType valueType = type;
        if (valueType.getTag() == KelvType::Optional) {
          // The return for null comes first, so what follows can treat the value as the type
          // without Optional; that is why the type is set again on the identifier.
          statements.push_back(helper_.createNullTextReturn(parameter, bodyScope));
          valueType = valueType.stripOptional();
        }
        ExpressionPtr value = nodes().createSymbolIdentifierExpression(parameter, bodyScope);
        global_annotation::setType(*value, valueType);
        // A primitive has no method to call, so it is boxed and from here on printed as its
        // wrapper.
        if (stdlib_.hasStandardLibrary() && wrappers_.hasWrapper(valueType)) {
          KelvType wrapper = printedTypeOf(valueType);
          value = helper_.boxPrimitive(std::move(value), wrapper);
          valueType = wrapper;
        }
        ExpressionPtr result;
        if (!stdlib_.hasStandardLibrary()) {
          result = nodes().createStringLiteral("<TEST>", bodyScope);
        } else if (!printsThroughHelpers(valueType)) {
          ExpressionList arguments;
          arguments.push_back(std::move(value));
          result = extToString_ ? ExpressionPtr(nodes().createMethodCall(extToString_, std::move(arguments), bodyScope,
                                                                         KelvType::stringType()))
                                : nodes().createStringLiteral("", bodyScope);
        } else {
          // The generated helper goes first, and the library's toString is asked for only when
          // there is none.
          SymbolPtr method = toStringGenerator_.getToStringForType(valueType);
          if (!method) method = stdlib_.getToString(valueType);
          if (method) {
            result = nodes().createSymbolCall(std::move(value), method, {});
            global_annotation::setType(*result, KelvType::stringType());
          } else {
            // A type without a toString of its own (an enumeration without library): the text
            // JavaScript gives the value.
            ExpressionList arguments;
            arguments.push_back(helper_.createUnsafeCast(std::move(value), KelvType::stringType()));
            result =
                nodes().createBinaryExpression(parser::BinaryExpression::Add, std::move(arguments.front()),
                                               nodes().createEmptyStringLiteral(bodyScope), KelvType::stringType());
          }
        }
        statements.push_back(nodes().createReturnStatement(std::move(result), bodyScope, KelvType::stringType()));
        return nodes().createBlockStatement(std::move(statements), bodyScope);
      },
      scope);
  // The function is typed by the value it prints, while descriptor members are read as external.
  return helper_.createUnsafeCast(std::move(function), KelvType::externalType());
}

// The member is a function and not a plain reference because a type and its nullable form may name
// each other: the variable is read only when the function is called, so neither needs the other to
// be initialized first.
GenericRttiHelperImpl::ExpressionPtr GenericRttiHelperImpl::nullableOfFunction(const KelvType& type,
                                                                               const SymbolPtr& self,
                                                                               const ScopeRef& scope) {
  KelvType nullable = TypeCreator::makeNullable(type);
  auto function = helper_.createFunctionExpression(
      nullableOfCallable_,
      [this, nullable, type, self](parser::FunctionExpression*, std::weak_ptr<symbol_table::Scope> bodyScope) {
        ExpressionPtr descriptor;
        // A type that is already nullable answers with its own variable, so asking twice gives the
        // same object as asking once.
        if (nullable == type) {
          descriptor = nodes().createSymbolIdentifierExpression(self, bodyScope);
        } else {
          descriptor = createTypeDescriptor(nullable, bodyScope, noFunctions_);
        }
        TreeBuilding::StatementList statements;
        statements.push_back(nodes().createReturnStatement(std::move(descriptor), bodyScope, KelvType::externalType()));
        return nodes().createBlockStatement(std::move(statements), bodyScope);
      },
      scope);
  return helper_.createUnsafeCast(std::move(function), KelvType::externalType());
}

std::unique_ptr<IRttiGeneratorHelper> createGenericRttiHelper(StdlibSymbols& stdlib, PrimitiveWrapperMapper& wrappers,
                                                              DirectedGraph<symbol_table::Symbol*>& dependencyGraph,
                                                              ModifiersResolver& modifiers, ITypeUtils& typeUtils,
                                                              TransformationHelper& helper, TransformUtils&,
                                                              ToStringGenerator& toStringGenerator) {
  return std::make_unique<GenericRttiHelperImpl>(stdlib, wrappers, dependencyGraph, modifiers, typeUtils, helper,
                                                 toStringGenerator);
}

}  // namespace kelv::frontend
