#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "frontend/type/kelv_type.h"

namespace kelv::symbol_table {
class Struct;
class Symbol;
}  // namespace kelv::symbol_table

// The shared objects of composite types. Immutable once a KelvType refers to them, except
// for the hash that arrays and callables cache on first use.
namespace kelv::frontend::type {

// A slot in which one type-utility object keeps what it computed for this type: `owner` is that
// object's number (numbers are never reused, so a slot of a gone owner is never read).
struct UtilityMemo {
  mutable std::uint64_t owner = 0;
  mutable const void* value = nullptr;
};

class Array : public Counted {
 public:
  // An array element is flattened into more dimensions; its own variance is dropped. A type
  // list is taken as it is: arrayTypeOf is the way to build arrays of lists.
  Array(KelvType element, std::uint64_t dimensions, VarianceKind variance);

  // One dimension less: the element itself for a one-dimensional array.
  KelvType elementType() const;
  bool operator==(const Array& other) const;
  std::uint64_t hash() const;
  std::string toString() const;

  KelvType element;
  std::uint64_t dimensions;
  VarianceKind variance;
  UtilityMemo memo;

 private:
  mutable std::uint64_t cachedHash_ = 0;
  mutable bool hasCachedHash_ = false;
};

// The one empty parameter list.
const std::shared_ptr<const TypeVector>& noParameterTypes();

class Callable : public Counted {
 public:
  Callable() = default;
  // Copies every field but the cached hash.
  Callable(const Callable& other);
  Callable& operator=(const Callable&) = delete;

  // (minimum, maximum) number of call arguments; the maximum is ~0 with a variadic parameter.
  std::pair<std::uint64_t, std::uint64_t> argumentCountRange() const;
  // Parameter types for a call with `count` arguments: the variadic element repeated.
  std::shared_ptr<const TypeVector> expandParameterTypes(std::uint64_t count) const;
  std::uint64_t genericParameterCount() const { return genericParameters ? genericParameters->size() : 0; }
  bool isGenericWithoutArguments() const { return genericParameters != nullptr && genericArguments == nullptr; }
  bool operator==(const Callable& other) const;
  std::uint64_t hash() const;
  std::string toString() const;

  KelvType returnType;
  // Shared by every callable built without parameters (builders replace it at once).
  std::shared_ptr<const TypeVector> parameterTypes = noParameterTypes();
  std::vector<std::string> parameterNames;
  std::uint64_t variadicIndex = KelvType::kNoVariadic;
  std::shared_ptr<const TypeVector> genericParameters;
  std::shared_ptr<const GenericArgs> genericArguments;

 private:
  mutable std::uint64_t cachedHash_ = 0;
  mutable bool hasCachedHash_ = false;
};

// What a class or interface declaration says about its generic parameters. The type model
// sits below the tree, so the creator reads it from the declaration and hands it in.
struct GenericDeclaration {
  bool declared = false;  // a generic parameter list was written (it may be empty)
  std::uint64_t count = 0;
};

class StructObj : public Counted {
 public:
  StructObj(std::shared_ptr<symbol_table::Struct> symbol, std::shared_ptr<const GenericArgs> genericArguments,
            GenericDeclaration declaration);

  std::uint64_t genericParameterCount() const { return declaration_.count; }
  bool isGenericWithoutArguments() const { return genericArguments == nullptr && declaration_.declared; }
  const GenericDeclaration& genericDeclaration() const { return declaration_; }
  // The other struct's hierarchy reaches this one.
  bool isBaseOf(const StructObj& other) const;
  bool operator==(const StructObj& other) const;
  std::uint64_t hash() const;
  std::string toString() const;

  std::shared_ptr<symbol_table::Struct> symbol;
  std::shared_ptr<const GenericArgs> genericArguments;
  UtilityMemo memo;

 private:
  GenericDeclaration declaration_;
};

class EnumObj : public Counted {
 public:
  EnumObj(std::shared_ptr<symbol_table::Symbol> symbol, KelvType underlyingType)
      : symbol(std::move(symbol)), underlyingType(std::make_shared<const KelvType>(std::move(underlyingType))) {}

  std::string toString() const;

  std::shared_ptr<symbol_table::Symbol> symbol;
  std::shared_ptr<const KelvType> underlyingType;
};

class GenericParameter : public Counted {
 public:
  GenericParameter(std::shared_ptr<symbol_table::Symbol> symbol, bool isSelf)
      : symbol(std::move(symbol)), isSelf(isSelf) {}

  bool operator==(const GenericParameter& other) const { return symbol == other.symbol && isSelf == other.isSelf; }
  std::uint64_t hash() const;
  std::string toString() const;

  std::shared_ptr<symbol_table::Symbol> symbol;
  bool isSelf;
};

class Optional : public Counted {
 public:
  enum Kind : std::uint32_t { Nullable = 0, Existent = 1, NullableExistent = 2 };

  Optional(KelvType inner, std::uint32_t kind) : inner(std::move(inner)), kind(kind) {}

  static std::uint32_t mergeKinds(std::uint32_t a, std::uint32_t b) { return a == b ? a : NullableExistent; }
  bool operator==(const Optional& other) const { return kind == other.kind && inner == other.inner; }
  std::uint64_t hash() const;
  std::string toString() const;

  KelvType inner;
  std::uint32_t kind;
};

// The members of a type list, in the order they were added.
class TypeList : public Counted {
 public:
  explicit TypeList(KelvType::TypeSet&& members) : members(std::move(members)) {}

  KelvType::TypeSet members;
};

// The array of an element, a type list giving the list of the arrays of its members: every
// member keeps its own dimensions.
KelvType arrayTypeOf(KelvType element, std::uint64_t dimensions, VarianceKind variance);

}  // namespace kelv::frontend::type
