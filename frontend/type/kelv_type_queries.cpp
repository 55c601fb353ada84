/*
 * Answers questions about a KelvType by testing its tag and then reading the number or shared
 * object in its word; nothing here changes a value. Several queries forward: an optional gives its
 * inner struct, a type list asks its first member, and a struct asked for a callable's return or
 * parameter types passes the question to its first type argument. External mostly answers with
 * itself, so checking can go on without a special case. Returned references point into shared
 * objects, the value itself or statics, so keep a value alive while using them.
 */
#include "frontend/type/kelv_type.h"
#include "frontend/type/type_objects.h"
#include "symbol_table/symbol.h"

// The questions every pass asks of a type. Rows that name one tag read that tag's object
// without testing: callers ask them only of such values.
namespace kelv::frontend {

namespace {

// getTypeArguments returns a reference, so the null answer needs an object that outlives the call.
const std::shared_ptr<const GenericArgs>& noArguments() {
  static const std::shared_ptr<const GenericArgs> none;
  return none;
}

}  // namespace

bool KelvType::isRealType() const {
  // Relies on the order of Tag: the first range runs from Array to Optional, primitives included,
  // the second also takes in the nested external tags. None, Error, ModuleType, Overload,
  // LabelType and TypeList fall outside, so a tag added or moved can change the answer.
  return (getTag() >= Array && getTag() <= Optional) || (getTag() >= MixedArray && getTag() <= MixedDictionary);
}

bool KelvType::isInterfaceType() const {
  return getTag() == Struct && getStructObj().symbol && getStructObj().symbol->kind == symbol_table::InterfaceKind;
}

bool KelvType::isSelfGenericParameter() const {
  return getTag() == GenericParameter && getGenericParameterObj().isSelf;
}

// Excludes just the Existent kind, as isExistent excludes just Nullable, so a NullableExistent
// optional passes both tests.
bool KelvType::isNullable() const { return getTag() == Optional && getOptionalObj().kind != type::Optional::Existent; }

bool KelvType::isExistent() const { return getTag() == Optional && getOptionalObj().kind != type::Optional::Nullable; }

bool KelvType::isNullableExistent() const {
  return getTag() == Optional && getOptionalObj().kind == type::Optional::NullableExistent;
}

std::uint32_t KelvType::getOptionalKind() const { return getOptionalObj().kind; }

// Removes one optional layer. Without one the reference is to this very value, so it must not be
// kept from a temporary.
const KelvType& KelvType::stripOptional() const { return getTag() == Optional ? getOptionalObj().inner : *this; }

bool KelvType::isStructLike() const { return stripOptional().getTag() == Struct; }

// Sees through optionals, which lets callers that tested isStructLike skip stripOptional. Beyond
// that the cast is unchecked: the tag left must be Struct.
const type::StructObj& KelvType::getStructObj() const {
  if (getTag() == Optional) return getOptionalObj().inner.getStructObj();
  return *static_cast<const type::StructObj*>(addressOf(word_));
}

// Follows a chain of callables: one returning a callable that returns external also counts.
bool KelvType::returnsExternal() const {
  if (getTag() != Callable) return false;
  const KelvType& result = getCallableObj().returnType;
  return result.isExternal() || result.returnsExternal();
}

bool KelvType::isExternalLike() const {
  return isExternal() || getTag() == MixedArray || getTag() == MixedDictionary || returnsExternal();
}

// Stricter than returnsExternal: the direct return type must be external, and a variadic parameter
// rules the callable out. With no parameters the loop finds nothing to reject and the answer is
// true.
bool KelvType::isFullyExternalCallable() const {
  if (getTag() != Callable) return false;
  const type::Callable& callable = getCallableObj();
  if (!callable.returnType.isExternal() || callable.variadicIndex != kNoVariadic) return false;
  for (const KelvType& parameter : *callable.parameterTypes) {
    if (!parameter.isExternal()) return false;
  }
  return true;
}

bool KelvType::isArray() const {
  if (getTag() == Array) return true;
  // A list always has a first member, since fromTypeSet makes one only from several types.
  return getTag() == TypeList && getTypeSet().front().isArray();
}

std::uint64_t KelvType::getArrayDimensions() const {
  switch (getTag()) {
    // A nested external array has dimensions although isArray says no to it; a mixed array reports
    // 0.
    case NestedExternalArray:
      return getDepth();
    case Array:
      return getArrayObj().dimensions;
    case TypeList:
      return getTypeSet().front().getArrayDimensions();
    default:
      return 0;
  }
}

VarianceKind KelvType::getArrayVariance() const {
  if (getTag() == Array) return getArrayObj().variance;
  if (getTag() == TypeList && getTypeSet().front().isArray()) return getTypeSet().front().getArrayVariance();
  return NoVariance;
}

const KelvType& KelvType::getArrayElement() const {
  if (isExternal()) return externalType();
  if (getTag() == TypeList) return getTypeSet().front().getArrayElement();
  return getArrayObj().element;
}

KelvType KelvType::getElementType() const {
  if (getTag() == TypeList) return getTypeSet().front().getElementType();
  if (isExternal() || returnsExternal() || getTag() == MixedArray) return externalType();
  // Indexing removes one level: depth 3 gives depth 2. Depth 0 stays 0, because the unsigned
  // subtraction would wrap around to a huge number.
  if (getTag() == NestedExternalArray) return nestedExternalArray(getDepth() == 0 ? 0 : getDepth() - 1);
  return getArrayObj().elementType();
}

const KelvType& KelvType::getReturnType() const {
  if (isExternal()) return externalType();
  if (getTag() == Callable) return getCallableObj().returnType;
  // The struct must have a first type argument, which is taken to hold the callable. Types of
  // other tags return themselves, so int gives int.
  if (getTag() == Struct) return (*getStructObj().genericArguments)[0].type.getReturnType();
  return *this;
}

std::uint64_t KelvType::getParameterCount() const { return getCallableObj().parameterTypes->size(); }

std::shared_ptr<const TypeVector> KelvType::getParameterTypes(std::uint64_t count) const {
  if (isExternal()) {
    // A count with its top bit set is read as negative and gives an empty list rather than an
    // enormous allocation. A count of 3 gives three externals.
    const auto signedCount = static_cast<std::int64_t>(count);
    return std::make_shared<const TypeVector>(signedCount > 0 ? count : 0, externalType());
  }
  if (getTag() == Callable) return getCallableObj().expandParameterTypes(count);
  if (getTag() == Struct) return (*getStructObj().genericArguments)[0].type.getParameterTypes(count);
  // Null means the type can't be called this way, which differs from an empty list.
  return nullptr;
}

const std::vector<std::string>& KelvType::getParameterNames() const { return getCallableObj().parameterNames; }

std::uint64_t KelvType::getVariadicParameterIndex() const { return getCallableObj().variadicIndex; }

bool KelvType::acceptsArgumentCount(std::uint64_t count) const {
  const auto range = getCallableObj().argumentCountRange();
  // Both ends of the range are accepted counts.
  return range.first <= count && count <= range.second;
}

std::shared_ptr<const TypeVector> KelvType::getCallableGenericParameters() const {
  return getCallableObj().genericParameters;
}

bool KelvType::hasCallableGenericParameters() const {
  return getTag() == Callable && getCallableObj().genericParameters != nullptr;
}

// Tests this value's own tag, so an optional struct gives null here; strip the optional first to
// reach its arguments.
const std::shared_ptr<const GenericArgs>& KelvType::getTypeArguments() const {
  if (getTag() == Struct) return getStructObj().genericArguments;
  if (getTag() == Callable) return getCallableObj().genericArguments;
  return noArguments();
}

bool KelvType::hasTypeArguments() const {
  return (getTag() == Struct || getTag() == Callable) && getTypeArguments() != nullptr;
}

std::uint64_t KelvType::getGenericParameterCount() const {
  if (getTag() == Callable) return getCallableObj().genericParameterCount();
  // Whatever isn't a callable is read as a struct, possibly inside an optional, so other tags must
  // not get here.
  return getStructObj().genericParameterCount();
}

bool KelvType::isGenericWithoutArguments() const {
  if (getTag() == Struct) return getStructObj().isGenericWithoutArguments();
  return getTag() == Callable && getCallableObj().isGenericWithoutArguments();
}

std::shared_ptr<symbol_table::Symbol> KelvType::getSymbol() const {
  switch (getTag()) {
    case Struct:
      return getStructObj().symbol;
    case Enum:
      return getEnumObj().symbol;
    case GenericParameter:
      return getGenericParameterObj().symbol;
    default:
      return nullptr;
  }
}

bool KelvType::isBaseStructOf(const KelvType& other) const {
  // Both tags are tested before the objects are read, so an optional on either side gives false.
  return getTag() == Struct && other.getTag() == Struct && getStructObj().isBaseOf(other.getStructObj());
}

const KelvType& KelvType::getEnumUnderlyingType() const { return *getEnumObj().underlyingType; }

KelvType KelvType::resolveTypeList() const { return getTag() == TypeList ? getTypeSet().front() : *this; }

bool KelvType::typeListContains(const KelvType& type) const {
  return getTag() == TypeList && getTypeSet().contains(type);
}

bool KelvType::typeListHasExternalLike() const {
  if (getTag() != TypeList) return false;
  for (const KelvType& member : getTypeSet()) {
    // The same test as isExternalLike, made on each member. Unlike typeListContains, which looks
    // for an equal type, it also finds callables that return external.
    if (member.isExternal() || member.getTag() == MixedArray || member.getTag() == MixedDictionary ||
        member.returnsExternal())
      return true;
  }
  return false;
}

}  // namespace kelv::frontend
