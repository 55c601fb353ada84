/*
 * Implements how the shared objects behind composite types are built, compared, hashed and
 * printed. Whatever a hash mixes in, the matching operator== compares too, so equal objects hash
 * alike. Arrays and callables keep their hash after the first call, so their fields must be final
 * by then. Structs and generic parameters are identified by their symbol's pointer, not by name.
 * Arrays of type lists go through arrayTypeOf, which spreads over the members before the Array
 * constructor folds nested dimensions.
 */
#include "frontend/type/type_objects.h"

#include "common/hashing.h"
#include "symbol_table/symbol.h"

namespace kelv::frontend::type {

namespace {

void appendArguments(std::string& text, const GenericArgs& arguments) {
  text += '<';
  for (std::size_t i = 0; i < arguments.size(); ++i) {
    if (i > 0) text += ',';
    text += arguments[i].toString();
  }
  text += '>';
}

// Null and an empty list are different: a type without arguments does not equal one with zero
// arguments. The pointer test also covers both being null.
bool sameArguments(const std::shared_ptr<const GenericArgs>& a, const std::shared_ptr<const GenericArgs>& b) {
  if (a == b) return true;
  if (a == nullptr || b == nullptr) return false;
  return *a == *b;
}

void hashArguments(std::uint64_t& seed, const GenericArgs& arguments) {
  common::hashCombine(seed, arguments.size());
  for (const auto& argument : arguments) common::hashCombine(seed, argument.hash());
}

// The declared name: symbols carry their qualified name.
std::string simpleName(const symbol_table::Symbol& symbol) {
  // Cuts after the last dot: "a.b.Box" gives "Box", and a name without a dot is returned whole.
  const auto dot = symbol.name.rfind('.');
  return dot == std::string::npos ? symbol.name : symbol.name.substr(dot + 1);
}

}  // namespace

Array::Array(KelvType elementType, std::uint64_t dimensionCount, VarianceKind arrayVariance)
    : element(std::move(elementType)), dimensions(dimensionCount), variance(arrayVariance) {
  // A type-list element cannot be flattened into one object: arrayTypeOf maps it member by
  // member before an Array is made.
  if (element.getTag() != KelvType::Array) return;
  // One level of unfolding is enough, because the nested array was folded by its own constructor.
  // Two dimensions over an int[] element become int with three.
  const Array& nested = element.getArrayObj();
  dimensions += nested.dimensions;
  // nested lives inside the object that element refers to, so its element is copied out first;
  // assigning directly could release the source during the assignment.
  KelvType innerElement = nested.element;
  element = std::move(innerElement);
}

// Expects at least one dimension. For int with 3 dimensions the result is int with 2, in the same
// variance.
KelvType Array::elementType() const {
  if (dimensions == 1) return element;
  return KelvType::fromArray(std::make_unique<const Array>(element, dimensions - 1, variance));
}

bool Array::operator==(const Array& other) const {
  if (this == &other) return true;
  // Hashes are compared only when both are already cached. Different hashes prove inequality;
  // equal ones prove nothing, so the fields are still compared.
  if (hasCachedHash_ && other.hasCachedHash_ && cachedHash_ != other.cachedHash_) return false;
  return dimensions == other.dimensions && variance == other.variance && element == other.element;
}

std::uint64_t Array::hash() const {
  if (hasCachedHash_) return cachedHash_;
  std::uint64_t seed = common::kHashSeed;
  common::hashCombine(seed, element.hash());
  common::hashCombine(seed, dimensions);
  common::hashCombine(seed, variance);
  cachedHash_ = seed;
  hasCachedHash_ = true;
  return seed;
}

std::string Array::toString() const {
  std::string text = variancePrefix(variance) + element.toString();
  for (std::uint64_t i = 0; i < dimensions; ++i) text += "[]";
  return text;
}

// Handing out the same pointer lets Callable::operator== skip the element comparison for two
// callables without parameters.
const std::shared_ptr<const TypeVector>& noParameterTypes() {
  static const std::shared_ptr<const TypeVector> none = std::make_shared<const TypeVector>();
  return none;
}

// The cached hash stays behind because a copy may be changed before use, and a hash taken over
// from the source would then be stale.
Callable::Callable(const Callable& other)
    : Counted(),
      returnType(other.returnType),
      parameterTypes(other.parameterTypes),
      parameterNames(other.parameterNames),
      variadicIndex(other.variadicIndex),
      genericParameters(other.genericParameters),
      genericArguments(other.genericArguments) {}

std::pair<std::uint64_t, std::uint64_t> Callable::argumentCountRange() const {
  const std::uint64_t n = parameterTypes->size();
  if (variadicIndex == KelvType::kNoVariadic) return {n, n};
  // The variadic parameter may receive no arguments, so it does not count towards the minimum:
  // three parameters, one of them variadic, give a minimum of 2.
  return {n - 1, KelvType::kNoVariadic};
}

std::shared_ptr<const TypeVector> Callable::expandParameterTypes(std::uint64_t count) const {
  const std::uint64_t n = parameterTypes->size();
  if (variadicIndex == KelvType::kNoVariadic || count == KelvType::kNoVariadic || variadicIndex >= n) {
    return parameterTypes;
  }
  // Too few arguments even for the fixed parameters: the declared list is returned unchanged. This
  // also keeps the repeat count below from wrapping under zero.
  if (count + 1 < n) return parameterTypes;
  auto expanded = std::make_shared<TypeVector>(parameterTypes->begin(), parameterTypes->begin() + variadicIndex);
  // The n - 1 fixed parameters take one argument each and the variadic one takes the rest. With n
  // = 3, variadicIndex = 1 and count = 5 it is repeated 3 times, giving 1 + 3 + 1 types; with
  // count = 2 it disappears.
  expanded->insert(expanded->end(), count - n + 1, (*parameterTypes)[variadicIndex]);
  expanded->insert(expanded->end(), parameterTypes->begin() + variadicIndex + 1, parameterTypes->end());
  return expanded;
}

bool Callable::operator==(const Callable& other) const {
  if (this == &other) return true;
  if (hasCachedHash_ && other.hasCachedHash_ && cachedHash_ != other.cachedHash_) return false;
  if (returnType != other.returnType) return false;
  if (parameterTypes != other.parameterTypes && *parameterTypes != *other.parameterTypes) return false;
  if (variadicIndex != other.variadicIndex) return false;
  // Generic parameters are compared by list identity, not by content. The hash uses the content,
  // which still agrees, since the same list has the same content. Parameter names take part in
  // neither.
  if (genericParameters != other.genericParameters) return false;
  // Arguments present on one side only make the callables differ in both orders, as their
  // hashes do.
  return sameArguments(genericArguments, other.genericArguments);
}

std::uint64_t Callable::hash() const {
  if (hasCachedHash_) return cachedHash_;
  std::uint64_t seed = common::kHashSeed;
  common::hashCombine(seed, returnType.hash());
  common::hashCombine(seed, parameterTypes->size());
  for (const auto& parameter : *parameterTypes) common::hashCombine(seed, parameter.hash());
  common::hashCombine(seed, variadicIndex);
  if (genericParameters) {
    common::hashCombine(seed, genericParameters->size());
    for (const auto& parameter : *genericParameters) common::hashCombine(seed, parameter.hash());
  }
  if (genericArguments) hashArguments(seed, *genericArguments);
  cachedHash_ = seed;
  hasCachedHash_ = true;
  return seed;
}

std::string Callable::toString() const {
  std::string text = returnType.isExternal() ? "function" : returnType.toString();
  // Bound arguments replace the declared parameters in the text, so only one bracketed list is
  // printed.
  if (genericArguments) {
    appendArguments(text, *genericArguments);
  } else if (genericParameters) {
    text += '<';
    for (std::size_t i = 0; i < genericParameters->size(); ++i) {
      if (i > 0) text += ',';
      text += (*genericParameters)[i].toString();
    }
    text += '>';
  }
  text += '(';
  for (std::size_t i = 0; i < parameterTypes->size(); ++i) {
    if (i > 0) text += ", ";
    if (i == variadicIndex) text += "...";
    text += (*parameterTypes)[i].toString();
    // parameterNames may be shorter than the type list or hold empty entries; such parameters
    // print their type alone, as in "int(string a, ...int)".
    if (i < parameterNames.size() && !parameterNames[i].empty()) text += ' ' + parameterNames[i];
  }
  text += ')';
  return text;
}

StructObj::StructObj(std::shared_ptr<symbol_table::Struct> structSymbol, std::shared_ptr<const GenericArgs> arguments,
                     GenericDeclaration declaration)
    : symbol(std::move(structSymbol)), genericArguments(std::move(arguments)), declaration_(declaration) {}

// Only the symbols matter here; generic arguments are ignored. A struct without a symbol has no
// base.
bool StructObj::isBaseOf(const StructObj& other) const {
  return other.symbol != nullptr && other.symbol->inheritsFrom(symbol.get());
}

bool StructObj::operator==(const StructObj& other) const {
  return symbol == other.symbol && sameArguments(genericArguments, other.genericArguments);
}

std::uint64_t StructObj::hash() const {
  std::uint64_t seed = common::kHashSeed;
  common::hashCombine(seed, pointerHash(symbol.get()));
  if (genericArguments) hashArguments(seed, *genericArguments);
  return seed;
}

std::string StructObj::toString() const {
  std::string text = symbol ? simpleName(*symbol) : std::string();
  if (genericArguments) appendArguments(text, *genericArguments);
  return text;
}

std::string EnumObj::toString() const { return symbol ? symbol->name : std::string(); }

std::uint64_t GenericParameter::hash() const {
  std::uint64_t seed = common::kHashSeed;
  common::hashCombine(seed, pointerHash(symbol.get()));
  common::hashCombine(seed, isSelf ? 1 : 0);
  return seed;
}

// The declared name: a class's parameters carry the class in their qualified name.
std::string GenericParameter::toString() const { return symbol ? simpleName(*symbol) : std::string(); }

std::uint64_t Optional::hash() const {
  std::uint64_t seed = common::kHashSeed;
  common::hashCombine(seed, inner.hash());
  common::hashCombine(seed, kind);
  common::hashCombine(seed, 5);
  return seed;
}

std::string Optional::toString() const {
  static const char* const kSuffixes[] = {"?", "+", "?+"};
  // The suffixes are indexed by Kind, so their order must follow the enum: kind 2 over int prints
  // "int?+". A kind beyond the last prints no suffix.
  return inner.toString() + (kind <= NullableExistent ? kSuffixes[kind] : "");
}

KelvType arrayTypeOf(KelvType element, std::uint64_t dimensions, VarianceKind variance) {
  if (element.getTag() != KelvType::TypeList) {
    return KelvType::fromArray(std::make_unique<const Array>(std::move(element), dimensions, variance));
  }
  KelvType::TypeSet members;
  // For the list int, string[] and one dimension, the result is the list int[], string[][].
  // Members that become equal are merged by the set.
  for (const KelvType& member : element.getTypeSet()) members.insert(arrayTypeOf(member, dimensions, variance));
  return KelvType::fromTypeSet(std::move(members));
}

}  // namespace kelv::frontend::type
