// Hidden descriptor parameters of generic constructors and functions, the descriptor
// arguments of their calls, and the members through which classes tell the interfaces they
// implement.
#include <stdexcept>
#include <utility>

#include "frontend/lower/kit/transformation_helper.h"
#include "frontend/lower/kit/tree_rewriting.h"
#include "frontend/lower/kit/typed_node_creator.h"
#include "frontend/lower/services/rtti/generic_fqn_generator.h"
#include "frontend/lower/services/rtti/generic_rtti_helper_impl.h"
#include "frontend/type/creation/type_creator.h"
#include "frontend/type/type_objects.h"
#include "frontend/type/type_utils.h"
#include "parser/ast/annotations.h"
#include "parser/ast/global_annotations.h"
#include "parser/ast/modifiers_resolver.h"
#include "parser/ast/nodes.h"
#include "parser/ast/queries.h"
#include "parser/ast/transformation_annotations.h"
#include "parser/ast/visitor.h"
#include "symbol_table/symbol.h"

namespace kelv::frontend {

namespace ta = transformation_annotation;
using parser::NodeKind;

// Strips the optional wrapper first, so Box<int>? and Box<int> both give {int}. A type without
// arguments gives an empty list, which addCallRttiArguments takes as having nothing to pass. The
// result holds types of its own, so it does not depend on the node's type staying as it was.
std::vector<KelvType> typeArgumentsOf(const KelvType& type) {
  std::vector<KelvType> result;
  const KelvType& bare = type.stripOptional();
  if (!bare.hasTypeArguments()) return result;
  for (const auto& argument : *bare.getTypeArguments()) result.push_back(argument.type);
  return result;
}

// An array counts as a type with one argument, so int[] gives {int}; other types fall back to
// their type arguments. The optional wrapper has to go before the tag is tested, or an optional
// array would miss the array branch.
std::vector<KelvType> descriptorArgumentsOf(const KelvType& type) {
  const KelvType& bare = type.stripOptional();
  if (bare.getTag() == KelvType::Array) return {bare.getElementType()};
  return typeArgumentsOf(bare);
}

const KelvType& arrayDefinition() {
  // Built on the first call and kept until the program ends, so the returned reference may be held
  // on to.
  static const KelvType definition = TypeCreator::makeArray(KelvType::voidType(), 1, NoVariance);
  return definition;
}

namespace {

// Descriptors of the class's own type arguments where its constructor runs: the hidden
// parameters, one per generic parameter in declared order.
class ConstructorDescriptors final : public generic_fqn_generator::IRefToRttiGen {
 public:
  // Keeps references only: the node creator and the list of hidden parameters must outlive this
  // object.
  ConstructorDescriptors(TypedNodeCreator& nodes, const std::vector<std::shared_ptr<symbol_table::Symbol>>& hidden)
      : nodes_(nodes), hidden_(hidden) {}

  // The position alone picks the descriptor and the type passed in is ignored. For a class with
  // parameters <K, V>, index 1 gives the hidden parameter of V, which is why the list has to be in
  // declared order.
  std::unique_ptr<parser::Expression> typeArgumentDescriptor(const KelvType&, std::uint64_t index,
                                                             const std::weak_ptr<symbol_table::Scope>& scope) override {
    // The class declares as many generic parameters as it has hidden ones; {} stands in should
    // the two ever differ, rather than a read past the end.
    if (index >= hidden_.size()) return nodes_.createObjectExpression(scope);
    return nodes_.createSymbolIdentifierExpression(hidden_[index], scope);
  }
  // Goes together with the null result of createOptionalTest: there is no test expression to offer
  // here, so the answer must stay false.
  bool isOptionalAtRunTime() const override { return false; }
  std::unique_ptr<parser::Expression> createOptionalTest(const std::weak_ptr<symbol_table::Scope>&) override {
    return nullptr;
  }

