#pragma once
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "common/linked_hash_set.h"
#include "frontend/type/primitive_kinds.h"

namespace kelv::symbol_table {
class Symbol;
}

namespace kelv::frontend {

// 0 invariant, 1 "descend", 2 "ascend": written before a type argument or an array element.
using VarianceKind = std::uint32_t;
enum VarianceValue : VarianceKind { NoVariance = 0, DescendVariance = 1, AscendVariance = 2 };

struct GenericArgType;
class KelvType;
using TypeVector = std::vector<KelvType>;
using GenericArgs = std::vector<GenericArgType>;

namespace type {
class Array;
class Callable;
class StructObj;
class EnumObj;
class GenericParameter;
class Optional;
class TypeList;

// The head of every type object: the count of the values that share it. Objects are immutable
// once shared and are destroyed by the last value through its tag (no table pointer).
class Counted {
 protected:
  Counted() = default;
  // A copy is a new object, owned by nobody yet.
  Counted(const Counted&) noexcept {}
  Counted& operator=(const Counted&) = delete;
  ~Counted() = default;

 private:
  friend class frontend::KelvType;
  // Atomic: an object may be shared by values on several threads (predefined values and
  // library types kept in statics).
  mutable std::atomic<std::uint32_t> references_{0};
};
}  // namespace type

// The value that denotes a type: a tag and a payload (a primitive id, a depth, or a shared
// immutable type object). Copying shares the object.
class KelvType {
 public:
  enum Tag : std::uint32_t {
    None = 0,
    Array = 1,
    Primitive = 2,
    Callable = 3,
    Struct = 4,
    Enum = 5,
    GenericParameter = 6,
    Optional = 7,
    Error = 8,
    ModuleType = 9,
    Overload = 10,
    LabelType = 11,
    MixedArray = 12,
    NestedExternalArray = 13,
    NestedExternalDictionary = 14,
    MixedDictionary = 15,
    TypeList = 16,
  };
  using TypeSet = common::LinkedHashSet<KelvType>;
  static constexpr std::uint64_t kNoVariadic = ~std::uint64_t{0};

  constexpr KelvType() : word_(kNoObject) {}
  // Inline: types are copied and moved into and out of annotations at every step of checking.
  KelvType(const KelvType& other) noexcept : word_(other.word_) { retain(word_); }
  KelvType& operator=(const KelvType& other) noexcept {
    retain(other.word_);
    const std::uint64_t old = word_;
    word_ = other.word_;
    release(old);
    return *this;
  }
  KelvType(KelvType&& other) noexcept : word_(std::exchange(other.word_, kNoObject)) {}
  KelvType& operator=(KelvType&& other) noexcept {
    if (this != &other) {
      const std::uint64_t old = word_;
      word_ = std::exchange(other.word_, kNoObject);
      release(old);
    }
    return *this;
  }
  ~KelvType() { release(word_); }

  // Construction
  // Each takes a new object, which the value and its copies then share.
  static KelvType fromArray(std::unique_ptr<const type::Array> array);
  static KelvType fromPrimitive(std::uint32_t id);
  static KelvType fromCallable(std::unique_ptr<const type::Callable> callable);
  static KelvType fromStruct(std::unique_ptr<const type::StructObj> structure);
  static KelvType fromEnum(std::unique_ptr<const type::EnumObj> enumeration);
  static KelvType fromGenericParameter(std::unique_ptr<const type::GenericParameter> parameter);
  static KelvType fromOptional(std::unique_ptr<const type::Optional> optional);
  static KelvType fromTag(std::uint32_t tag);
  static KelvType nestedExternalArray(std::uint64_t depth);
  static KelvType nestedExternalDictionary(std::uint64_t depth);
  // One member gives that member; more give a type list; an empty set the none type.
  static KelvType fromTypeSet(TypeSet&& set);

  // Primitive ids
  static std::uint32_t primitiveKindByName(const std::string& name) { return frontend::primitiveKindByName(name); }
  static const std::string& primitiveName(std::uint32_t id) { return frontend::primitiveName(id); }
  static bool isPrimitiveKind(std::uint32_t id) { return frontend::isPrimitiveKind(id); }

