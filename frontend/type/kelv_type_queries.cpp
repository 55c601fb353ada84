#include "frontend/type/kelv_type.h"
#include "frontend/type/type_objects.h"
#include "symbol_table/symbol.h"

// The questions every pass asks of a type. Rows that name one tag read that tag's object
// without testing: callers ask them only of such values.
namespace kelv::frontend {

namespace {

const std::shared_ptr<const GenericArgs>& noArguments() {
  static const std::shared_ptr<const GenericArgs> none;
  return none;
}

}  // namespace

bool KelvType::isRealType() const { return (tag_ >= Array && tag_ <= Optional) || (tag_ >= MixedArray && tag_ <= MixedDictionary); }

bool KelvType::isInterfaceType() const {
  return tag_ == Struct && getStructObj().symbol && getStructObj().symbol->kind == symbol_table::InterfaceKind;
}

bool KelvType::isSelfGenericParameter() const { return tag_ == GenericParameter && getGenericParameterObj().isSelf; }

bool KelvType::isNullable() const {
  return tag_ == Optional && getOptionalObj().kind != type::Optional::Existent;
}

bool KelvType::isExistent() const { return tag_ == Optional && getOptionalObj().kind != type::Optional::Nullable; }

bool KelvType::isNullableExistent() const {
  return tag_ == Optional && getOptionalObj().kind == type::Optional::NullableExistent;
}

std::uint32_t KelvType::getOptionalKind() const { return getOptionalObj().kind; }

const KelvType& KelvType::stripOptional() const { return tag_ == Optional ? getOptionalObj().inner : *this; }

bool KelvType::isStructLike() const { return stripOptional().getTag() == Struct; }

const type::StructObj& KelvType::getStructObj() const {
  if (tag_ == Optional) return getOptionalObj().inner.getStructObj();
  return *static_cast<const type::StructObj*>(object_);
}

bool KelvType::returnsExternal() const {
  if (tag_ != Callable) return false;
  const KelvType& result = getCallableObj().returnType;
  return result.isExternal() || result.returnsExternal();
}

bool KelvType::isExternalLike() const {
  return isExternal() || tag_ == MixedArray || tag_ == MixedDictionary || returnsExternal();
}

bool KelvType::isFullyExternalCallable() const {
  if (tag_ != Callable) return false;
  const type::Callable& callable = getCallableObj();
  if (!callable.returnType.isExternal() || callable.variadicIndex != kNoVariadic) return false;
  for (const KelvType& parameter : *callable.parameterTypes) {
    if (!parameter.isExternal()) return false;
  }
  return true;
}

bool KelvType::isArray() const {
  if (tag_ == Array) return true;
  return tag_ == TypeList && getTypeSet().front().isArray();
}

std::uint64_t KelvType::getArrayDimensions() const {
  switch (tag_) {
    case NestedExternalArray: return number_;
    case Array: return getArrayObj().dimensions;
    case TypeList: return getTypeSet().front().getArrayDimensions();
    default: return 0;
  }
}

VarianceKind KelvType::getArrayVariance() const {
  if (tag_ == Array) return getArrayObj().variance;
  if (tag_ == TypeList && getTypeSet().front().isArray()) return getTypeSet().front().getArrayVariance();
  return NoVariance;
}

const KelvType& KelvType::getArrayElement() const {
  if (isExternal()) return externalType();
  if (tag_ == TypeList) return getTypeSet().front().getArrayElement();
  return getArrayObj().element;
}

KelvType KelvType::getElementType() const {
  if (tag_ == TypeList) return getTypeSet().front().getElementType();
  if (isExternal() || returnsExternal() || tag_ == MixedArray) return externalType();
  if (tag_ == NestedExternalArray) return nestedExternalArray(number_ == 0 ? 0 : number_ - 1);
  return getArrayObj().elementType();
}

const KelvType& KelvType::getReturnType() const {
  if (isExternal()) return externalType();
  if (tag_ == Callable) return getCallableObj().returnType;
  if (tag_ == Struct) return (*getStructObj().genericArguments)[0].type.getReturnType();
  return *this;
}

std::uint64_t KelvType::getParameterCount() const { return getCallableObj().parameterTypes->size(); }

std::shared_ptr<const TypeVector> KelvType::getParameterTypes(std::uint64_t count) const {
  if (isExternal()) {
    const auto signedCount = static_cast<std::int64_t>(count);
    return std::make_shared<const TypeVector>(signedCount > 0 ? count : 0, externalType());
  }
  if (tag_ == Callable) return getCallableObj().expandParameterTypes(count);
  if (tag_ == Struct) return (*getStructObj().genericArguments)[0].type.getParameterTypes(count);
  return nullptr;
}

const std::vector<std::string>& KelvType::getParameterNames() const { return getCallableObj().parameterNames; }

std::uint64_t KelvType::getVariadicParameterIndex() const { return getCallableObj().variadicIndex; }

bool KelvType::acceptsArgumentCount(std::uint64_t count) const {
  const auto range = getCallableObj().argumentCountRange();
  return range.first <= count && count <= range.second;
}

std::shared_ptr<const TypeVector> KelvType::getCallableGenericParameters() const {
  return getCallableObj().genericParameters;
}

bool KelvType::hasCallableGenericParameters() const {
  return tag_ == Callable && getCallableObj().genericParameters != nullptr;
}

const std::shared_ptr<const GenericArgs>& KelvType::getTypeArguments() const {
  if (tag_ == Struct) return getStructObj().genericArguments;
  if (tag_ == Callable) return getCallableObj().genericArguments;
  return noArguments();
}

bool KelvType::hasTypeArguments() const { return (tag_ == Struct || tag_ == Callable) && getTypeArguments() != nullptr; }

std::uint64_t KelvType::getGenericParameterCount() const {
  if (tag_ == Callable) return getCallableObj().genericParameterCount();
  return getStructObj().genericParameterCount();
}

bool KelvType::isGenericWithoutArguments() const {
  if (tag_ == Struct) return getStructObj().isGenericWithoutArguments();
  return tag_ == Callable && getCallableObj().isGenericWithoutArguments();
}

std::shared_ptr<symbol_table::Symbol> KelvType::getSymbol() const {
  switch (tag_) {
    case Struct: return getStructObj().symbol;
    case Enum: return getEnumObj().symbol;
    case GenericParameter: return getGenericParameterObj().symbol;
    default: return nullptr;
  }
}

bool KelvType::isBaseStructOf(const KelvType& other) const {
  return tag_ == Struct && other.tag_ == Struct && getStructObj().isBaseOf(other.getStructObj());
}

const KelvType& KelvType::getEnumUnderlyingType() const { return *getEnumObj().underlyingType; }

KelvType KelvType::resolveTypeList() const { return tag_ == TypeList ? getTypeSet().front() : *this; }

bool KelvType::typeListContains(const KelvType& type) const { return tag_ == TypeList && getTypeSet().contains(type); }

bool KelvType::typeListHasExternalLike() const {
  if (tag_ != TypeList) return false;
  for (const KelvType& member : getTypeSet()) {
    if (member.isExternal() || member.tag_ == MixedArray || member.tag_ == MixedDictionary ||
        member.returnsExternal())
      return true;
  }
  return false;
}

}  // namespace kelv::frontend
