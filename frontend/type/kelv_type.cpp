/*
 * Builds, compares, hashes and prints type values that fit in one word. The word pairs a tag with
 * either a number, such as a primitive kind or a nesting depth, or the address of a counted object
 * that the factories take over. The tag decides how the rest is read, so destruction, equality,
 * hashing and printing switch on it and must agree on which tags carry objects. Equality and
 * hashing must also look at the same parts of a type, or equal types could hash differently.
 */
#include "frontend/type/kelv_type.h"

#include <cstring>
#include <stdexcept>

#include "common/hashing.h"
#include "frontend/type/type_objects.h"

namespace kelv::frontend {

namespace {

// The cast is unchecked. Accessors built on it, such as getArrayObj, require that the caller has
// tested the tag; with another tag they would read an unrelated object or a plain number as an
// address.
template <typename T>
const T& objectAs(const type::Counted* object) {
  return *static_cast<const T*>(object);
}

// Only the return type is set; everything else keeps the defaults of type::Callable.
KelvType makeFunctionType(const KelvType& returnType) {
  auto callable = std::make_unique<type::Callable>();
  callable->returnType = returnType;
  return KelvType::fromCallable(std::move(callable));
}

}  // namespace

// The words end in a space so that they can be put directly in front of a type name. No variance
// gives an empty string.
const char* variancePrefix(VarianceKind variance) {
  switch (variance) {
    case DescendVariance:
      return "descend ";
    case AscendVariance:
      return "ascend ";
    default:
      return "";
  }
}

// Hashed at every type comparison by symbol: one multiply and two shifts spread the address's
// middle bits (those that tell objects apart) over the whole word, where a byte-wise hash takes
// eight rounds.
std::uint64_t pointerHash(const void* pointer) {
  // Each step is reversible, the multiplier being odd, so two different addresses never get the
  // same hash. A null pointer stays 0 through all steps.
  std::uint64_t x = static_cast<std::uint64_t>(reinterpret_cast<std::uintptr_t>(pointer));
  x ^= x >> 33;
  x *= 0xff51afd7ed558ccdULL;
  x ^= x >> 33;
  return x;
}

// The variance is the seed, so the same argument type under two variances starts from different
// values.
std::uint64_t GenericArgType::hash() const {
  std::uint64_t seed = variance;
  common::hashCombine(seed, type.hash());
  return seed;
}

std::string GenericArgType::toString() const { return variancePrefix(variance) + type.toString(); }

// Here and in the factories like it, release passes ownership from the unique_ptr to the reference
// count, so the pointer must not be used afterwards.
KelvType KelvType::fromArray(std::unique_ptr<const type::Array> array) {
  return fromTagAndObject(Array, array.release());
}

KelvType KelvType::fromPrimitive(std::uint32_t id) { return KelvType(Primitive, std::uint64_t{id}); }

KelvType KelvType::fromCallable(std::unique_ptr<const type::Callable> callable) {
  return fromTagAndObject(Callable, callable.release());
}

KelvType KelvType::fromStruct(std::unique_ptr<const type::StructObj> structure) {
  return fromTagAndObject(Struct, structure.release());
}

KelvType KelvType::fromTagAndObject(std::uint32_t tag, const type::Counted* object) {
  // The address goes below the tag: it must leave the top byte and the mark free.
  if (reinterpret_cast<std::uintptr_t>(object) > kNumberMask) throw std::length_error("type object out of range");
  KelvType type;
  type.word_ = wordOf(tag, object);
  // This is the reference the returned value owns. Without it the count would be one short and the
  // object could be deleted while still in use.
  retain(type.word_);
  return type;
}

KelvType KelvType::fromEnum(std::unique_ptr<const type::EnumObj> enumeration) {
  return fromTagAndObject(Enum, enumeration.release());
}

KelvType KelvType::fromGenericParameter(std::unique_ptr<const type::GenericParameter> parameter) {
  return fromTagAndObject(GenericParameter, parameter.release());
}

KelvType KelvType::fromOptional(std::unique_ptr<const type::Optional> optional) {
  return fromTagAndObject(Optional, optional.release());
}

// The tag selects the concrete class for the delete, so tag and object must match. A new tag that
// carries an object needs its own case, since the default branch deletes nothing.
void KelvType::destroy(std::uint32_t tag, const type::Counted* object) {
  switch (tag) {
    case Array:
      delete static_cast<const type::Array*>(object);
      break;
    case Callable:
      delete static_cast<const type::Callable*>(object);
      break;
    case Struct:
      delete static_cast<const type::StructObj*>(object);
      break;
    case Enum:
      delete static_cast<const type::EnumObj*>(object);
      break;
    case GenericParameter:
      delete static_cast<const type::GenericParameter*>(object);
      break;
    case Optional:
      delete static_cast<const type::Optional*>(object);
      break;
    case TypeList:
      delete static_cast<const type::TypeList*>(object);
      break;
    default:
      break;  // no other tag carries an object
  }
}

KelvType KelvType::fromTag(std::uint32_t tag) { return KelvType(tag, std::uint64_t{0}); }

// The depth takes the place of an address in the word, so no object is allocated.
KelvType KelvType::nestedExternalArray(std::uint64_t depth) { return KelvType(NestedExternalArray, depth); }

KelvType KelvType::nestedExternalDictionary(std::uint64_t depth) { return KelvType(NestedExternalDictionary, depth); }

KelvType KelvType::fromTypeSet(TypeSet&& set) {
  // No builder passes an empty set; a list without members would have no first member.
  if (set.empty()) return noneType();
  // A set holding just int gives int itself, so a TypeList built here has at least two members.
  if (set.size() == 1) {
    KelvType only = set.popFront();
    set.clear();
    return only;
  }
  return fromTagAndObject(TypeList, new type::TypeList(std::move(set)));
}

const type::Array& KelvType::getArrayObj() const { return objectAs<type::Array>(addressOf(word_)); }
const type::Callable& KelvType::getCallableObj() const { return objectAs<type::Callable>(addressOf(word_)); }
const type::EnumObj& KelvType::getEnumObj() const { return objectAs<type::EnumObj>(addressOf(word_)); }
const type::GenericParameter& KelvType::getGenericParameterObj() const {
  return objectAs<type::GenericParameter>(addressOf(word_));
}
const type::Optional& KelvType::getOptionalObj() const { return objectAs<type::Optional>(addressOf(word_)); }
const KelvType::TypeSet& KelvType::getTypeSet() const { return objectAs<type::TypeList>(addressOf(word_)).members; }

bool KelvType::sameObjects(const KelvType& other) const {
  const std::uint32_t tag = getTag();
  // Equal tags are what make the casts below valid for both sides. A tag above TypeList gives
  // false here even when both sides have it.
  if (tag != other.getTag() || tag > TypeList) return false;
  const void* mine = getTypeObject();
  const void* theirs = other.getTypeObject();
  switch (tag) {
    // These tags keep a number in the word, and getDepth reads it for a primitive kind as well.
    case Primitive:
    case NestedExternalArray:
    case NestedExternalDictionary:
      return getDepth() == other.getDepth();
    case Enum:
      // The symbol alone identifies an enum. Separate objects for the same enum are equal, and
      // their underlying types are not compared.
      return getEnumObj().symbol == other.getEnumObj().symbol;
    case Array:
      // A shared object settles the question by its address; only distinct objects are compared by
      // content. The same shortcut serves the cases below.
      return mine == theirs || getArrayObj() == other.getArrayObj();
    case Callable:
      return mine == theirs || getCallableObj() == other.getCallableObj();
    case Struct:
      return mine == theirs || getStructObj() == other.getStructObj();
    case GenericParameter:
      return mine == theirs || getGenericParameterObj() == other.getGenericParameterObj();
    case Optional:
      return mine == theirs || getOptionalObj() == other.getOptionalObj();
    case TypeList: {
      if (mine == theirs) return true;
      const TypeSet& members = getTypeSet();
      const TypeSet& others = other.getTypeSet();
      // Equal sizes keep the second iterator in range. Members are then compared pairwise in
      // order, so a list of int and string differs from one of string and int.
      if (members.size() != others.size()) return false;
      auto it = others.begin();
      for (const KelvType& member : members) {
        if (member != *it++) return false;
      }
      return true;
    }
    default:
      return true;
  }
}

std::uint64_t KelvType::hash() const {
  std::uint64_t seed = common::kHashSeed;
  const std::uint32_t tag = getTag();
  // The tag goes in first, so an external array and an external dictionary of depth 2 do not feed
  // the same input. Parts hashed from addresses differ between runs, so the result is good only
  // within one process.
  common::hashCombine(seed, std::uint64_t{tag});
  switch (tag) {
    case Primitive:
    case NestedExternalArray:
    case NestedExternalDictionary:
      common::hashCombine(seed, getDepth());
      break;
    case Enum:
      common::hashCombine(seed, pointerHash(getEnumObj().symbol.get()));
      break;
    case Array:
      common::hashCombine(seed, getArrayObj().hash());
      break;
    case Callable:
      common::hashCombine(seed, getCallableObj().hash());
      break;
    case Struct:
      common::hashCombine(seed, getStructObj().hash());
      break;
    case GenericParameter:
      common::hashCombine(seed, getGenericParameterObj().hash());
      break;
    case Optional:
      common::hashCombine(seed, getOptionalObj().hash());
      break;
    case TypeList:
      // Members are mixed in list order, which matches the ordered comparison in sameObjects.
      common::hashCombine(seed, getTypeSet().size());
      for (const KelvType& member : getTypeSet()) common::hashCombine(seed, member.hash());
      break;
    default:
      break;
  }
  return seed;
}

std::string KelvType::toString() const {
  switch (getTag()) {
    case None:
      return "<NONE>";
    case Array:
      return getArrayObj().toString();
    case Primitive:
      return primitiveName(getPrimitiveKind());
    case Callable:
      return getCallableObj().toString();
    case Struct:
      return getStructObj().toString();
    case Enum:
      return getEnumObj().toString();
    case GenericParameter:
      return getGenericParameterObj().toString();
    case Optional:
      return getOptionalObj().toString();
    case Error:
      return type_names::kErrorText;
    case ModuleType:
      return type_names::kModuleKeyword;
    case Overload:
      return type_names::kOverloadText;
    case LabelType:
      return type_names::kLabelText;
    case MixedArray:
      return "external[]";
    case NestedExternalArray: {
      std::string text;
      for (std::uint64_t i = 0; i < getDepth(); ++i) text += "[]";
      return text;
    }
    case NestedExternalDictionary: {
      std::string text = "{";
      // The first brace is already there, so the loop adds depth minus one levels and the append
      // closes them all: depth 1 gives {} and depth 3 gives {_: {_: {}}}.
      for (std::uint64_t i = 1; i < getDepth(); ++i) text += "_: {";
      text.append(getDepth(), '}');
      return text;
    }
    case MixedDictionary:
      return "System.Dictionary<external>";
    case TypeList:
      // The first member stands for the whole list; toMessageString prints them all. front needs a
      // member, which holds because fromTypeSet never builds an empty list.
      return getTypeSet().front().toString();
    default:
      return std::string();
  }
}

std::string KelvType::toMessageString() const {
  switch (getTag()) {
    case MixedArray:
      return type_names::kMixedArrayText;
    case MixedDictionary:
      return "<MIXED_DICT>";
    case TypeList: {
      std::string text;
      for (const KelvType& member : getTypeSet()) {
        // The comma goes in only once there is text before it, so members A and B give A,B without
        // a space.
        if (!text.empty()) text += ',';
        text += member.toMessageString();
      }
      return text;
    }
    default:
      return toString();
  }
}

// Each value is built on the first call and then lives to the end of the program, so the returned
// reference stays valid. The variadic macro parameter allows commas in the initializer.
#define KELV_PREDEFINED(function, ...)         \
  const KelvType& KelvType::function() {       \
    static const KelvType value = __VA_ARGS__; \
    return value;                              \
  }

// stringType() runs inside the function on its first call, so this does not depend on the order in
// which globals are initialized.
KELV_PREDEFINED(stringFunctionType, makeFunctionType(stringType()))
KELV_PREDEFINED(voidFunctionType, makeFunctionType(voidType()))

#undef KELV_PREDEFINED

}  // namespace kelv::frontend
