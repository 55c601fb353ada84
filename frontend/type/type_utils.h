#pragma once
#include <cstdint>
#include <memory>
#include <unordered_map>
#include <utility>
#include <vector>

#include "common/hashing.h"
#include "common/insertion_ordered_set.h"
#include "frontend/type/kelv_type.h"

namespace kelv::parser {
struct ClassDeclaration;
struct FunctionDeclaration;
struct GenericInstantiation;
}  // namespace kelv::parser
namespace kelv::symbol_table {
class Struct;
class Symbol;
}  // namespace kelv::symbol_table

namespace kelv::frontend {

class StdlibSymbols;
class PrimitiveWrapperMapper;

// Generic parameter type (tag 6) to the argument bound to it. Iterates in insertion order:
// merges keep the first binding of a key, and which one is first must not depend on hashes.
// Maps hold a class's few parameters: a scan finds a key, and an index is built only for big ones.
class SubstitutionMap {
 public:
  using Entry = std::pair<KelvType, GenericArgType>;
  using const_iterator = std::vector<Entry>::const_iterator;

  // False when the key is present: the first binding stays.
  bool insert(const KelvType& key, GenericArgType value) {
    if (contains(key)) return false;
    if (index_) {
      index_->emplace(key, entries_.size());
    } else if (entries_.size() + 1 > kScanLimit) {
      buildIndex(key);
    }
    entries_.emplace_back(key, std::move(value));
    return true;
  }
  const GenericArgType* find(const KelvType& key) const {
    const std::size_t at = indexOf(key);
    return at == kAbsent ? nullptr : &entries_[at].second;
  }
  bool contains(const KelvType& key) const { return indexOf(key) != kAbsent; }
  std::size_t size() const { return entries_.size(); }
  bool empty() const { return entries_.empty(); }
  void reserve(std::size_t count) { entries_.reserve(count); }
  const_iterator begin() const { return entries_.begin(); }
  const_iterator end() const { return entries_.end(); }

 private:
  static constexpr std::size_t kScanLimit = 16;
  static constexpr std::size_t kAbsent = ~std::size_t{0};

  std::size_t indexOf(const KelvType& key) const {
    if (index_) {
      auto it = index_->find(key);
      return it == index_->end() ? kAbsent : it->second;
    }
    for (std::size_t i = 0; i < entries_.size(); ++i) {
      if (entries_[i].first == key) return i;
    }
    return kAbsent;
  }
  // Indexes the present entries and the one about to be appended.
  void buildIndex(const KelvType& next) {
    index_ = std::make_unique<std::unordered_map<KelvType, std::size_t>>();
    index_->reserve(entries_.size() + 1);
    for (std::size_t i = 0; i < entries_.size(); ++i) index_->emplace(entries_[i].first, i);
    index_->emplace(next, entries_.size());
  }

  std::vector<Entry> entries_;
  std::unique_ptr<std::unordered_map<KelvType, std::size_t>> index_;
};

using VarianceMap = std::unordered_map<KelvType, VarianceKind>;
// In the order the parameters occur in the type.
using GenericParameterSet = common::InsertionOrderedSet<KelvType>;

struct PointerPairHash {
  template <typename A, typename B>
  std::size_t operator()(const std::pair<A*, B*>& pair) const {
    std::uint64_t seed = common::kHashSeed;
    common::hashCombine(seed, pointerHash(pair.first));
    common::hashCombine(seed, pointerHash(pair.second));
    return static_cast<std::size_t>(seed);
  }
};

// Generic questions about types: which generic parameters a type mentions, how the
// parameters of a class and its bases are bound in a type, and substitution. One object per
// compilation; it caches the substitution maps it computes.
class ITypeUtils {
 public:
  virtual ~ITypeUtils() = default;

  virtual bool isStructTypeOutsideModules(const KelvType& type) const = 0;
  virtual bool isStructOrUnconstrainedGenericParameter(const KelvType& type) const = 0;
  virtual bool isExceptionConstrainedGenericParameter(const KelvType& type) const = 0;
  virtual bool containsGenericParameter(const KelvType& type) const = 0;
  // Never null.
  virtual std::shared_ptr<const GenericArgs> getTypeArgumentsAsClass(const KelvType& type) const = 0;
  // Null when the type binds nothing.
  virtual std::shared_ptr<const SubstitutionMap> getSubstitutionMap(const KelvType& type) = 0;
  virtual std::shared_ptr<const SubstitutionMap> getHierarchySubstitutionMap(const symbol_table::Struct* start) = 0;
  // The kept maps of the pair, valid as long as this object (copy them to change them).
  virtual const std::vector<std::shared_ptr<const SubstitutionMap>>& getBaseSubstitutionMaps(
      const symbol_table::Struct* base, const symbol_table::Struct* derived) = 0;
  virtual KelvType getThisType(const std::shared_ptr<symbol_table::Symbol>& structSymbol) = 0;
  virtual KelvType getBaseClassType(parser::ClassDeclaration& declaration) = 0;
  virtual KelvType substituteGenericArguments(const KelvType& type,
                                              const std::shared_ptr<const SubstitutionMap>& map) = 0;
  virtual KelvType substituteOwnGenericParameters(const KelvType& type, const symbol_table::Struct* owner) = 0;
  virtual KelvType instantiateWithOwnGenericParameters(const KelvType& callable,
                                                       parser::FunctionDeclaration& function) = 0;
  virtual KelvType instantiateWithExplicitArguments(const KelvType& callable, parser::FunctionDeclaration& function,
                                                    parser::GenericInstantiation& instantiation) = 0;
  // Null unless a class type with arguments whose count matches its parameters.
  virtual std::shared_ptr<const VarianceMap> computeVariance(const KelvType& type) const = 0;
  // The variance one argument gives its parameter in computeVariance, without building the map.
  virtual VarianceKind argumentVariance(const GenericArgType& argument) const = 0;
  virtual GenericParameterSet collectGenericParameters(const KelvType& type) const = 0;
  virtual bool isIndexableContainerType(const KelvType& type) const = 0;
  virtual bool isIterableContainerType(const KelvType& type) const = 0;

  // Defined with the implementation (frontend/type/utils), which needs the library symbols.
  static std::unique_ptr<ITypeUtils> create(StdlibSymbols& stdlib, const PrimitiveWrapperMapper& wrappers);
};

// Substitutes with the first map; a copy of the type when there is none.
KelvType substituteWithFirstMap(ITypeUtils& utils, const KelvType& type,
                                const std::vector<std::shared_ptr<const SubstitutionMap>>& maps);

}  // namespace kelv::frontend
