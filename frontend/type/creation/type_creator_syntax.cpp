/*
 * Turns type syntax and declarations into KelvType values and stores the results as annotations on
 * the tree nodes. A composite type node reads the types already stored on its children instead of
 * descending into them, so children have to be typed before their parent. Between the helpers, the
 * none type means that a node could not be typed; the cached entry points hand it out as the error
 * type without storing it, so a later call can try again. Symbols lead back to their declaration
 * nodes, where variables, functions, parameters, classes and generic parameters keep their types
 * for later calls.
 */
#include "frontend/type/creation/type_creator.h"
#include "parser/ast/annotations.h"
#include "parser/ast/global_annotations.h"
#include "parser/ast/queries.h"
#include "parser/ast/symbol_node.h"
#include "symbol_table/symbol.h"

// Types of type nodes and declarations, cached on the nodes.
namespace kelv::frontend {

namespace {

using parser::NodeKind;

// Both none (nothing stored) and error (typing failed) fail this test. Callable signatures need it
// to hold for the return type and for the type of each parameter.
bool hasTypeValue(const KelvType& type) { return !type.isNone() && !type.isError(); }

// Every declaration a symbol points at is a tree node (the only class deriving NodeBase).
parser::Node* declarationNode(const symbol_table::Symbol& symbol) { return parser::symbolNode(symbol); }

// Kept unless absent or a class type, whose arguments may have been typed since.
bool keepsCachedType(const KelvType& cached) { return !cached.isNone() && !cached.isStruct() && !cached.isError(); }

// Shared by create and the createFor functions. A stored struct or error type is computed again on
// the next call, while a stored array type, for instance, is returned at once. When the
// computation gives none, the caller gets the error type but the node is left untouched, so an
// earlier annotation stays.
template <typename Node, typename Compute>
KelvType cachedOrComputed(Node& node, Compute compute) {
  const KelvType& cached = global_annotation::getTypeOrNone(node);
  if (keepsCachedType(cached)) return cached;
  KelvType result = compute(node);
  if (result.isNone()) return KelvType::errorType();
  global_annotation::setType(node, result);
  return result;
}

// Picks the builder by node kind. The builders look up the stored types of child type nodes, so
// there is no descent into them here. A kind without a case gives none, which create turns into
// the error type.
KelvType typeOfTypeNode(parser::Node& node) {
  switch (node.nodeKind()) {
    case NodeKind::IdentifierType: {
      auto& name = parser::nodeCast<parser::IdentifierType>(node);
      // An unbound user type name stays untyped: the caller reports it.
      if (!isPrimitiveTypeName(name.name) && !global_annotation::getSymbol(name)) return KelvType::noneType();
      return TypeCreator::primitiveTypeByName(name);
    }
    case NodeKind::ArrayType:
      return TypeCreator::typeOfArrayTypeNode(parser::nodeCast<parser::ArrayType>(node));
    case NodeKind::CallbackType:
      return TypeCreator::typeOfCallbackTypeNode(parser::nodeCast<parser::CallbackType>(node));
    case NodeKind::GenericInstantiationType:
      return TypeCreator::typeOfGenericInstantiationTypeNode(parser::nodeCast<parser::GenericInstantiationType>(node));
    case NodeKind::MemberedType:
      return TypeCreator::typeOfMemberedTypeNode(parser::nodeCast<parser::MemberedType>(node));
    default:
      return KelvType::noneType();
  }
}

// The written type belongs to the parent VariableDeclaration and is shared by its declarators: in
// `int a, b` both find the same type node. Null when the parent is something else.
parser::VariableDeclaration* declarationOfDeclarator(const parser::Node& declarator) {
  return parser::nodeAs<parser::VariableDeclaration>(declarator.parent);
}

// A missing type node counts as not auto. While nothing is stored on the node, it must be both
// flagged as a keyword and spelled auto.
bool isAutoTypeNode(const parser::Type* type) {
  if (type == nullptr) return false;
  // Once the type checker stored the deduced type on the node, the variable is no longer undeduced.
  const KelvType& cached = global_annotation::getTypeOrNone(*type);
  // A stored auto type still counts as undeduced; another stored type ends that state.
  if (!cached.isNone()) return cached.isAuto();
  const auto* identifier = parser::nodeAs<parser::IdentifierType>(type);
  return identifier && identifier->keyword && identifier->name == type_names::kAuto;
}

// The type a declaration has before the type checker deduced anything.
KelvType declaredTypeOf(parser::Node& node) {
  switch (node.nodeKind()) {
    case NodeKind::ConstructorDeclaration:
      return TypeCreator::typeOfConstructor(parser::nodeCast<parser::ConstructorDeclaration>(node));
    case NodeKind::FunctionDeclaration:
    case NodeKind::FunctionExpression:
      return TypeCreator::typeOfFunction(node);
    case NodeKind::VariableDeclarator: {
      auto* declaration = declarationOfDeclarator(node);
      if (declaration == nullptr || !declaration->type) return KelvType::noneType();
      // An auto variable has its type only once the type checker deduced and stored it.
      if (isAutoTypeNode(declaration->type.get())) return KelvType::errorType();
      // Reads the type node without computing it. If that node is still untyped this is none, and
      // typeOfSymbol then returns the error type and stores nothing on the declarator.
      return global_annotation::getTypeOrNone(*declaration->type);
    }
    case NodeKind::ExternalDeclarator:
      return KelvType::externalType();
    case NodeKind::FormalParameter: {
      auto& parameter = parser::nodeCast<parser::FormalParameter>(node);
      const KelvType& declared =
          parameter.type ? global_annotation::getTypeOrNone(*parameter.type) : KelvType::noneType();
      return declared.isNone() ? KelvType::externalType() : declared;
    }
    // An enumerator has the type of its whole enum, found through the parent declaration: in an
    // enum E with members A and B, both are of type E.
    case NodeKind::Enumerator: {
      auto* enumeration = parser::nodeAs<parser::EnumDeclaration>(node.parent);
      if (!enumeration) return KelvType::noneType();
      return TypeCreator::typeOfEnum(getDeclarationSymbol(*enumeration));
    }
    default:
      return KelvType::noneType();
  }
}

// The formal parameter under any parameter modifiers, or null; by kind (no class derives from it).
parser::FormalParameter* formalParameterOf(parser::Node* parameter) {
  return parser::nodeAs<parser::FormalParameter>(parser::stripParameterModifiers(parameter));
}

// More than one parameter written variadic.
bool hasSeveralVariadics(std::vector<std::unique_ptr<parser::Parameter>>& parameters, std::uint64_t& variadic) {
  // Receives the position of the first variadic parameter, or stays kNoVariadic: for `(a, b...)`
  // it becomes 1. A second variadic parameter returns true at once, and both callers then give the
  // error type, since a callable carries a single variadic index.
  variadic = KelvType::kNoVariadic;
  for (std::size_t i = 0; i < parameters.size(); ++i) {
    auto* formal = formalParameterOf(parameters[i].get());
    if (formal == nullptr || !formal->variadic) continue;
    if (variadic != KelvType::kNoVariadic) return true;
    variadic = i;
  }
  return false;
}

// Function declarations and function expressions share the Function part that holds parameters and
// return type, so typeOfFunction can treat them alike. Null for other nodes.
parser::Function* functionPart(parser::Node& node) {
  if (auto* declaration = parser::nodeAs<parser::FunctionDeclaration>(&node)) return declaration;
  if (auto* expression = parser::nodeAs<parser::FunctionExpression>(&node)) return expression;
  return nullptr;
}

// Unlike cachedOrComputed, this returns whatever is stored, struct and error types included.
// typeOfFunction and typeOfConstructor signal failure with the error type, not with none, so a
// failure is stored too and later calls return it without another attempt. Return and parameter
// types therefore have to be on their nodes before the first call.
template <typename Compute>
KelvType cachedDeclarationType(parser::Node& node, Compute compute) {
  const KelvType& cached = global_annotation::getTypeOrNone(node);
  if (!cached.isNone()) return cached;
  KelvType result = compute();
  if (result.isNone()) return KelvType::errorType();
  global_annotation::setType(node, result);
  return result;
}

}  // namespace

KelvType TypeCreator::create(parser::Node& node) { return cachedOrComputed(node, typeOfTypeNode); }

// For callers that already know the node kind: it bypasses the switch in typeOfTypeNode but
// follows the same caching rules as create.
KelvType TypeCreator::createForArrayNode(parser::ArrayType& node) {
  return cachedOrComputed(node, [](parser::ArrayType& n) { return typeOfArrayTypeNode(n); });
}

KelvType TypeCreator::createForCallbackNode(parser::CallbackType& node) {
  return cachedOrComputed(node, [](parser::CallbackType& n) { return typeOfCallbackTypeNode(n); });
}

KelvType TypeCreator::createForGenericInstantiationNode(parser::GenericInstantiationType& node) {
  return cachedOrComputed(node,
                          [](parser::GenericInstantiationType& n) { return typeOfGenericInstantiationTypeNode(n); });
}

KelvType TypeCreator::primitiveTypeByName(parser::IdentifierType& node) {
  // Built-in names are tried first, so a symbol bound to a node with such a name has no effect.
  if (const std::uint32_t kind = findPrimitiveKind(node.name); kind != NoPrimitive)
    return KelvType::fromPrimitive(kind);
  // A user type name: what the linker bound it to.
  const auto& symbol = global_annotation::getSymbol(node);
  return symbol ? typeOfSymbol(*symbol) : KelvType::errorType();
}

KelvType TypeCreator::typeOfArrayTypeNode(parser::ArrayType& node) {
  if (!node.elementType) return KelvType::noneType();
  const KelvType& element = global_annotation::getTypeOrNone(*node.elementType);
  if (element.isNone()) return KelvType::noneType();
  // Variance matters only for elements of class type. Dropping it for other elements keeps their
  // array types from differing by it.
  const VarianceKind variance = element.isStruct() ? node.variance : NoVariance;
  return type::arrayTypeOf(element, node.dimensions, variance);
}

KelvType TypeCreator::typeOfCallbackTypeNode(parser::CallbackType& node) {
  // A node with variadicIndexes set, or one without a return type, gets no callable type from
  // here.
  if (node.variadicIndexes || !node.returnType) return KelvType::noneType();
  const KelvType& returnType = global_annotation::getTypeOrNone(*node.returnType);
  if (returnType.isNone()) return KelvType::noneType();
  TypeVector parameters;
  std::vector<std::string> names;
  for (std::size_t i = 0; i < node.cbParams.size(); ++i) {
    const KelvType& parameter =
        node.cbParams[i] ? global_annotation::getTypeOrNone(*node.cbParams[i]) : KelvType::noneType();
    // One untyped parameter leaves the whole callback untyped, so a partly filled signature is
    // never stored.
    if (parameter.isNone()) return KelvType::noneType();
    parameters.push_back(parameter);
    // Names run parallel to the parameters, and a missing name becomes an empty string. With three
    // parameters of which only the first is named x, the result is x followed by two empty
    // strings.
    const bool named = i < node.paramNames.size() && node.paramNames[i];
    names.push_back(named ? node.paramNames[i]->name : std::string());
  }
  // A negative variadicIndex means that no parameter is variadic. It has to be mapped before the
  // cast, because -1 converted to unsigned would be a huge index.
  const std::uint64_t variadic =
      node.variadicIndex < 0 ? KelvType::kNoVariadic : static_cast<std::uint64_t>(node.variadicIndex);
  return makeCallable(returnType, std::move(parameters), std::move(names), variadic);
}

KelvType TypeCreator::typeOfGenericInstantiationTypeNode(parser::GenericInstantiationType& node) {
  if (!node.base) return KelvType::noneType();
  const KelvType& base = global_annotation::getTypeOrNone(*node.base);
  // Arguments apply only to a class. Another base type is returned as it is and the arguments are
  // ignored; none passes through as well, which tells the caller that the base is still untyped.
  if (!base.isStruct()) return base;
  // Arguments and variances are read with the same index, so the shorter list sets the limit.
  const std::size_t count = std::min(node.genericArguments.size(), node.variances.size());
  auto arguments = std::make_shared<GenericArgs>();
  arguments->reserve(count);
  for (std::size_t i = 0; i < count; ++i) {
    const auto& argumentNode = node.genericArguments[i];
    const KelvType& argument = argumentNode ? global_annotation::getTypeOrNone(*argumentNode) : KelvType::noneType();
    if (argument.isNone()) return KelvType::noneType();
    // The written variance is kept only for struct-like arguments, much as typeOfArrayTypeNode
    // does for elements; for others it is replaced by NoVariance.
    arguments->push_back({argument, argument.isStructLike() ? node.variances[i] : NoVariance});
  }
  return makeStructType(base.getSymbol(), std::move(arguments));
}

KelvType TypeCreator::typeOfMemberedTypeNode(parser::MemberedType& node) {
  const auto& symbol = global_annotation::getSymbol(node);
  // Only a class or an interface can be the result of a membered name. An unbound name or another
  // kind of symbol gives none.
  if (symbol && (symbol->kind == symbol_table::ClassKind || symbol->kind == symbol_table::InterfaceKind)) {
    return typeOfStruct(symbol);
  }
  return KelvType::noneType();
}

KelvType TypeCreator::typeOfSymbol(symbol_table::Symbol& symbol) {
  switch (symbol.kind) {
    case 0:
      return KelvType::noneType();
    case symbol_table::Entity: {
      parser::Node* node = declarationNode(symbol);
      if (node == nullptr) return KelvType::errorType();
      // Parameters must be handled before the cache lookup, because their node stores the element
      // type. A variadic parameter declared with int reads as an int array in the body; returning
      // the stored int directly would lose the array.
      if (node->kind == NodeKind::FormalParameter || node->kind == NodeKind::ParameterModifier) {
        return typeOfParameter(*node, true);
      }
      const KelvType& cached = global_annotation::getTypeOrNone(*node);
      if (!cached.isNone()) return cached;
      // Not cached: the type checker stores the deduced type later.
      if (isUndeducedAuto(symbol)) return KelvType::errorType();
      // An undeduced auto must not get this far: declaredTypeOf gives the error type for it, and
      // storing that would make isUndeducedAuto false from then on.
      KelvType declared = declaredTypeOf(*node);
      if (declared.isNone()) return KelvType::errorType();
      global_annotation::setType(*node, declared);
      return declared;
    }
    case symbol_table::ModuleKind:
      return KelvType::moduleType();
    case symbol_table::ClassKind:
    case symbol_table::InterfaceKind:
      return typeOfStruct(symbol.getShared());
    case symbol_table::EnumKind:
      return typeOfEnum(symbol.getShared());
    case symbol_table::GenericParameterKind:
      return typeOfGenericParameter(symbol.getShared());
    case symbol_table::OverloadedKind:
      return KelvType::overloadType();
    case symbol_table::GetterAndSetterKind: {
      // An accessor pair takes the type of its getter, found by a recursive call. The setter is
      // not consulted, so a pair without a getter gives the error type.
      auto& accessors = static_cast<symbol_table::GetterAndSetter&>(symbol);
      return accessors.getter ? typeOfSymbol(*accessors.getter) : KelvType::errorType();
    }
    case symbol_table::Label:
      return KelvType::labelType();
    default:
      return KelvType::errorType();
  }
}

// A null pointer gives none, which lets callers tell a missing symbol from an entity whose typing
// failed and gave the error type.
KelvType TypeCreator::typeOfSymbolPtr(const std::shared_ptr<symbol_table::Symbol>& symbol) {
  return symbol ? typeOfSymbol(*symbol) : KelvType::noneType();
}

// True only while neither the declarator nor its type node holds a deduced type. False for symbols
// declared by other than a variable declarator, including those without a declaration.
bool TypeCreator::isUndeducedAuto(const symbol_table::Symbol& symbol) {
  parser::Node* node = declarationNode(symbol);
  if (node == nullptr || node->kind != NodeKind::VariableDeclarator) return false;
  if (!global_annotation::getTypeOrNone(*node).isNone()) return false;
  auto* declaration = declarationOfDeclarator(*node);
  return declaration != nullptr && isAutoTypeNode(declaration->type.get());
}

KelvType TypeCreator::getConstructorType(parser::ConstructorDeclaration& node) {
  return cachedDeclarationType(node, [&] { return typeOfConstructor(node); });
}

KelvType TypeCreator::getFunctionType(parser::Node& function) {
  return cachedDeclarationType(function, [&] { return typeOfFunction(function); });
}

// A constructor is typed as a callable returning its enclosing class, without generic arguments.
// Several variadic parameters, a parameter without a usable type, or no enclosing class give the
// error type.
KelvType TypeCreator::typeOfConstructor(parser::ConstructorDeclaration& node) {
  std::uint64_t variadic = KelvType::kNoVariadic;
  if (hasSeveralVariadics(node.params, variadic)) return KelvType::errorType();
  auto parameters = parameterTypesOf(node.params);
  if (!parameters) return KelvType::errorType();
  auto owner = parser::findEnclosingClass(&node).second;
  if (!owner) return KelvType::errorType();
  return buildCallable(typeOfStruct(owner), std::move(parameters), parameterNamesOf(node.params), variadic);
}

KelvType TypeCreator::typeOfFunction(parser::Node& function) {
  parser::Function* part = functionPart(function);
  if (part == nullptr) return KelvType::errorType();
  std::uint64_t variadic = KelvType::kNoVariadic;
  if (hasSeveralVariadics(part->params, variadic)) return KelvType::errorType();
  // The return type is read, not computed, so its node has to be typed beforehand. A function with
  // no return type node ends in the error type just like one whose node is untyped.
  const KelvType& returnType =
      part->returnType ? global_annotation::getTypeOrNone(*part->returnType) : KelvType::noneType();
  if (!hasTypeValue(returnType)) return KelvType::errorType();
  auto parameters = parameterTypesOf(part->params);
  if (!parameters) return KelvType::errorType();
  // A generic parameter list that is present but empty counts as none, and the result is a plain
  // callable.
  if (part->genericParams && !part->genericParams->empty()) {
    return buildGenericCallable(returnType, std::move(parameters), parameterNamesOf(part->params), variadic,
                                genericParameterTypesOf(part->genericParams.get()));
  }
  return buildCallable(returnType, std::move(parameters), parameterNamesOf(part->params), variadic);
}

// Modifiers are stripped first, so a wrapped parameter and a bare one give the same type. A node
// with no formal parameter inside gives the error type.
KelvType TypeCreator::typeOfParameter(parser::Node& node, bool asArray) {
  auto* formal = formalParameterOf(&node);
  return formal ? typeOfFormalParameter(*formal, asArray) : KelvType::errorType();
}

// Takes the stored type, else the written one, else external, and stores the outcome on the first
// call. The type node has to be typed before that: an untyped one counts as missing, and the
// parameter then stays external.
KelvType TypeCreator::typeOfFormalParameter(parser::FormalParameter& node, bool asArray) {
  KelvType declared = global_annotation::getTypeOrNone(node);
  if (declared.isNone()) {
    declared = node.type ? global_annotation::getTypeOrNone(*node.type) : KelvType::noneType();
    if (declared.isNone()) declared = KelvType::externalType();
    global_annotation::setType(node, declared);
  }
  // The array is built on request and not stored, because readers differ: for a variadic int
  // parameter, a signature asks for int and an expression in the body for an array of int.
  if (asArray && node.variadic) return makeArray(declared, 1, NoVariance);
  return declared;
}

std::shared_ptr<const TypeVector> TypeCreator::parameterTypesOf(
    std::vector<std::unique_ptr<parser::Parameter>>& parameters) {
  auto types = std::make_shared<TypeVector>();
  types->reserve(parameters.size());
  for (auto& parameter : parameters) {
    // Passing false makes a variadic parameter contribute its element type; its position travels
    // separately as the variadic index.
    KelvType type = parameter ? typeOfParameter(*parameter, false) : KelvType::noneType();
    if (!hasTypeValue(type)) return nullptr;
    types->push_back(std::move(type));
  }
  return types;
}

std::vector<std::string> TypeCreator::parameterNamesOf(std::vector<std::unique_ptr<parser::Parameter>>& parameters) {
  std::vector<std::string> names;
  names.reserve(parameters.size());
  for (auto& parameter : parameters) {
    auto* formal = formalParameterOf(parameter.get());
    // An unnamed parameter adds an empty string, which keeps each name at the same index as its
    // type from parameterTypesOf.
    names.push_back(formal && formal->name ? formal->name->name : std::string());
  }
  return names;
}

std::shared_ptr<const TypeVector> TypeCreator::genericParameterTypesOf(const parser::GenericParameterList* list) {
  auto types = std::make_shared<TypeVector>();
  // No list gives an empty vector, not a null pointer. Null entries within a list are skipped.
  if (list == nullptr) return types;
  for (const auto& parameter : *list) {
    if (parameter) types->push_back(typeOfGenericParameter(parameter->symbol));
  }
  return types;
}

type::GenericDeclaration TypeCreator::genericDeclarationOf(const symbol_table::Symbol& symbol) {
  const parser::GenericParameterList* list = getGenericParameters(symbol);
  // The flag tells a declaration without a list, {false, 0}, from one with an empty list, {true,
  // 0}.
  return {list != nullptr, list ? list->size() : 0};
}

// The type without generic arguments is built once and stored on the declaration, so later calls
// return that one. When there is no declaration node, it is built again on each call.
KelvType TypeCreator::typeOfStruct(const std::shared_ptr<symbol_table::Symbol>& symbol) {
  parser::Node* declaration = symbol ? declarationNode(*symbol) : nullptr;
  if (declaration != nullptr) {
    KelvType cached = type_annotation::getClassType(*declaration);
    if (!cached.isNone()) return cached;
  }
  KelvType type = makeStructType(symbol, nullptr);
  if (declaration != nullptr) type_annotation::setClassType(*declaration, type);
  return type;
}

// The underlying type is int unless the enum names one, which create types on demand here. Each
// call makes a new EnumObj; the results still compare equal because KelvType compares enums by
// symbol alone.
KelvType TypeCreator::typeOfEnum(const std::shared_ptr<symbol_table::Symbol>& symbol) {
  KelvType underlying = KelvType::intType();
  parser::Node* declaration = symbol ? declarationNode(*symbol) : nullptr;
  if (auto* enumeration = parser::nodeAs<parser::EnumDeclaration>(declaration)) {
    if (enumeration->type) underlying = create(*enumeration->type);
  }
  return KelvType::fromEnum(std::make_unique<const type::EnumObj>(symbol, std::move(underlying)));
}

namespace {

// The type every use of a generic parameter shares, made at the first use: uses are often
// met before the checker types the declaration itself.
struct SharedParameterType : parser::AnnotationsHolder::Annotation {
  static constexpr const char* key = "shared_parameter-type";
  KELV_ANNOTATION_CLONE(SharedParameterType)
  KelvType type;
};

// Whether the type is the plain parameter of the symbol (a cloned declaration keeps the
// types of the one it was cloned from).
bool isParameterOf(const KelvType* type, const std::shared_ptr<symbol_table::Symbol>& symbol) {
  if (type == nullptr || type->getTag() != KelvType::GenericParameter) return false;
  const type::GenericParameter& parameter = type->getGenericParameterObj();
  // A self type is turned away even when the symbol matches, so typeOfGenericParameter cannot
  // return one in place of the plain parameter.
  return !parameter.isSelf && parameter.symbol == symbol;
}

}  // namespace

KelvType TypeCreator::typeOfGenericParameter(const std::shared_ptr<symbol_table::Symbol>& symbol) {
  parser::Node* declaration = symbol ? declarationNode(*symbol) : nullptr;
  if (declaration == nullptr) {
    // Without a declaration there is no node to share through, so each call makes its own object.
    return KelvType::fromGenericParameter(std::make_unique<const type::GenericParameter>(symbol, false));
  }
  // Every use shares one type object: the checker's once it typed the declaration, before
  // that the one the first use made.
  const KelvType* stored = global_annotation::findType(*declaration);
  if (isParameterOf(stored, symbol)) return *stored;
  const auto* shared = parser::readAnnotation<SharedParameterType>(*declaration);
  if (shared != nullptr && isParameterOf(&shared->type, symbol)) return shared->type;
  KelvType type = KelvType::fromGenericParameter(std::make_unique<const type::GenericParameter>(symbol, false));
  // This replaces a shared type that failed the test above, such as one carried over by cloning
  // and still tied to the other symbol. The next use then finds the type of this symbol.
  parser::writeAnnotation<SharedParameterType>(*declaration).type = type;
  return type;
}

// Nothing is stored for self types: each call makes a new object and leaves the declaration's
// shared type alone.
KelvType TypeCreator::typeOfSelfGenericParameter(const std::shared_ptr<symbol_table::Symbol>& symbol) {
  return KelvType::fromGenericParameter(std::make_unique<const type::GenericParameter>(symbol, true));
}

bool hasNullableConstraint(const KelvType& genericParameter) {
  if (genericParameter.getTag() != KelvType::GenericParameter) return false;
  auto symbol = genericParameter.getSymbol();
  auto* declaration = symbol ? dynamic_cast<parser::GenericParameter*>(declarationNode(*symbol)) : nullptr;
  if (declaration == nullptr) return false;
  for (const auto& constraint : declaration->constraints) {
    // Uses the types stored on the constraint nodes and creates none, so constraints have to be
    // typed before this is asked. One nullable constraint is enough.
    if (constraint && global_annotation::getTypeOrNone(*constraint).isNullable()) return true;
  }
  return false;
}

}  // namespace kelv::frontend
