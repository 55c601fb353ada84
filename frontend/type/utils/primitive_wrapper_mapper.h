#pragma once
#include <cstdint>
#include <unordered_map>
#include <vector>

#include "frontend/type/kelv_type.h"

namespace kelv::parser {
struct MemberExpression;
}
namespace kelv::symbol_table {
class Symbol;
}

namespace kelv::frontend {

class StdlibSymbols;

// Maps primitive types, arrays, callables and enumerations to the library classes that give
// their values members (int to System.Integer32, arrays to System.Array<T>, ...) and back.
// Both maps only grow: every computed wrapping is remembered.
class PrimitiveWrapperMapper {
 public:
  explicit PrimitiveWrapperMapper(StdlibSymbols& stdlib);

  // The none type when the type has no wrapper.
  KelvType wrapType(const KelvType& type);
  bool hasWrapper(const KelvType& type) const;
  // An optional type keeps its layer around the wrapped inner type.
  KelvType wrapKeepingOptional(const KelvType& type);
  // Only class types unwrap; the none type otherwise.
  KelvType unwrapType(const KelvType& type);
  bool needsUnwrap(const KelvType& type) const;
  KelvType unwrapIfWrapped(const KelvType& type);

  KelvType iterationElementType(const KelvType& type) const;
  KelvType elementOrFirstArgumentType(const KelvType& type) const;
  std::uint64_t dictionaryDepth(const KelvType& type) const;
  KelvType dictionaryValueType(const KelvType& type) const;
  bool isDictionaryLike(const KelvType& type) const;
  bool isArrayOfExternal(const KelvType& type) const;
  bool isDictionaryOfExternal(const KelvType& type) const;
  bool isExternalElementContainer(const KelvType& type) const;
  // A member access on a value whose type has a wrapper class: a call on that class.
  bool isMemberOfWrappedValue(parser::MemberExpression& member);

 private:
  bool libraryIncluded() const;

  StdlibSymbols* stdlib_;
  // The primitive ids with a wrapper class, a bit each: asked at most expressions, the test
  // spares hashing the type. Every other key of the wrapper map is an array, a callable or an
  // enumeration, which always have one.
  std::uint64_t wrappedPrimitives_ = 0;
  // The wrapper classes of those primitives: the only classes besides arrays, enumerations and
  // functions whose types unwrap, so that other class types skip the map.
  std::vector<const symbol_table::Symbol*> primitiveWrappers_;
  std::unordered_map<KelvType, KelvType> unwrapMap_;
  std::unordered_map<KelvType, KelvType> wrapMap_;
};

}  // namespace kelv::frontend