  // Predefined values. Those without an object are constant-initialized statics: asked for at
  // nearly every node, they are read without the guard of a function's static.
#define KELV_PLAIN_TYPES(X)                          \
  X(noneType, None, 0)                               \
  X(errorType, Error, 0)                             \
  X(moduleType, ModuleType, 0)                       \
  X(overloadType, Overload, 0)                       \
  X(labelType, LabelType, 0)                         \
  X(externalArrayType, MixedArray, 0)                \
  X(externalDictionaryType, MixedDictionary, 0)      \
  X(externalType, Primitive, ExternalKind)           \
  X(voidType, Primitive, VoidKind)                   \
  X(nullType, Primitive, NullKind)                   \
  X(stringType, Primitive, StringKind)               \
  X(boolType, Primitive, BoolKind)                   \
  X(byteType, Primitive, ByteKind)                   \
  X(signedByteType, Primitive, SignedByteKind)       \
  X(shortType, Primitive, ShortKind)                 \
  X(unsignedShortType, Primitive, UnsignedShortKind) \
  X(intType, Primitive, IntKind)                     \
  X(unsignedIntType, Primitive, UnsignedIntKind)     \
  X(longType, Primitive, LongKind)                   \
  X(unsignedLongType, Primitive, UnsignedLongKind)   \
  X(floatType, Primitive, FloatKind)                 \
  X(doubleType, Primitive, DoubleKind)               \
  X(charType, Primitive, CharKind)                   \
  X(autoType, Primitive, AutoKind)                   \
  X(starType, Primitive, StarKind)
#define KELV_PLAIN_TYPE_ACCESSOR(function, tag, number) \
  static const KelvType& function() { return function##Value_; }
  KELV_PLAIN_TYPES(KELV_PLAIN_TYPE_ACCESSOR)
#undef KELV_PLAIN_TYPE_ACCESSOR
  // Built once, on first use.
  static const KelvType& stringFunctionType();
  static const KelvType& voidFunctionType();

  // Value operations
  std::uint32_t getTag() const { return static_cast<std::uint32_t>(word_ >> kTagShift); }
  // Inline: most comparisons are told by the tags, a number or a shared object.
  bool operator==(const KelvType& other) const {
    if (word_ == other.word_) return getTag() <= TypeList || this == &other;
    if (((word_ ^ other.word_) >> kTagShift) != 0) return false;
    // One tag, other words: other objects (one of them may have none), or other numbers.
    if ((word_ & other.word_ & kNoObject) == 0) return sameObjects(other);
    const std::uint32_t tag = getTag();
    if (tag == Primitive || tag == NestedExternalArray || tag == NestedExternalDictionary) return false;
    return tag <= TypeList || this == &other;
  }
  bool operator!=(const KelvType& other) const { return !(*this == other); }
  std::uint64_t hash() const;
  std::string toString() const;
  // As toString, but mixed arrays and dictionaries are named as such and a type list shows
  // every member.
  std::string toMessageString() const;

  // Payload access: each requires its tag.
  std::uint32_t getPrimitiveKind() const { return static_cast<std::uint32_t>(numberOf(word_)); }
  std::uint64_t getDepth() const { return numberOf(word_); }
  const type::Array& getArrayObj() const;
  const type::Callable& getCallableObj() const;
  const type::EnumObj& getEnumObj() const;
  const type::GenericParameter& getGenericParameterObj() const;
  const type::Optional& getOptionalObj() const;
  const TypeSet& getTypeSet() const;
  // The shared object, or null: two values with one object are equal.
  const void* getTypeObject() const { return objectOf(word_); }

  // Tag and primitive tests
  bool isNone() const { return getTag() == None; }
  bool isError() const { return getTag() == Error; }
  bool isStruct() const { return getTag() == Struct; }
  bool isPrimitiveId(std::uint32_t id) const { return word_ == wordOf(Primitive, id); }
  bool isExternal() const { return isPrimitiveId(ExternalKind); }
  bool isVoid() const { return isPrimitiveId(VoidKind); }
  bool isNull() const { return isPrimitiveId(NullKind); }
  bool isAuto() const { return isPrimitiveId(AutoKind); }
  bool isStar() const { return isPrimitiveId(StarKind); }
  bool isEnumKeywordType() const { return isPrimitiveId(EnumKeywordKind); }
  bool isFunctionKeywordType() const { return isPrimitiveId(FunctionKeywordKind); }
  bool isPrimitive() const { return word_ >= wordOf(Primitive, VoidKind) && word_ <= wordOf(Primitive, CharKind); }
  bool isPrimitiveOrExternal() const {
    return word_ >= wordOf(Primitive, ExternalKind) && word_ <= wordOf(Primitive, CharKind);
  }
  bool isRealType() const;
  bool isInterfaceType() const;
  bool isSelfGenericParameter() const;

  // Optional types
  bool isNullable() const;
  bool isExistent() const;
  bool isNullableExistent() const;
  std::uint32_t getOptionalKind() const;
  const KelvType& stripOptional() const;
  bool isStructLike() const;
  const type::StructObj& getStructObj() const;

  // External-like types
  bool returnsExternal() const;
  bool isExternalOrReturnsExternal() const { return isExternal() || returnsExternal(); }
  bool isExternalLike() const;
  bool isFullyExternalCallable() const;

  // Arrays
  bool isArray() const;
  std::uint64_t getArrayDimensions() const;
  VarianceKind getArrayVariance() const;
  const KelvType& getArrayElement() const;
  KelvType getElementType() const;

  // Callables
  const KelvType& getReturnType() const;
  std::uint64_t getParameterCount() const;
  std::shared_ptr<const TypeVector> getParameterTypes(std::uint64_t count) const;
  const std::vector<std::string>& getParameterNames() const;
  std::uint64_t getVariadicParameterIndex() const;
  bool hasVariadicParameter() const { return getVariadicParameterIndex() != kNoVariadic; }
  bool acceptsArgumentCount(std::uint64_t count) const;
  std::shared_ptr<const TypeVector> getCallableGenericParameters() const;
  bool hasCallableGenericParameters() const;

  // Generic arguments, symbols and generic parameters
  const std::shared_ptr<const GenericArgs>& getTypeArguments() const;
  bool hasTypeArguments() const;
  std::uint64_t getGenericParameterCount() const;
  bool isGenericWithoutArguments() const;
  std::shared_ptr<symbol_table::Symbol> getSymbol() const;
  bool isBaseStructOf(const KelvType& other) const;
  const KelvType& getEnumUnderlyingType() const;

  // Type lists
  KelvType resolveTypeList() const;
  bool typeListContains(const KelvType& type) const;
  bool typeListContainsExternalArray() const { return typeListContains(externalArrayType()); }
  bool typeListContainsExternalDictionary() const { return typeListContains(externalDictionaryType()); }
  bool typeListHasExternalLike() const;

 private:
  static KelvType fromTagAndObject(std::uint32_t tag, const type::Counted* object);
  // Equality of two values of one tag whose objects differ.
  bool sameObjects(const KelvType& other) const;
  constexpr KelvType(std::uint32_t tag, std::uint64_t number) : word_(wordOf(tag, number)) {}
#define KELV_PLAIN_TYPE_VALUE(function, tag, number) static const KelvType function##Value_;
  KELV_PLAIN_TYPES(KELV_PLAIN_TYPE_VALUE)
#undef KELV_PLAIN_TYPE_VALUE
  static void retain(std::uint64_t word) {
    if ((word & kNoObject) == 0) addressOf(word)->references_.fetch_add(1, std::memory_order_relaxed);
  }
  static void release(std::uint64_t word) {
    if ((word & kNoObject) != 0) return;
    const type::Counted* object = addressOf(word);
    if (object->references_.fetch_sub(1, std::memory_order_acq_rel) == 1) {
      destroy(static_cast<std::uint32_t>(word >> kTagShift), object);
    }
  }
  // Destroys the object as the class its tag names: every value sharing an object has its tag.
  static void destroy(std::uint32_t tag, const type::Counted* object);

  // One word, as every typed node keeps a type: the tag in the top byte over either the object's
  // address (user-space addresses take 48 bits) or, marked by kNoObject, a number (a primitive
  // id or a depth, 0 for the other tags). Every value without an object carries the mark, so
  // that equal values have equal words and one bit tells whether there is an object.
  static constexpr unsigned kTagShift = 56;
  static constexpr std::uint64_t kNoObject = std::uint64_t{1} << 55;
  static constexpr std::uint64_t kNumberMask = kNoObject - 1;
  static constexpr std::uint64_t wordOf(std::uint32_t tag, std::uint64_t number) {
    return std::uint64_t{tag} << kTagShift | kNoObject | (number & kNumberMask);
  }
  static std::uint64_t wordOf(std::uint32_t tag, const type::Counted* object) {
    return object == nullptr ? wordOf(tag, std::uint64_t{0})
                             : std::uint64_t{tag} << kTagShift | reinterpret_cast<std::uintptr_t>(object);
  }
  static const type::Counted* objectOf(std::uint64_t word) {
    return (word & kNoObject) != 0 ? nullptr : addressOf(word);
  }
  // The object of a value known to have one.
  static const type::Counted* addressOf(std::uint64_t word) {
    return reinterpret_cast<const type::Counted*>(static_cast<std::uintptr_t>(word & kNumberMask));
  }
  static constexpr std::uint64_t numberOf(std::uint64_t word) {
    return (word & kNoObject) != 0 ? word & kNumberMask : 0;
  }

  std::uint64_t word_;
};

static_assert(sizeof(KelvType) == 8, "a type is one tagged word");

#define KELV_PLAIN_TYPE_DEFINITION(function, tag, number) \
  inline const KelvType KelvType::function##Value_{KelvType::tag, number};
KELV_PLAIN_TYPES(KELV_PLAIN_TYPE_DEFINITION)
#undef KELV_PLAIN_TYPE_DEFINITION
#undef KELV_PLAIN_TYPES

// The argument bound to a generic parameter, with the variance written before it.
struct GenericArgType {
  KelvType type;
  VarianceKind variance = NoVariance;

  bool operator==(const GenericArgType& other) const { return variance == other.variance && type == other.type; }
  bool operator!=(const GenericArgType& other) const { return !(*this == other); }
  std::uint64_t hash() const;
  std::string toString() const;
};

// "descend ", "ascend " or nothing.
const char* variancePrefix(VarianceKind variance);
// 64-bit FNV-1a over the address bytes, least significant first: how symbols enter hashes.
std::uint64_t pointerHash(const void* pointer);

}  // namespace kelv::frontend

template <>
struct std::hash<kelv::frontend::KelvType> {
  std::size_t operator()(const kelv::frontend::KelvType& type) const { return static_cast<std::size_t>(type.hash()); }
};
