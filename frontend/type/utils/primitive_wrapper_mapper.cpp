/*
 * Translates between built-in types and the library classes behind them, and tells what arrays and
 * dictionaries hold. The constructor seeds both hash maps and a bit set from one table of
 * primitives. After that, hasWrapper decides from the bit set and the type's tag alone, while
 * wrapType and unwrapType add arrays, callables and enumerations to the maps when first asked
 * about them. The element and dictionary questions leave the maps untouched and read just the type
 * and the library symbols.
 */
#include "frontend/type/utils/primitive_wrapper_mapper.h"

#include <algorithm>

#include "frontend/link/stdlib_symbols.h"
#include "frontend/type/creation/type_creator.h"
#include "parser/ast/annotations.h"
#include "parser/ast/global_annotations.h"
#include "parser/ast/nodes.h"
#include "parser/ast/symbol_node.h"
#include "symbol_table/symbol.h"

namespace kelv::frontend {

namespace {

// Needs a type that passes hasFirstArgument, since neither the list nor its size is tested here.
// The reference points into the type's own argument list, so it must not outlive the type.
const KelvType& firstArgumentType(const KelvType& type) { return (*type.getTypeArguments())[0].type; }

bool hasFirstArgument(const KelvType& type) { return type.hasTypeArguments() && !type.getTypeArguments()->empty(); }

}  // namespace

// The library symbols are kept by pointer and asked again on later calls, so they must outlive the
// mapper.
PrimitiveWrapperMapper::PrimitiveWrapperMapper(StdlibSymbols& stdlib) : stdlib_(&stdlib) {
  using Getter = std::shared_ptr<symbol_table::Symbol> (StdlibSymbols::*)();
  const std::pair<const KelvType*, Getter> rows[] = {
      {&KelvType::boolType(), &StdlibSymbols::getBooleanClass},
      {&KelvType::charType(), &StdlibSymbols::getCharacterClass},
      {&KelvType::doubleType(), &StdlibSymbols::getDoubleClass},
      {&KelvType::signedByteType(), &StdlibSymbols::getInteger8Class},
      {&KelvType::shortType(), &StdlibSymbols::getInteger16Class},
      {&KelvType::intType(), &StdlibSymbols::getInteger32Class},
      {&KelvType::byteType(), &StdlibSymbols::getUInteger8Class},
      {&KelvType::unsignedShortType(), &StdlibSymbols::getUInteger16Class},
      {&KelvType::unsignedIntType(), &StdlibSymbols::getUInteger32Class},
      {&KelvType::stringType(), &StdlibSymbols::getStringClass},
  };
  for (const auto& [wrapped, getter] : rows) {
    // A getter that yields null leaves its primitive out of both maps and the bit set, so
    // hasWrapper then answers false for it.
    if (auto wrapper = (stdlib.*getter)()) {
      unwrapMap_.emplace(TypeCreator::typeOfStruct(wrapper), *wrapped);
      primitiveWrappers_.push_back(wrapper.get());
    }
  }
  // The second map and the bits come from the first map, so the three agree on which primitives
  // have a wrapper. A primitive of kind 5, for instance, sets bit 5, the value 32. The shift is
  // defined for kinds below 64 only, which a new row must respect.
  for (const auto& [wrapper, wrapped] : unwrapMap_) {
    wrapMap_.emplace(wrapped, wrapper);
    wrappedPrimitives_ |= std::uint64_t{1} << wrapped.getPrimitiveKind();
  }
}

bool PrimitiveWrapperMapper::libraryIncluded() const { return stdlib_->hasStandardLibrary(); }

KelvType PrimitiveWrapperMapper::wrapType(const KelvType& type) {
  // The map holds wrapped primitives and the arrays, callables and enumerations met so far:
  // any other type misses it, so it is not hashed.
  if (!hasWrapper(type)) return KelvType::noneType();
  auto found = wrapMap_.find(type);
  if (found != wrapMap_.end()) return found->second;
  KelvType wrapper;
  if (type.isArray()) {
    // The class has room for one variance, on its single argument, so an array of one dimension
    // passes its own on and an array of more dimensions passes none.
    const VarianceKind variance = type.getArrayDimensions() == 1 ? type.getArrayVariance() : NoVariance;
    wrapper = TypeCreator::instantiateStruct(stdlib_->getArrayClass(), type.getElementType(), variance);
  } else if (type.getTag() == KelvType::Callable) {
    // The callable itself becomes the type argument, which is what lets unwrapType get it back by
    // taking the first argument. Enumerations work the same way.
    wrapper = TypeCreator::instantiateStruct(stdlib_->getFunctionClass(), type, NoVariance);
  } else if (type.getTag() == KelvType::Enum) {
    wrapper = TypeCreator::instantiateStruct(stdlib_->getEnumerationClass(), type, NoVariance);
  } else {
    return KelvType::noneType();
  }
  // A wrapper without a class symbol is answered with the none type and not remembered, so the map
  // holds usable class types only.
  if (!wrapper.getStructObj().symbol) return KelvType::noneType();
  wrapMap_.emplace(type, wrapper);
  return wrapper;
}

bool PrimitiveWrapperMapper::hasWrapper(const KelvType& type) const {
  if (!libraryIncluded()) return false;
  if (type.getTag() == KelvType::Primitive) {
    const std::uint32_t id = type.getPrimitiveKind();
    // The range test comes first because shifting a 64-bit value by 64 or more is undefined.
    return id < 64 && ((wrappedPrimitives_ >> id) & 1u) != 0;
  }
  return type.isArray() || type.getTag() == KelvType::Callable || type.getTag() == KelvType::Enum;
}

KelvType PrimitiveWrapperMapper::wrapKeepingOptional(const KelvType& type) {
  // The inner type is tested before wrapping, so an optional around a type without a wrapper falls
  // through and comes back unchanged instead of as an optional none type.
  if (type.getTag() == KelvType::Optional && hasWrapper(type.stripOptional())) {
    return TypeCreator::makeOptional(wrapType(type.stripOptional()), type.getOptionalKind());
  }
  return hasWrapper(type) ? wrapType(type) : type;
}

KelvType PrimitiveWrapperMapper::unwrapType(const KelvType& type) {
  if (!type.isStruct()) return KelvType::noneType();
  // Primitive wrappers are answered here, as the constructor entered them; what follows handles
  // the generic library classes.
  auto found = unwrapMap_.find(type);
  if (found != unwrapMap_.end()) return found->second;
  KelvType unwrapped;
  if (hasFirstArgument(type) && stdlib_->isArrayType(type)) {
    const GenericArgType& first = (*type.getTypeArguments())[0];
    // One library array class stands for one dimension, and the argument's variance moves to the
    // array, the reverse of what wrapType does for a single dimension.
    unwrapped = TypeCreator::makeArray(first.type, 1, first.variance);
  } else if (hasFirstArgument(type) && (*type.getTypeArguments())[0].variance == NoVariance &&
             (stdlib_->isEnumerationType(type) || stdlib_->isFunctionType(type))) {
    unwrapped = firstArgumentType(type);
  } else {
    return KelvType::noneType();
  }
  unwrapMap_.emplace(type, unwrapped);
  return unwrapped;
}

bool PrimitiveWrapperMapper::needsUnwrap(const KelvType& type) const {
  if (!type.isStruct()) return false;
  const symbol_table::Symbol* symbol = type.getStructObj().symbol.get();
  // Comparing a few symbol pointers is cheaper than hashing the type, so the map is searched only
  // once the class is known to be a primitive wrapper.
  const bool primitiveWrapper =
      std::find(primitiveWrappers_.begin(), primitiveWrappers_.end(), symbol) != primitiveWrappers_.end();
  return (primitiveWrapper && unwrapMap_.count(type) != 0) || stdlib_->isArrayType(type) ||
         stdlib_->isFunctionType(type) || stdlib_->isEnumerationType(type);
}

KelvType PrimitiveWrapperMapper::unwrapIfWrapped(const KelvType& type) {
  return needsUnwrap(type) ? unwrapType(type) : type;
}

// Covers the library array class and built-in arrays. Dictionaries get the none type here,
// although dictionaryValueType can name what they hold.
KelvType PrimitiveWrapperMapper::iterationElementType(const KelvType& type) const {
  if (stdlib_->isArrayType(type) && hasFirstArgument(type)) return firstArgumentType(type);
  if (type.isArray()) return type.getElementType();
  return KelvType::noneType();
}

KelvType PrimitiveWrapperMapper::elementOrFirstArgumentType(const KelvType& type) const {
  const auto tag = type.getTag();
  // Array forms are asked for their element type before type arguments are considered. Any other
  // type with arguments gives its first one, whatever its class, and what is left without an
  // answer becomes the error type.
  if (tag == KelvType::MixedArray || tag == KelvType::NestedExternalArray || type.isArray()) {
    return type.getElementType();
  }
  if (hasFirstArgument(type)) return firstArgumentType(type);
  if (tag == KelvType::MixedDictionary) return KelvType::externalType();
  return KelvType::errorType();
}

// Counts dictionaries nested through their first argument: a dictionary of dictionaries of int
// gives 2, and a dictionary without arguments gives 0. A type list is judged by its first member,
// so it must not be empty.
std::uint64_t PrimitiveWrapperMapper::dictionaryDepth(const KelvType& type) const {
  if (type.getTag() == KelvType::NestedExternalDictionary) return type.getDepth();
  if (type.getTag() == KelvType::TypeList) return dictionaryDepth(type.getTypeSet().front());
  std::uint64_t depth = 0;
  for (const KelvType* current = &type; stdlib_->isDictionaryType(*current) && hasFirstArgument(*current);
       current = &firstArgumentType(*current)) {
    ++depth;
  }
  return depth;
}

// Goes one level down only: for a dictionary of dictionaries of int the answer is the inner
// dictionary, not int.
KelvType PrimitiveWrapperMapper::dictionaryValueType(const KelvType& type) const {
  const auto tag = type.getTag();
  if (tag == KelvType::NestedExternalDictionary || tag == KelvType::MixedDictionary) return KelvType::externalType();
  if (tag == KelvType::TypeList) return dictionaryValueType(type.getTypeSet().front());
  if (stdlib_->isDictionaryType(type) && hasFirstArgument(type)) return firstArgumentType(type);
  return KelvType::noneType();
}

bool PrimitiveWrapperMapper::isDictionaryLike(const KelvType& type) const {
  const auto tag = type.getTag();
  if (tag == KelvType::NestedExternalDictionary || tag == KelvType::MixedDictionary) return true;
  if (stdlib_->isDictionaryType(type)) return true;
  if (tag != KelvType::TypeList) return false;
  // One dictionary-like member is enough, and a member that is itself a type list is searched in
  // the same way.
  for (const KelvType& member : type.getTypeSet()) {
    if (isDictionaryLike(member)) return true;
  }
  return false;
}

bool PrimitiveWrapperMapper::isArrayOfExternal(const KelvType& type) const {
  return stdlib_->isArrayType(type) && hasFirstArgument(type) && firstArgumentType(type).isExternal();
}

bool PrimitiveWrapperMapper::isDictionaryOfExternal(const KelvType& type) const {
  return stdlib_->isDictionaryType(type) && hasFirstArgument(type) && firstArgumentType(type).isExternal();
}

// Accepts the external type itself as well as a container of it, and unlike the two questions
// above also counts types that return an external value.
bool PrimitiveWrapperMapper::isExternalElementContainer(const KelvType& type) const {
  if (type.isExternalOrReturnsExternal()) return true;
  return (stdlib_->isArrayType(type) || stdlib_->isDictionaryType(type)) && hasFirstArgument(type) &&
         firstArgumentType(type).isExternalOrReturnsExternal();
}

bool PrimitiveWrapperMapper::isMemberOfWrappedValue(parser::MemberExpression& member) {
  if (!libraryIncluded() || member.computed || !global_annotation::getSymbol(member) || !member.object) return false;
  const auto& objectSymbol = global_annotation::getSymbol(*member.object);
  // An object naming a declaration of these kinds is not a value, so there is nothing to wrap. The
  // test is a range, so it depends on the order in which the symbol kinds are declared.
  if (objectSymbol && objectSymbol->kind >= symbol_table::ModuleKind &&
      objectSymbol->kind <= symbol_table::GenericParameterKind) {
    return false;
  }
  const KelvType& objectType = global_annotation::getTypeOrNone(*member.object);
  // Asked of every member access: the wrapper map is searched once (hasWrapper, then wrapType,
  // would search it twice), and every declaring node is a syntax-tree node.
  // Most objects are of class types, which have no wrapper: those are not hashed.
  if (!hasWrapper(objectType)) return false;
  KelvType wrapper;
  const auto known = wrapMap_.find(objectType);
  if (known != wrapMap_.end()) {
    wrapper = known->second;
  } else if (objectType.getTag() != KelvType::Primitive) {
    // Arrays, callables and enumerations may be met here for the first time; wrapType then builds
    // the wrapper and remembers it for the next access.
    wrapper = wrapType(objectType);
  } else {
    return false;
  }
  if (!wrapper.isStruct()) return false;
  auto* declaration = parser::symbolNode(*wrapper.getStructObj().symbol);
  // A wrapper class marked as force inline is excluded; one without a declaring node counts as an
  // ordinary class.
  return declaration == nullptr || !annotation::isForceInline(*declaration);
}

}  // namespace kelv::frontend
