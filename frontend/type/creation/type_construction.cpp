/*
 * Derives new types from existing ones without changing the source, copying whatever it has to
 * alter. Arrays and dictionaries are built member by member over a type list, and optionals are
 * merged into one wrapper where they can be. The callable builders all end in
 * buildInstantiatedCallable and the struct builders in makeStructType, so a rule placed in either
 * one holds for the whole group.
 */
#include "frontend/type/creation/type_creator.h"
#include "frontend/type/type_utils.h"
#include "symbol_table/symbol.h"

// Builders of types from other types.
namespace kelv::frontend {

namespace {

std::shared_ptr<const GenericArgs> oneArgument(const KelvType& type, VarianceKind variance) {
  return std::make_shared<const GenericArgs>(GenericArgs{GenericArgType{type, variance}});
}

// Wraps without looking inside, so a caller that wants a single layer has to pass the inner type
// of an existing Optional.
KelvType optionalOf(KelvType inner, std::uint32_t kind) {
  return KelvType::fromOptional(std::make_unique<const type::Optional>(std::move(inner), kind));
}

// Gives a copy that can be edited freely; a type that is no list becomes a set of one, so the list
// builders below need no separate case for it.
KelvType::TypeSet membersOf(const KelvType& type) {
  KelvType::TypeSet members;
  if (type.getTag() == KelvType::TypeList) {
    members = type.getTypeSet();
  } else {
    members.addUnique(type);
  }
  return members;
}

}  // namespace

KelvType TypeCreator::makeArray(const KelvType& type, std::uint64_t dimensions, VarianceKind variance) {
  // Distributes over the list: for A|B the result is A[]|B[], not an array of A|B. Doing this
  // first lets each member meet the special cases below on its own.
  if (type.getTag() == KelvType::TypeList) {
    KelvType::TypeSet members;
    for (const KelvType& member : type.getTypeSet()) members.insert(makeArray(member, dimensions, variance));
    return KelvType::fromTypeSet(std::move(members));
  }
  // Already stands for an array of anything, so dimensions and variance add nothing.
  if (type.getTag() == KelvType::MixedArray) return type;
  // Being external absorbs the array: the result is the plain external type, without dimensions.
  if (type.isExternalLike()) return KelvType::externalType();
  // Only the depth is stored, so a depth of 2 becomes 3.
  if (type.getTag() == KelvType::NestedExternalArray) return KelvType::nestedExternalArray(type.getDepth() + 1);
  return type::arrayTypeOf(type, dimensions, variance);
}

KelvType TypeCreator::dictionaryOfClass(const std::shared_ptr<symbol_table::Symbol>& dictionaryClass,
                                        const KelvType& type) {
  return instantiateStruct(dictionaryClass, type, NoVariance);
}

// With D as the dictionary class, an ordinary type T gives D<T>. Mixed dictionaries and type lists
// give a list of alternatives instead, and a nested external dictionary only gets one level
// deeper.
KelvType TypeCreator::makeDictionaryOfClass(const KelvType& type,
                                            const std::shared_ptr<symbol_table::Symbol>& dictionaryClass) {
  const KelvType& mixed = KelvType::externalDictionaryType();
  switch (type.getTag()) {
    case KelvType::NestedExternalDictionary:
      return KelvType::nestedExternalDictionary(type.getDepth() + 1);
    case KelvType::MixedDictionary: {
      KelvType::TypeSet members;
      // The result offers two forms, D<D<external>> and the mixed dictionary itself.
      members.insert(dictionaryOfClass(dictionaryClass, dictionaryOfClass(dictionaryClass, KelvType::externalType())));
      members.addUnique(mixed);
      return KelvType::fromTypeSet(std::move(members));
    }
    case KelvType::TypeList: {
      KelvType::TypeSet members;
      // Each member gets its own dictionary, so A|B gives D<A>|D<B>. A mixed member adds its two
      // forms straight to this set, which keeps the result one flat list.
      for (const KelvType& member : type.getTypeSet()) {
        if (member.getTag() == KelvType::MixedDictionary) {
          members.insert(
              dictionaryOfClass(dictionaryClass, dictionaryOfClass(dictionaryClass, KelvType::externalType())));
          members.addUnique(mixed);
        } else if (member.isExternalLike()) {
          // Every external-like member is replaced by the plain external type as the argument.
          members.insert(dictionaryOfClass(dictionaryClass, KelvType::externalType()));
        } else {
          members.insert(dictionaryOfClass(dictionaryClass, member));
        }
      }
      return KelvType::fromTypeSet(std::move(members));
    }
    default:
      return dictionaryOfClass(dictionaryClass, type);
  }
}

// An external type is returned as it is. For an Optional the two kinds are merged around the same
// inner type, so repeated calls do not stack wrappers.
KelvType TypeCreator::makeOptional(KelvType type, std::uint32_t kind) {
  if (type.isExternal()) return type;
  if (type.getTag() == KelvType::Optional) {
    const type::Optional& optional = type.getOptionalObj();
    return optionalOf(optional.inner, type::Optional::mergeKinds(optional.kind, kind));
  }
  return optionalOf(std::move(type), kind);
}

// Types that are already nullable, external, void or null come back unchanged. An existent type is
// rewrapped around its inner type with the combined kind, not nested in a second Optional.
KelvType TypeCreator::makeNullable(KelvType type) {
  if (type.isNullable() || type.isExternalOrReturnsExternal() || type.isVoid() || type.isNull()) return type;
  if (type.isExistent()) return optionalOf(type.getOptionalObj().inner, type::Optional::NullableExistent);
  return optionalOf(std::move(type), type::Optional::Nullable);
}

// Mirrors makeNullable: whichever of the two is applied first, an ordinary type ends up as
// NullableExistent in one wrapper.
KelvType TypeCreator::makeExistent(KelvType type) {
  if (type.isExistent() || type.isExternalOrReturnsExternal()) return type;
  if (type.isNullable()) return optionalOf(type.getOptionalObj().inner, type::Optional::NullableExistent);
  return optionalOf(std::move(type), type::Optional::Existent);
}

KelvType TypeCreator::buildInstantiatedCallable(const KelvType& returnType,
                                                std::shared_ptr<const TypeVector> parameterTypes,
                                                std::vector<std::string> parameterNames, std::uint64_t variadicIndex,
                                                std::shared_ptr<const TypeVector> genericParameters,
                                                std::shared_ptr<const GenericArgs> genericArguments) {
  // An error in the return type makes the whole callable an error, so it spreads to everything
  // built here. Parameter types are not examined.
  if (returnType.isError()) return KelvType::errorType();
  auto callable = std::make_unique<type::Callable>();
  callable->returnType = returnType;
  // A null list is not stored, and the member keeps its initial value; withInsertedNamedParameter
  // and withRemovedParameter read through this pointer.
  if (parameterTypes) callable->parameterTypes = std::move(parameterTypes);
  callable->parameterNames = std::move(parameterNames);
  callable->variadicIndex = variadicIndex;
  callable->genericParameters = std::move(genericParameters);
  callable->genericArguments = std::move(genericArguments);
  return KelvType::fromCallable(std::move(callable));
}

// Leaves the generic arguments null, which marks a callable whose parameters are still open, the
// form instantiateCallable works on.
KelvType TypeCreator::buildGenericCallable(const KelvType& returnType, std::shared_ptr<const TypeVector> parameterTypes,
                                           std::vector<std::string> parameterNames, std::uint64_t variadicIndex,
                                           std::shared_ptr<const TypeVector> genericParameters) {
  return buildInstantiatedCallable(returnType, std::move(parameterTypes), std::move(parameterNames), variadicIndex,
                                   std::move(genericParameters), nullptr);
}

KelvType TypeCreator::buildCallable(const KelvType& returnType, std::shared_ptr<const TypeVector> parameterTypes,
                                    std::vector<std::string> parameterNames, std::uint64_t variadicIndex) {
  return buildInstantiatedCallable(returnType, std::move(parameterTypes), std::move(parameterNames), variadicIndex,
                                   nullptr, nullptr);
}

// Takes the types by value and moves them into a shared constant list, so callers can edit a local
// vector first and hand it over.
KelvType TypeCreator::makeCallable(const KelvType& returnType, TypeVector parameterTypes,
                                   std::vector<std::string> parameterNames, std::uint64_t variadicIndex) {
  return buildCallable(returnType, std::make_shared<const TypeVector>(std::move(parameterTypes)),
                       std::move(parameterNames), variadicIndex);
}

KelvType TypeCreator::makeCallableUnnamed(const KelvType& returnType, std::shared_ptr<const TypeVector> parameterTypes,
                                          std::uint64_t variadicIndex) {
  // The size has to be read before the next line moves parameterTypes away. Three types give three
  // empty names, a null list gives none.
  std::vector<std::string> names(parameterTypes ? parameterTypes->size() : 0);
  return buildCallable(returnType, std::move(parameterTypes), std::move(names), variadicIndex);
}

// Requires a callable type and an index from 0 to the number of parameters, where the upper end
// appends. The result comes from makeCallable, so it carries no generic parameters or arguments.
KelvType TypeCreator::withInsertedNamedParameter(const KelvType& callable, const KelvType& parameterType,
                                                 const std::string& name, std::uint64_t index) {
  const type::Callable& source = callable.getCallableObj();
  TypeVector types = *source.parameterTypes;
  std::vector<std::string> names = source.parameterNames;
  // Makes names as long as types, filling with empty names, so that the same index is valid in
  // both vectors.
  names.resize(types.size());
  types.insert(types.begin() + static_cast<std::ptrdiff_t>(index), parameterType);
  names.insert(names.begin() + static_cast<std::ptrdiff_t>(index), name);
  std::uint64_t variadic = source.variadicIndex;
  // An insertion at or before the variadic parameter moves it up: with variadic 2, index 1 or 2
  // gives 3 and index 3 leaves 2. The kNoVariadic marker must not be incremented, or it would read
  // as a real position.
  if (variadic != KelvType::kNoVariadic && variadic >= index) ++variadic;
  return makeCallable(callable.getReturnType(), std::move(types), std::move(names), variadic);
}

KelvType TypeCreator::withInsertedParameter(const KelvType& callable, const KelvType& parameterType,
                                            std::uint64_t index) {
  return withInsertedNamedParameter(callable, parameterType, std::string(), index);
}

// The index must name an existing parameter, since erasing at the end is undefined. As with
// insertion, the result has no generic parts.
KelvType TypeCreator::withRemovedParameter(const KelvType& callable, std::uint64_t index) {
  const type::Callable& source = callable.getCallableObj();
  TypeVector types = *source.parameterTypes;
  std::vector<std::string> names = source.parameterNames;
  names.resize(types.size());
  types.erase(types.begin() + static_cast<std::ptrdiff_t>(index));
  names.erase(names.begin() + static_cast<std::ptrdiff_t>(index));
  std::uint64_t variadic = source.variadicIndex;
  // Removing the variadic parameter itself leaves a callable without one. Removing an earlier one
  // shifts it down: variadic 2 becomes 1 when index 0 goes.
  if (variadic == index) {
    variadic = KelvType::kNoVariadic;
  } else if (variadic != KelvType::kNoVariadic && variadic > index) {
    --variadic;
  }
  return makeCallable(callable.getReturnType(), std::move(types), std::move(names), variadic);
}

// Returns the callable unchanged unless it is generic and has no arguments yet, so a second call
// does not replace the first arguments.
KelvType TypeCreator::instantiateCallable(const KelvType& callable, std::shared_ptr<const GenericArgs> genericArguments,
                                          ITypeUtils& typeUtils) {
  if (callable.getTag() != KelvType::Callable || !callable.isGenericWithoutArguments()) return callable;
  auto copy = std::make_unique<type::Callable>(callable.getCallableObj());
  copy->genericArguments = std::move(genericArguments);
  // The arguments are attached first because the substitution map is derived from the instantiated
  // type; only then are they substituted through it.
  const KelvType instantiated = KelvType::fromCallable(std::move(copy));
  return typeUtils.substituteGenericArguments(instantiated, typeUtils.getSubstitutionMap(instantiated));
}

// Callables keep their generic parameters and lose the arguments, structs are rebuilt from the
// symbol alone, and other types pass through.
KelvType TypeCreator::stripGenericArguments(const KelvType& type) {
  if (type.getTag() == KelvType::Callable) {
    const type::Callable& source = type.getCallableObj();
    return buildGenericCallable(type.getReturnType(), type.getParameterTypes(KelvType::kNoVariadic),
                                source.parameterNames, source.variadicIndex, source.genericParameters);
  }
  if (type.getTag() == KelvType::Struct) return makeStructType(type.getSymbol(), nullptr);
  return type;
}

// A null symbol is accepted and gets an empty generic declaration. The cast is unchecked, so a
// symbol that is not null must really be a Struct.
KelvType TypeCreator::makeStructType(const std::shared_ptr<symbol_table::Symbol>& symbol,
                                     std::shared_ptr<const GenericArgs> genericArguments) {
  auto structure = std::static_pointer_cast<symbol_table::Struct>(symbol);
  const type::GenericDeclaration declaration = symbol ? genericDeclarationOf(*symbol) : type::GenericDeclaration{};
  return KelvType::fromStruct(
      std::make_unique<const type::StructObj>(std::move(structure), std::move(genericArguments), declaration));
}

KelvType TypeCreator::instantiateStruct(const std::shared_ptr<symbol_table::Symbol>& symbol,
                                        const KelvType& argumentType, VarianceKind variance) {
  return makeStructType(symbol, oneArgument(argumentType, variance));
}

// Only the symbol is taken from classType; arguments it already had are replaced as a whole, not
// merged.
KelvType TypeCreator::instantiateStructWithArgs(const KelvType& classType,
                                                std::shared_ptr<const GenericArgs> genericArguments) {
  return makeStructType(classType.getStructObj().symbol, std::move(genericArguments));
}

// Returns the list itself when the type is already in it, so its order stays as it was. A single
// type is also accepted as the list.
KelvType TypeCreator::typeListWith(const KelvType& list, const KelvType& type) {
  if (list.typeListContains(type)) return list;
  KelvType::TypeSet members = membersOf(list);
  members.addUnique(type);
  return KelvType::fromTypeSet(std::move(members));
}

KelvType TypeCreator::typeListWithLast(const KelvType& list, const KelvType& type) {
  KelvType::TypeSet members = membersOf(list);
  // Taken out first so that the type is added anew and not left at its old place: for A|B and A
  // the set passes through B alone.
  members.erase(type);
  members.addUnique(type);
  return KelvType::fromTypeSet(std::move(members));
}

}  // namespace kelv::frontend