 private:
  TypedNodeCreator& nodes_;
  const std::vector<std::shared_ptr<symbol_table::Symbol>>& hidden_;
};

// The callable with `count` more external parameters in front, made in one step: a step per
// parameter would leave an intermediate type behind for each.
KelvType withLeadingExternalParameters(const KelvType& callable, std::size_t count) {
  const type::Callable& source = callable.getCallableObj();
  TypeVector types = *source.parameterTypes;
  std::vector<std::string> names = source.parameterNames;
  // The names may be fewer than the types, so they are padded to line up before both lists grow in
  // front. Types (int, string) with the single name "a" and a count of 1 become (external, int,
  // string) with the names "", "a", "".
  names.resize(types.size());
  types.insert(types.begin(), count, KelvType::externalType());
  names.insert(names.begin(), count, std::string());
  std::uint64_t variadic = source.variadicIndex;
  // The index moves along with the parameter it points at: 1 with two new leading parameters
  // becomes 3. The kNoVariadic marker must not be shifted, or it would no longer compare equal to
  // itself.
  if (variadic != KelvType::kNoVariadic) variadic += count;
  return TypeCreator::makeCallable(callable.getReturnType(), std::move(types), std::move(names), variadic);
}

// Wraps the member the field statement just appended to the class in the access modifier.
void wrapLastMember(TypedNodeCreator& nodes, parser::Declaration& classDeclaration, std::uint32_t modifier) {
  // Works on the last statement of the body, so it must run straight after addField; anything
  // appended in between would be wrapped in the field's place.
  parser::Structure* structure = parser::asStructure(classDeclaration);
  if (!structure) throw std::logic_error("wrapLastMember: not a class or interface");
  auto& body = structure->body;
  // Moving the member out leaves an empty slot at the end of the body until the wrapper is stored
  // there, so nothing may walk the body between these two steps.
  auto wrapped = nodes.createStatementModifier(modifier, std::move(body.back()));
  nodes.setParent(classDeclaration, *wrapped);
  body.back() = std::move(wrapped);
}

// Gives null when the field's declaration is a node of another kind, so callers test the result.
parser::VariableDeclarator* declaratorOf(const symbol_table::Symbol& field) {
  auto* node = declarationOf(field);
  return parser::nodeAs<parser::VariableDeclarator>(node);
}

}  // namespace

bool GenericRttiHelperImpl::isStaticMethodOfGenericClass(parser::FunctionDeclaration& function) {
  // The owner first: most functions belong to no generic class, and the modifiers are a lookup.
  const SymbolPtr* owner = global_annotation::findOwnerClass(function);
  // The owner slot may be missing or may be there but empty, and both are ruled out before the
  // class is read.
  if (!owner || !*owner || !hasGenericParameters(**owner)) return false;
  return modifiers_.getModifiers(function).has(parser::StaticModifier);
}

// Gives the constructor one hidden parameter per generic parameter of its class and copies each
// into a field of the instance. It then fills the interface members that depend on those
// parameters and stores the instance's name. Constructors of classes that are not generic, and
// constructors without a body, are left untouched.
void GenericRttiHelperImpl::addConstructorRttiParameters(parser::ConstructorDeclaration& constructor) {
  const SymbolPtr* ownerSlot = global_annotation::findOwnerClass(constructor);
  if (!ownerSlot || !*ownerSlot || !hasGenericParameters(**ownerSlot) || !constructor.body) return;
  const SymbolPtr owner = *ownerSlot;
  auto& classDeclaration = *static_cast<parser::Declaration*>(declarationOf(*owner));
  auto& parameters = *getGenericParameters(*owner);
  ScopeRef scope = constructor.body->scope;

  // Sized up front so that slot i belongs to generic parameter i although the loop fills it
  // backwards; ConstructorDescriptors reads it by position.
  std::vector<SymbolPtr> hiddenParameters(parameters.size());
  // One batch for all parameters, so that the constructor is not retyped for each of them.
  auto batch = helper_.beginAddingParameters(constructor, false);
  // Counts down because each parameter goes in front of those added before: for <K, V>, V is added
  // first and K lands before it. This gives the declared order in which the calls list their
  // descriptors. The test compares before it decrements, so the unsigned index ends cleanly at 0
  // and an empty list skips the loop.
  for (std::size_t i = parameters.size(); i-- > 0;) {
    parser::GenericParameter& parameter = *parameters[i];
    // A reference into the list: the symbol set by addBatchParameter lands in the slot that the
    // later steps read.
    SymbolPtr& hidden = hiddenParameters[i];
    helper_.addBatchParameter(batch, hidden, KelvType::externalType());
    SymbolPtr field = helper_.getOrCreateGenericParamField(classDeclaration, parameter);
    helper_.insertMemberInitialization(constructor, field, hidden);
    // Records which hidden parameter stands for the generic parameter in this constructor. The
    // interface members below and the this(...) calls in addCallRttiArguments look it up.
    ta::storeFunctionInfoEntry(constructor, parameter, hidden);
  }
  helper_.finishAddingParameters(batch);

  // Filled by addInterfaceMembers, which therefore has to run for the class before its
  // constructors are handled, or these members would be neither declared nor assigned.
  auto pending = pendingInterfaceFields_.find(owner.get());
  if (pending != pendingInterfaceFields_.end()) {
    for (const auto& [classParameter, interfaceField] : pending->second) {
      // Keyed by class and interface field, so a class with several constructors declares the
      // member once, and the later constructors only add their own assignment to it.
      SymbolPtr& member = standInMembers_[{owner.get(), interfaceField.get()}];
      if (!member) member = declareStandInMember(classDeclaration, interfaceField, PrivateModifier, nullptr);
      const auto& parameterSymbol = classParameter.getGenericParameterObj().symbol;
      // For a class Foo<T> implementing Bar<T>, this finds the hidden parameter of Foo's T, which
      // is then assigned to the member standing for Bar's parameter. A parameter with no entry in
      // this constructor gets no assignment.
      SymbolPtr hidden = ta::lookupFunctionInfoEntry(constructor, *declarationOf(*parameterSymbol));
      if (hidden) helper_.insertMemberInitialization(constructor, member, hidden);
    }
  }

  // Every instance carries its instantiated name (Box<int>), known only where it is made.
  // The class's own type: the name reads only its symbol and generic parameter count.
  ConstructorDescriptors descriptors(nodes(), hiddenParameters);
  auto name =
      generic_fqn_generator::generateFqnExpression(TypeCreator::typeOfStruct(owner), descriptors, scope, helper_);
  auto target = helper_.createFreshInternalMemberAccess(nodes().createThisExpression(owner, scope));
  global_annotation::setNameKind(*target->property, ClassNameKind);
  helper_.insertConstructorStatement(nodes().createAssignmentStatement(std::move(target), std::move(name)),
                                     constructor);
}

// A static method of a generic class may get two groups of hidden parameters: its own are added
// first, so those of the class end up before them. For a static make<U> in Box<T> the order is T,
// U, then the declared parameters. addCallRttiArguments inserts its arguments in the same two
// steps, and the two must stay in step.
void GenericRttiHelperImpl::addFunctionRttiParameters(parser::FunctionDeclaration& function) {
  // Both kinds go in front, retyping the function once.
  auto batch = helper_.beginAddingParameters(function, false);
  if (function.genericParams) {
    auto& parameters = *function.genericParams;
    for (std::size_t i = parameters.size(); i-- > 0;) {
      parser::GenericParameter& parameter = *parameters[i];
      SymbolPtr hidden;
      helper_.addBatchParameter(batch, hidden, KelvType::externalType());
      // A value already set on the generic parameter is kept, while the entry for this function is
      // stored in either case.
      if (!ta::getGenericParamValue(parameter)) ta::setGenericParamValue(parameter, hidden);
      ta::storeFunctionInfoEntry(function, parameter, hidden);
    }
  }
  // addCallRttiArguments makes the same two checks before it passes class descriptors. If they
  // differed, the arguments of such calls would shift against the parameters.
  if (isStaticMethodOfGenericClass(function) && !annotation::hasNoGenericRttiParams(function)) {
    const SymbolPtr owner = *global_annotation::findOwnerClass(function);
    auto& parameters = *getGenericParameters(*owner);
    for (std::size_t i = parameters.size(); i-- > 0;) {
      SymbolPtr hidden;
      helper_.addBatchParameter(batch, hidden, KelvType::externalType());
      // Only the entry of this function is stored: one class parameter is represented by a
      // different hidden parameter in each static method.
      ta::storeFunctionInfoEntry(function, *parameters[i], hidden);
    }
  }
  helper_.finishAddingParameters(batch);
}

void GenericRttiHelperImpl::prependHiddenArguments(parser::Node& call, parser::Expression& callee,
                                                   std::vector<std::unique_ptr<parser::Expression>>& arguments,
                                                   std::vector<ExpressionPtr> descriptors) {
  // Each descriptor is dereferenced here, so the list must hold no null entries, and this has to
  // happen before they are moved into the arguments.
  for (auto& descriptor : descriptors) nodes().setParent(call, *descriptor);
  // Exactly the room needed: the list keeps its size to the end.
  arguments.reserve(arguments.size() + descriptors.size());
  arguments.insert(arguments.begin(), std::make_move_iterator(descriptors.begin()),
                   std::make_move_iterator(descriptors.end()));
  const KelvType& calleeType = global_annotation::getTypeOrNone(callee);
  if (calleeType.getTag() != KelvType::Callable) return;
  const std::uint64_t declared = calleeType.getParameterCount();
  // A callee type that already declares enough parameters is left as it is; the check also keeps
  // the unsigned subtraction below from wrapping. With one declared parameter and three arguments
  // after the insertion, two external parameters are put in front.
  if (declared >= arguments.size()) return;
  global_annotation::setType(callee, withLeadingExternalParameters(calleeType, arguments.size() - declared));
}

// Builds one descriptor per type argument, in the order given, which has to be the order of the
// hidden parameters on the other side. A descriptor is built in the scope of the call, with the
// stack telling which functions enclose it.
void GenericRttiHelperImpl::insertRttiArguments(parser::Node& call, parser::Expression& callee,
                                                std::vector<std::unique_ptr<parser::Expression>>& arguments,
                                                const std::vector<KelvType>& typeArguments,
                                                const EnclosingFunctionStack& stack) {
  std::vector<ExpressionPtr> descriptors;
  descriptors.reserve(typeArguments.size());
  for (const KelvType& argument : typeArguments) descriptors.push_back(argumentDescriptor(argument, call.scope, stack));
  prependHiddenArguments(call, callee, arguments, std::move(descriptors));
}

// Calls to super and this are settled on their own and return early. For other callees two steps
// may both apply: first the descriptors of the function's own type arguments, then those of the
// class when the callee is a static method of a generic class.
void GenericRttiHelperImpl::addCallRttiArguments(parser::CallExpression& call, const EnclosingFunctionStack& stack) {
  if (!call.callee) return;
  parser::Node* method = stack.currentMethod();
  auto* constructor = parser::nodeAs<parser::ConstructorDeclaration>(method);
  // Only super(...) and this(...) in a constructor read the owner: looked up for those alone.
  const bool delegation =
      call.callee->kind == NodeKind::SuperExpression || call.callee->kind == NodeKind::ThisExpression;
  const SymbolPtr* ownerSlot = constructor && delegation ? global_annotation::findOwnerClass(*constructor) : nullptr;
  SymbolPtr owner = ownerSlot ? *ownerSlot : nullptr;

  if (call.callee->kind == NodeKind::SuperExpression) {
    auto* subclass = owner ? dynamic_cast<symbol_table::Struct*>(owner.get()) : nullptr;
    if (!subclass || !subclass->hasBaseClass) return;
    auto base = subclass->getBaseClass();
    if (!base || !hasGenericParameters(*base)) return;
    auto maps = typeUtils_.getBaseSubstitutionMaps(base.get(), subclass);
    std::vector<ExpressionPtr> descriptors;
    // The base class's parameters are passed as the subclass binds them: for B<T> extending A<int,
    // T>, the descriptors of int and of B's T. A parameter without a binding is passed on as
    // itself.
    for (const KelvType& parameter : getGenericParameterTypes(*base)) {
      const GenericArgType* bound = maps.empty() || !maps.front() ? nullptr : maps.front()->find(parameter);
      descriptors.push_back(argumentDescriptor(bound ? bound->type : parameter, call.scope, stack));
    }
    prependHiddenArguments(call, *call.callee, call.arguments, std::move(descriptors));
    return;
  }
  if (call.callee->kind == NodeKind::ThisExpression) {
    if (!owner || !hasGenericParameters(*owner)) return;
    std::vector<ExpressionPtr> descriptors;
    for (const auto& parameter : *getGenericParameters(*owner)) {
      // The other constructor of the class needs the same descriptors, so this constructor's
      // hidden parameters are handed over. They exist only once addConstructorRttiParameters has
      // run on it; if one is missing, the call is left wholly unchanged, since nothing has been
      // inserted yet.
      SymbolPtr hidden = ta::lookupFunctionInfoEntry(*constructor, *parameter);
      if (!hidden) return;
      descriptors.push_back(nodes().createSymbolIdentifierExpression(hidden, call.scope));
    }
    prependHiddenArguments(call, *call.callee, call.arguments, std::move(descriptors));
    return;
  }

  const KelvType& calleeType = global_annotation::getTypeOrNone(*call.callee);
  if (calleeType.getTag() == KelvType::Callable && calleeType.hasTypeArguments()) {
    // A copy: inserting the arguments retypes the callee.
    const KelvType instantiated = calleeType;
    insertRttiArguments(call, *call.callee, call.arguments, typeArgumentsOf(instantiated), stack);
  }

  parser::Expression* target = call.callee.get();
  // Looks through an explicit instantiation such as f<int> to the expression beneath it, which
  // names the function. If no symbol is found there, the callee itself is asked below.
  if (auto* instantiation = parser::nodeAs<parser::GenericInstantiation>(target)) {
    if (instantiation->base) target = instantiation->base.get();
  }
  // Read in place: most callees are no static method of a generic class.
  const auto* info = parser::readAnnotation<global_annotation::SymbolInfo>(*target);
  if ((!info || !info->symbol) && target != call.callee.get()) {
    info = parser::readAnnotation<global_annotation::SymbolInfo>(*call.callee);
  }
  const symbol_table::Symbol* symbol = info ? info->symbol.get() : nullptr;
  parser::Node* declaration = symbol ? declarationOf(*symbol) : nullptr;
  auto* function = parser::nodeAs<parser::FunctionDeclaration>(declaration);
  if (!function) return;
  if (!isStaticMethodOfGenericClass(*function) || annotation::hasNoGenericRttiParams(*function)) return;
  std::vector<KelvType> classArguments;
  // The class's type arguments come from the first source that fits: the type of the object in a
  // member access, the type noted on an identifier that used to be a member access, or, for a
  // plain identifier inside a method, the type of this in that method's class.
  if (auto* member = parser::nodeAs<parser::MemberExpression>(target)) {
    if (member->object) classArguments = typeArgumentsOf(global_annotation::getTypeOrNone(*member->object));
  } else if (target->kind == NodeKind::Identifier && ta::hasOrigMemberedExpressionType(*target)) {
    classArguments = typeArgumentsOf(ta::getOrigMemberedExpressionType(*target));
  } else if (target->kind == NodeKind::Identifier && method) {
    if (const SymbolPtr* methodOwner = global_annotation::findOwnerClass(*method)) {
      classArguments = typeArgumentsOf(typeUtils_.getThisType(*methodOwner));
    }
  }
  if (classArguments.empty()) return;
  // Runs after the function's own descriptors were inserted, so the class's descriptors land in
  // front of them, as addFunctionRttiParameters lays out the parameters.
  insertRttiArguments(call, *call.callee, call.arguments, classArguments, stack);
}

// The type arguments are read from the type of the whole expression, not of the callee: new
// Box<int>(5) has type Box<int>, so the descriptor of int goes before the 5. Nothing is added
// unless the callee's symbol is declared by a constructor of a generic class.
void GenericRttiHelperImpl::addNewRttiArguments(parser::NewExpression& expression,
                                                const EnclosingFunctionStack& stack) {
  if (!expression.callee) return;
  SymbolPtr constructor = global_annotation::getSymbol(*expression.callee);
  parser::Node* declaration = constructor ? declarationOf(*constructor) : nullptr;
  if (!declaration || declaration->kind != NodeKind::ConstructorDeclaration) return;
  const SymbolPtr* owner = global_annotation::findOwnerClass(*declaration);
  if (!owner || !*owner || !hasGenericParameters(**owner)) return;
  insertRttiArguments(expression, *expression.callee, expression.arguments,
                      typeArgumentsOf(global_annotation::getTypeOrNone(expression)), stack);
}

// Declares the marker on the first request and returns the same symbol from then on, whether a
// class that implements the interface or an instance test asks first.
GenericRttiHelperImpl::SymbolPtr GenericRttiHelperImpl::markerMember(parser::Declaration& interfaceDeclaration) {
  SymbolPtr& marker = markerMembers_[&interfaceDeclaration];
  if (!marker) {
    marker = nodes().addField(interfaceDeclaration, KelvType::externalType(), 0);
    wrapLastMember(nodes(), interfaceDeclaration, ProtectedModifier);
  }
  return marker;
}

GenericRttiHelperImpl::SymbolPtr GenericRttiHelperImpl::declareStandInMember(parser::Declaration& classDeclaration,
                                                                             const SymbolPtr& standsFor,
                                                                             std::uint32_t modifier,
                                                                             ExpressionPtr initializer) {
  // Without an initializer the constructors assign it: the placeholder keeps the field
  // initialization from resetting it after them.
  SymbolPtr member = nodes().addField(classDeclaration, KelvType::externalType(),
                                      initializer ? 0 : TypedNodeCreator::kPlaceholderInitializer);
  if (auto* declarator = declaratorOf(*member)) {
    // Named in the output like the interface member it stands for.
    global_annotation::setDeclarationInfo(*declarator, standsFor);
    if (initializer) {
      nodes().setParent(*declarator, *initializer);
      declarator->init = std::move(initializer);
    }
  }
  // Has to follow the addField above with no other member added between, since it wraps whatever
  // stands last in the class.
  wrapLastMember(nodes(), classDeclaration, modifier);
  return member;
}

void GenericRttiHelperImpl::addInterfaceMembers(symbol_table::Symbol& classSymbol) {
  auto* start = dynamic_cast<symbol_table::Struct*>(&classSymbol);
  if (!start) return;
  SymbolPtr classPtr = classSymbol.getShared();
  auto* classDeclaration = static_cast<parser::Declaration*>(declarationOf(classSymbol));
  if (!classDeclaration) return;
  auto memberScope = start->memberScope;
  // Gathered during the walk and declared after it, so the class's own body does not grow while
  // its hierarchy is being visited.
  std::vector<std::pair<SymbolPtr, ExpressionPtr>> collected;

  symbol_table::visitStructHierarchy(
      start, symbol_table::NoWalkOptions,
      [&](const symbol_table::Struct* base, const symbol_table::Struct::VisitInfo&) {
        if (base->kind == symbol_table::ClassKind) return common::OnVisitRes::Skip;
        auto* interfaceDeclaration = static_cast<parser::Declaration*>(declarationOf(*base));
        if (!interfaceDeclaration) return common::OnVisitRes::Skip;
        if (!hasGenericParameters(*base)) {
          // An interface without generic parameters is told by its marker alone: the class carries
          // it as true, and interfaceTest reads it back as a boolean.
          collected.emplace_back(markerMember(*interfaceDeclaration), nodes().createBooleanLiteral(true, memberScope));
          return common::OnVisitRes::Continue;
        }
        auto maps = typeUtils_.getBaseSubstitutionMaps(base, start);
        auto& parameters = *getGenericParameters(*base);
        auto parameterTypes = getGenericParameterTypes(*base);
        for (std::size_t i = 0; i < parameters.size(); ++i) {
          const GenericArgType* bound = maps.empty() || !maps.front() ? nullptr : maps.front()->find(parameterTypes[i]);
          if (!bound) continue;
          const KelvType& argument = bound->type;
          const KelvType& bareArgument = argument.stripOptional();
          if (bareArgument.hasTypeArguments() && !bareArgument.getTypeArguments()->empty() &&
              (*bareArgument.getTypeArguments())[0].type.getTag() == KelvType::GenericParameter) {
            continue;
          }
          SymbolPtr field = helper_.getOrCreateGenericParamField(*interfaceDeclaration, *parameters[i]);
          // For Foo<T> implementing Bar<T, int>, the value for T is known only in a constructor,
          // so it is noted for addConstructorRttiParameters. The descriptor of int is the same for
          // all instances and becomes the member's initializer, built with no enclosing function
          // because it stands in the class body.
          if (argument.getTag() == KelvType::GenericParameter) {
            pendingInterfaceFields_[&classSymbol].emplace_back(argument, field);
          } else {
            collected.emplace_back(field, createTypeDescriptor(argument, memberScope, noFunctions_));
          }
        }
        return common::OnVisitRes::Continue;
      });

  for (auto& [member, value] : collected) {
    declareStandInMember(*classDeclaration, member, ProtectedModifier, std::move(value));
  }
}

}  // namespace kelv::frontend
