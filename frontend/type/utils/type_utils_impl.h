/*
 * Gives the generic type machinery its state: substitution maps are worked out per type, per
 * struct and per pair of structs, and kept for reuse. Three of the public getters have a private
 * compute method of the matching name, and for each of the three kinds of key there is one cache
 * and one in-progress set. Maps are handed around as shared pointers to const, so one stored map
 * can serve several callers and none of them can alter it through that pointer.
 */
#pragma once
#include <cstdint>
#include <memory>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "frontend/type/type_objects.h"
#include "frontend/type/type_utils.h"

namespace kelv::frontend {

using SubstitutionMapPtr = std::shared_ptr<const SubstitutionMap>;
using SubstitutionMaps = std::vector<SubstitutionMapPtr>;

// The one ITypeUtils. Its three caches hold every map computed; a key whose computation is
// under way (a cyclic hierarchy leads back to it) reads as no map, so the walks end and
// semantic analysis reports the cycle.
class TypeUtilsImpl final : public ITypeUtils {
 public:
  explicit TypeUtilsImpl(StdlibSymbols& stdlib);

  // The const queries cannot add to the caches, since no cache is mutable; the methods without
  // const may, so they need a non-const object.
  bool isStructTypeOutsideModules(const KelvType& type) const override;
  bool isStructOrUnconstrainedGenericParameter(const KelvType& type) const override;
  bool isExceptionConstrainedGenericParameter(const KelvType& type) const override;
  bool containsGenericParameter(const KelvType& type) const override;
  std::shared_ptr<const GenericArgs> getTypeArgumentsAsClass(const KelvType& type) const override;
  SubstitutionMapPtr getSubstitutionMap(const KelvType& type) override;
  SubstitutionMapPtr getHierarchySubstitutionMap(const symbol_table::Struct* start) override;
  const SubstitutionMaps& getBaseSubstitutionMaps(const symbol_table::Struct* base,
                                                  const symbol_table::Struct* derived) override;
  KelvType getThisType(const std::shared_ptr<symbol_table::Symbol>& structSymbol) override;
  KelvType getBaseClassType(parser::ClassDeclaration& declaration) override;
  KelvType substituteGenericArguments(const KelvType& type, const SubstitutionMapPtr& map) override;
  KelvType substituteOwnGenericParameters(const KelvType& type, const symbol_table::Struct* owner) override;
  KelvType instantiateWithOwnGenericParameters(const KelvType& callable,
                                               parser::FunctionDeclaration& function) override;
  KelvType instantiateWithExplicitArguments(const KelvType& callable, parser::FunctionDeclaration& function,
                                            parser::GenericInstantiation& instantiation) override;
  std::shared_ptr<const VarianceMap> computeVariance(const KelvType& type) const override;
  VarianceKind argumentVariance(const GenericArgType& argument) const override;
  GenericParameterSet collectGenericParameters(const KelvType& type) const override;
  bool isIndexableContainerType(const KelvType& type) const override;
  bool isIterableContainerType(const KelvType& type) const override;

 private:
  using StructPair = std::pair<const symbol_table::Struct*, const symbol_table::Struct*>;

  SubstitutionMapPtr computeSubstitutionMap(const KelvType& type);
  SubstitutionMapPtr computeHierarchySubstitutionMap(const symbol_table::Struct* start);
  SubstitutionMaps computeBaseSubstitutionMaps(const symbol_table::Struct* base, const symbol_table::Struct* derived);
  SubstitutionMapPtr libraryClassMap(const std::shared_ptr<symbol_table::Symbol>& libraryClass,
                                     const KelvType& argument);
  std::pair<bool, KelvType> substitute(const KelvType& type, const SubstitutionMap& map);
  // A copy of the arguments with each substituted, or null when none changes.
  std::shared_ptr<GenericArgs> substituteArguments(const GenericArgs& source, const SubstitutionMap& map);
  static const type::UtilityMemo* memoOf(const KelvType& type);
  // Const as well, so it cannot insert into the caches below.
  void remember(const type::UtilityMemo* memo, const SubstitutionMapPtr& entry) const;

  // This object's number in the types' memo slots.
  std::uint64_t id_;
  // A raw pointer: the symbols are not owned here and must outlive this object.
  StdlibSymbols* stdlib_;
  bool libraryIncluded_;
  // Keyed by the type's value, so two separate type objects that compare equal share one entry.
  std::unordered_map<KelvType, SubstitutionMapPtr> typeMapCache_;
  // Keyed by address, which does not keep the struct alive: the structs must outlive the entries,
  // or a new struct at a reused address would find the old map.
  std::unordered_map<const symbol_table::Struct*, SubstitutionMapPtr> hierarchyMapCache_;
  // An unordered_map keeps its elements in place when it grows, so a reference to a stored list
  // survives later insertions, but not the erasing of its entry.
  std::unordered_map<StructPair, SubstitutionMaps, PointerPairHash> baseMapsCache_;
  std::unordered_set<KelvType> typesInProgress_;
  std::unordered_set<const symbol_table::Struct*> structsInProgress_;
  // Tracks pairs rather than single structs: while (A, B) is under way, (A, C) can still be
  // computed.
  std::unordered_set<StructPair, PointerPairHash> pairsInProgress_;
};

}  // namespace kelv::frontend
