/*
 * Works out which argument each generic parameter stands for and rewrites types accordingly.
 * getSubstitutionMap answers for a type by pairing its arguments with the declared parameters and
 * then adding what its bases bind, which comes from getHierarchySubstitutionMap and, below that,
 * from getBaseSubstitutionMaps for each pair of structs. These three cache their answers and mark
 * the question in progress, so that a question leading back to itself ends with an empty answer
 * instead of endless recursion. substitute then applies a finished map to a type, rebuilding only
 * the parts that change.
 */
#include <algorithm>

#include "frontend/link/stdlib_symbols.h"
#include "frontend/type/creation/type_creator.h"
#include "frontend/type/type_objects.h"
#include "frontend/type/utils/generic_constraints.h"
#include "frontend/type/utils/type_utils_impl.h"
#include "parser/ast/global_annotations.h"
#include "parser/ast/queries.h"
#include "symbol_table/symbol.h"
#include "symbol_table/symbol_casts.h"

// Which argument each generic parameter stands for, and substitution.
namespace kelv::frontend {

namespace {

using symbol_table::Struct;

// Reverse bindings of a base-map walk: what stands for each generic parameter of the base at
// the current step (key) and that parameter (value). A vector keeps the walk's order.
using ReverseBindings = std::vector<std::pair<KelvType, KelvType>>;

// Entries whose value is a generic parameter bound in `map` already take that binding.
void mergeThrough(SubstitutionMap& map, const SubstitutionMap& source, bool keepUnbound) {
  // With U bound to int in the map, a source entry from T to U is stored as T to int. If U is
  // unbound, the entry is kept as it stands or dropped, depending on keepUnbound.
  for (const auto& [key, value] : source) {
    if (value.type.getTag() != KelvType::GenericParameter) {
      map.insert(key, value);
    } else if (const GenericArgType* bound = map.find(value.type)) {
      map.insert(key, *bound);
    } else if (keepUnbound) {
      map.insert(key, value);
    }
  }
}

// Turns the pairs around again, so that the base's parameter is the key: the pair of int and T
// becomes T bound to int. The pairs carry no variance, so the resulting map has none either.
SubstitutionMapPtr convertBindings(const ReverseBindings& bindings) {
  auto map = std::make_shared<SubstitutionMap>();
  for (const auto& [key, value] : bindings) map->insert(value, GenericArgType{key, NoVariance});
  return map;
}

// Keeps a key in an in-progress set for the length of a block and removes it even when the block
// is left by an exception. The key is held by reference and must outlive the marker. It must not
// be in the set already, or the inner marker would erase the outer one's entry; callers test for
// that first.
template <typename Set, typename Key>
class ScopedMarker {
 public:
  ScopedMarker(Set& set, const Key& key) : set_(set), key_(key) { set_.insert(key_); }
  ScopedMarker(const ScopedMarker&) = delete;
  ScopedMarker& operator=(const ScopedMarker&) = delete;
  ~ScopedMarker() { set_.erase(key_); }

 private:
  Set& set_;
  const Key& key_;
};

}  // namespace

// An optional type binds what its inner type does, so both share one cache entry. A null answer
// means that nothing is bound.
SubstitutionMapPtr TypeUtilsImpl::getSubstitutionMap(const KelvType& type) {
  const KelvType& key = type.stripOptional();
  // Types without an object (primitives and the like) bind nothing.
  if (key.getTypeObject() == nullptr) return nullptr;
  // Asked for the same type object again and again: its slot spares hashing the value.
  const type::UtilityMemo* memo = memoOf(key);
  // The slot belongs to the type object and may have been filled by another utility, so its
  // pointer is used only when the owner is this one. The owner decides, not the map, since a
  // remembered map may itself be null.
  if (memo != nullptr && memo->owner == id_) return *static_cast<const SubstitutionMapPtr*>(memo->value);
  auto cached = typeMapCache_.find(key);
  if (cached != typeMapCache_.end()) {
    remember(memo, cached->second);
    return cached->second;
  }
  // The same type is already being computed further up the call chain. This null is not cached, so
  // the outer call still stores the real answer.
  if (typesInProgress_.count(key) != 0) return nullptr;
  SubstitutionMapPtr map;
  {
    // The inner block ends the mark before the result is stored, so the type is never both cached
    // and in progress.
    ScopedMarker<std::unordered_set<KelvType>, KelvType> marker(typesInProgress_, key);
    map = computeSubstitutionMap(key);
  }
  auto [entry, inserted] = typeMapCache_.emplace(key, map);
  // The slot must point at the cache's own entry, not at the local pointer, which is gone after
  // the return.
  if (inserted) remember(memo, entry->second);
  return map;
}

// Names the slot of the two kinds of type object that are remembered this way. For the others it
// gives null, and getSubstitutionMap relies on the hashed cache alone.
const type::UtilityMemo* TypeUtilsImpl::memoOf(const KelvType& type) {
  switch (type.getTag()) {
    case KelvType::Struct:
      return &type.getStructObj().memo;
    case KelvType::Array:
      return &type.getArrayObj().memo;
    default:
      return nullptr;
  }
}

// The cache's entries are never erased and a node-based map keeps its values in place.
void TypeUtilsImpl::remember(const type::UtilityMemo* memo, const SubstitutionMapPtr& entry) const {
  // The slot has room for one utility, so writing here displaces an earlier owner, which then
  // finds its answer through its own cache again.
  if (memo == nullptr) return;
  memo->owner = id_;
  memo->value = &entry;
}

SubstitutionMapPtr TypeUtilsImpl::getHierarchySubstitutionMap(const Struct* start) {
  auto cached = hierarchyMapCache_.find(start);
  if (cached != hierarchyMapCache_.end()) return cached->second;
  // A struct met again while its own hierarchy is being computed adds nothing. The answer is an
  // empty map rather than null, as for a null start.
  if (structsInProgress_.count(start) != 0) return std::make_shared<const SubstitutionMap>();
  SubstitutionMapPtr map;
  {
    ScopedMarker<std::unordered_set<const Struct*>, const Struct*> marker(structsInProgress_, start);
    map = computeHierarchySubstitutionMap(start);
  }
  hierarchyMapCache_.emplace(start, map);
  return map;
}

// A node-based map keeps its values in place as it grows: the answer is handed out by reference.
const SubstitutionMaps& TypeUtilsImpl::getBaseSubstitutionMaps(const Struct* base, const Struct* derived) {
  // The answer for a pair in progress needs an object that outlives the call, because the result
  // is returned by reference.
  static const SubstitutionMaps none;
  const StructPair key{base, derived};
  auto cached = baseMapsCache_.find(key);
  if (cached != baseMapsCache_.end()) return cached->second;
  if (pairsInProgress_.count(key) != 0) return none;
  SubstitutionMaps maps;
  {
    ScopedMarker<std::unordered_set<StructPair, PointerPairHash>, StructPair> marker(pairsInProgress_, key);
    maps = computeBaseSubstitutionMaps(base, derived);
  }
  // The maps are computed before the entry is made, because computing them can ask for other pairs
  // and add entries of its own.
  return baseMapsCache_.emplace(key, std::move(maps)).first->second;
}

// Binds the single parameter of a library class, so that an array of int gives the array class's
// parameter bound to int. A missing class, or one with any other number of parameters, gives null.
SubstitutionMapPtr TypeUtilsImpl::libraryClassMap(const std::shared_ptr<symbol_table::Symbol>& libraryClass,
                                                  const KelvType& argument) {
  if (!libraryClass) return nullptr;
  const auto parameters = getGenericParameterTypes(*libraryClass);
  if (parameters.size() != 1) return nullptr;
  auto map = std::make_shared<SubstitutionMap>();
  map->insert(parameters[0], GenericArgType{argument, NoVariance});
  return map;
}

SubstitutionMapPtr TypeUtilsImpl::computeSubstitutionMap(const KelvType& type) {
  switch (type.getTag()) {
    case KelvType::Struct: {
      const auto& symbol = type.getStructObj().symbol;
      // Without written arguments there is nothing to pair, so the answer is the shared map of
      // what the bases bind.
      if (!type.hasTypeArguments()) return getHierarchySubstitutionMap(symbol.get());
      const parser::GenericParameterList* parameters = getGenericParameters(*symbol);
      if (parameters == nullptr) return nullptr;
      const GenericArgs& arguments = *type.getTypeArguments();
      auto map = std::make_shared<SubstitutionMap>();
      // Arguments and parameters are paired by position up to the shorter list, so surplus ones on
      // either side stay unbound. A parameter without a symbol is skipped together with its
      // argument, which keeps the later pairs aligned.
      const std::size_t count = std::min(arguments.size(), parameters->size());
      for (std::size_t i = 0; i < count; ++i) {
        const auto& parameter = (*parameters)[i];
        if (!parameter || !parameter->symbol) continue;
        map->insert(TypeCreator::typeOfSymbol(*parameter->symbol), arguments[i]);
      }
      // Must follow the loop above, because base entries are resolved through the arguments just
      // inserted. For a class with parameter U and a base whose T is bound to U, the argument int
      // gives U to int and then T to int. Base entries that lead to a parameter without an
      // argument are dropped.
      if (auto hierarchy = getHierarchySubstitutionMap(symbol.get())) mergeThrough(*map, *hierarchy, false);
      return map;
    }
    case KelvType::Callable: {
      const type::Callable& callable = type.getCallableObj();
      // A callable that is not generic, or is generic but not instantiated, binds nothing.
      if (!callable.genericArguments || !callable.genericParameters) return nullptr;
      auto map = std::make_shared<SubstitutionMap>();
      const std::size_t count = std::min(callable.genericArguments->size(), callable.genericParameters->size());
      for (std::size_t i = 0; i < count; ++i) {
        map->insert((*callable.genericParameters)[i], (*callable.genericArguments)[i]);
      }
      return map;
    }
    case KelvType::GenericParameter: {
      auto map = std::make_shared<SubstitutionMap>();
      // A value of a parameter's type has the members of its constraints, so what those
      // constraints bind is gathered into one map. Constraints that are themselves parameters are
      // passed over.
      for (const KelvType& constraint : getGenericParameterConstraints(type, *stdlib_)) {
        if (constraint.getTag() == KelvType::GenericParameter) continue;
        if (auto bindings = getSubstitutionMap(constraint)) {
          for (const auto& [key, value] : *bindings) map->insert(key, value);
        }
      }
      return map->empty() ? nullptr : map;
    }
    default:
      break;
  }
  if (libraryIncluded_) {
    // These types have no declared parameters of their own, so they bind the parameter of the
    // library class that wraps them. An enumeration stands for itself as the argument.
    if (type.isArray()) return libraryClassMap(stdlib_->getArrayClass(), type.getElementType());
    if (type.getTag() == KelvType::Enum) return libraryClassMap(stdlib_->getEnumerationClass(), type);
  }
  return nullptr;
}

SubstitutionMapPtr TypeUtilsImpl::computeHierarchySubstitutionMap(const Struct* start) {
  auto map = std::make_shared<SubstitutionMap>();
  if (start == nullptr) return map;
  // Each step adds what the struct it came from binds in the visited one, resolved through the
  // entries gathered so far. If one step gives U to int, a later one giving T to U is stored as T
  // to int. Unbound entries are kept here, since the arguments of a concrete type may bind them
  // afterwards. Where a pair has several maps, the first one is used.
  symbol_table::visitStructHierarchy(start, symbol_table::NoWalkOptions,
                                     [&](const Struct* visited, const Struct::VisitInfo& info) {
                                       const auto& maps = getBaseSubstitutionMaps(visited, info.from);
                                       if (!maps.empty() && maps.front()) mergeThrough(*map, *maps.front(), true);
                                       return common::OnVisitRes::Continue;
                                     });
  return map;
}

SubstitutionMaps TypeUtilsImpl::computeBaseSubstitutionMaps(const Struct* base, const Struct* derived) {
  if (base == nullptr || derived == nullptr) return {};
  // A struct seen from itself binds each parameter to itself. getThisType and
  // substituteOwnGenericParameters build on this identity map.
  if (base == derived) {
    auto identity = std::make_shared<SubstitutionMap>();
    for (const KelvType& parameter : getGenericParameterTypes(*base)) {
      identity->insert(parameter, GenericArgType{parameter, NoVariance});
    }
    return {identity};
  }
  // A base without parameters has nothing to bind, so its heritage need not be searched.
  if (!hasGenericParameters(*base)) return {};
  auto* heritage = getBaseTypeListAddr(*derived);
  if (heritage == nullptr) return {};

  // Rebinds through one heritage type; a type without arguments rebinds nothing.
  auto apply = [this](parser::Type& written, ReverseBindings& bindings) {
    const KelvType& type = global_annotation::getTypeOrError(written);
    if (type.isNone() || type.isError() || !type.hasTypeArguments()) return;
    auto map = getSubstitutionMap(type);
    if (!map) return;
    for (const auto& [key, value] : *map) {
      // All pairs with this key are moved, because one argument can stand for several parameters
      // of the base. They are set aside first, since appending during the scan would invalidate
      // the iterator, and where a parameter is bound to itself the scan would keep meeting the
      // pairs it had just added.
      ReverseBindings taken;
      for (auto it = bindings.begin(); it != bindings.end();) {
        if (it->first == key) {
          taken.push_back(*it);
          it = bindings.erase(it);
        } else {
          ++it;
        }
      }
      for (auto& entry : taken) bindings.emplace_back(value.type, std::move(entry.second));
    }
  };

  // Every heritage entry of `derived` that is `base` or lies above it adds what that entry
  // binds, composed with the maps of the entry's own struct: a class implements every
  // instantiation any of its bases does. Duplicates (diamonds) are dropped, keeping the first.
  // The later heritage entry's maps come first, as they always have for callers taking the first.
  SubstitutionMaps result;
  auto add = [&result](const ReverseBindings& bindings) {
    auto map = convertBindings(bindings);
    for (const auto& known : result) {
      // The sizes are compared first because this form of std::equal reads as many elements from
      // the second range as the first one has.
      if (known->size() == map->size() && std::equal(known->begin(), known->end(), map->begin())) return;
    }
    result.push_back(std::move(map));
  };
  for (auto it = heritage->rbegin(); it != heritage->rend(); ++it) {
    const auto& reference = *it;
    if (!reference) continue;
    const auto symbol = global_annotation::getSymbol(*reference);
    const auto* through = symbol_table::asStruct(symbol.get());
    if (through == nullptr) continue;
    std::vector<ReverseBindings> starts;
    // A direct base starts from its own parameters. A higher one starts from the maps already
    // known between it and this entry's struct, turned into pairs. An entry that does not lead to
    // the base yields no starts and adds nothing.
    if (through == base) {
      ReverseBindings identity;
      for (const KelvType& parameter : getGenericParameterTypes(*base)) identity.emplace_back(parameter, parameter);
      starts.push_back(std::move(identity));
    } else {
      for (const auto& above : getBaseSubstitutionMaps(base, through)) {
        if (!above) continue;
        ReverseBindings bindings;
        for (const auto& [key, value] : *above) bindings.emplace_back(value.type, key);
        starts.push_back(std::move(bindings));
      }
    }
    // Only a type written with arguments can rebind anything; otherwise the starting pairs are
    // added as they are. For a derived class whose base entry is Mid of int, where Mid passes its
    // U on as the base's T, the start is U and T, and the result is T bound to int.
    const bool instantiated = reference->kind == parser::NodeKind::GenericInstantiationType;
    for (auto& bindings : starts) {
      if (instantiated) apply(*reference, bindings);
      add(bindings);
    }
  }
  return result;
}

// The type a struct has inside its own body: a generic one gets its own parameters as arguments,
// and one without parameters stays plain. The symbol must be a struct, as the cast does not test
// it.
KelvType TypeUtilsImpl::getThisType(const std::shared_ptr<symbol_table::Symbol>& structSymbol) {
  const KelvType plain = TypeCreator::typeOfStruct(structSymbol);
  const auto* structure = static_cast<const Struct*>(structSymbol.get());
  return substituteWithFirstMap(*this, plain, getBaseSubstitutionMaps(structure, structure));
}

// Since the map binds each parameter of the owner to itself, the visible effect is on generic
// class types written without arguments, which receive their parameters as arguments.
KelvType TypeUtilsImpl::substituteOwnGenericParameters(const KelvType& type, const Struct* owner) {
  return substituteWithFirstMap(*this, type, getBaseSubstitutionMaps(owner, owner));
}

// Instantiates the callable with the function's own parameters as arguments. If the function has
// no symbol or is not generic, the argument list is empty.
KelvType TypeUtilsImpl::instantiateWithOwnGenericParameters(const KelvType& callable,
                                                            parser::FunctionDeclaration& function) {
  auto arguments = std::make_shared<GenericArgs>();
  if (function.symbol) {
    if (const parser::GenericParameterList* parameters = getGenericParameters(*function.symbol)) {
      for (const auto& parameter : *parameters) {
        if (parameter) arguments->push_back({TypeCreator::typeOfSelfGenericParameter(parameter->symbol), NoVariance});
      }
    }
  }
  return TypeCreator::instantiateCallable(callable, std::move(arguments), *this);
}

KelvType TypeUtilsImpl::instantiateWithExplicitArguments(const KelvType& callable, parser::FunctionDeclaration&,
                                                         parser::GenericInstantiation& instantiation) {
  auto arguments = std::make_shared<GenericArgs>();
  for (const auto& argument : instantiation.genericArguments) {
    // A missing argument becomes the error type instead of being skipped, so that the following
    // ones keep their positions.
    arguments->push_back({argument ? global_annotation::getTypeOrError(*argument) : KelvType::errorType(), NoVariance});
  }
  return TypeCreator::instantiateCallable(callable, std::move(arguments), *this);
}

KelvType TypeUtilsImpl::substituteGenericArguments(const KelvType& type, const SubstitutionMapPtr& map) {
  if (!map) return type;
  return substitute(type, *map).second;
}

// The flag says whether something was replaced, and callers use it to avoid building a new type
// around unchanged parts. It can be true although the type looks the same, as when a parameter is
// bound to itself.
std::pair<bool, KelvType> TypeUtilsImpl::substitute(const KelvType& type, const SubstitutionMap& map) {
  // Made only where it is the answer: most calls change nothing, the others make a new type.
  const auto unchanged = [&type] { return std::pair<bool, KelvType>{false, type}; };
  if (!type.isRealType() || type.isPrimitiveOrExternal()) return unchanged();
  switch (type.getTag()) {
    case KelvType::Struct: {
      // A generic class without arguments is filled in from the map, so a list of T with T bound
      // to int becomes a list of int. Parameters that the map does not bind stand for themselves,
      // and the result counts as changed either way.
      if (type.isGenericWithoutArguments()) {
        auto arguments = std::make_shared<GenericArgs>();
        for (const KelvType& parameter : getGenericParameterTypes(*type.getSymbol())) {
          const GenericArgType* bound = map.find(parameter);
          arguments->push_back(bound ? *bound : GenericArgType{parameter, NoVariance});
        }
        return {true, TypeCreator::instantiateStructWithArgs(type, std::move(arguments))};
      }
      if (!type.hasTypeArguments()) return unchanged();
      std::shared_ptr<GenericArgs> arguments = substituteArguments(*type.getTypeArguments(), map);
      if (!arguments) return unchanged();
      return {true, TypeCreator::makeStructType(type.getSymbol(), std::move(arguments))};
    }
    case KelvType::Callable: {
      // Most member types mention no parameter the map binds: nothing is copied until a
      // component changes.
      const type::Callable& callable = type.getCallableObj();
      auto [changed, returnType] = substitute(callable.returnType, map);
      const TypeVector& sourceParameters = *callable.parameterTypes;
      std::shared_ptr<TypeVector> parameters;
      for (std::size_t i = 0; i < sourceParameters.size(); ++i) {
        auto [parameterChanged, replaced] = substitute(sourceParameters[i], map);
        if (!parameterChanged) continue;
        // The shared parameter list is copied at the first change, so the original callable keeps
        // its own.
        if (!parameters) parameters = std::make_shared<TypeVector>(sourceParameters);
        (*parameters)[i] = std::move(replaced);
      }
      std::shared_ptr<const GenericArgs> arguments = callable.genericArguments;
      if (callable.genericArguments) {
        if (auto replaced = substituteArguments(*callable.genericArguments, map)) arguments = std::move(replaced);
      }
      // Comparing the pointers is enough for the arguments, because substituteArguments returns
      // null when nothing changed and the old list is then still in place.
      if (!changed && !parameters && arguments == callable.genericArguments) return unchanged();
      std::shared_ptr<const TypeVector> parameterTypes =
          parameters ? std::shared_ptr<const TypeVector>(std::move(parameters)) : callable.parameterTypes;
      return {true, TypeCreator::buildInstantiatedCallable(returnType, std::move(parameterTypes),
                                                           callable.parameterNames, callable.variadicIndex,
                                                           callable.genericParameters, std::move(arguments))};
    }
    case KelvType::Optional: {
      auto [changed, inner] = substitute(type.getOptionalObj().inner, map);
      if (!changed) return unchanged();
      return {true, TypeCreator::makeOptional(std::move(inner), type.getOptionalKind())};
    }
    case KelvType::GenericParameter: {
      // Only the bound type is used here; a type on its own has no place for the variance stored
      // with it.
      const GenericArgType* bound = map.find(type);
      return bound ? std::pair<bool, KelvType>{true, bound->type} : unchanged();
    }
    case KelvType::Array: {
      auto [changed, element] = substitute(type.getArrayElement(), map);
      if (!changed) return unchanged();
      // An array whose element turns out to be external becomes the external type itself, not an
      // array of it.
      if (element.isExternal()) return {true, element};
      return {true, TypeCreator::makeArray(element, type.getArrayDimensions(), type.getArrayVariance())};
    }
    default:
      return unchanged();
  }
}

// Returns null when no argument changes, which lets callers keep sharing the source list.
// Otherwise the list is copied once and the types in it are replaced, while each argument keeps
// the variance it was written with.
std::shared_ptr<GenericArgs> TypeUtilsImpl::substituteArguments(const GenericArgs& source, const SubstitutionMap& map) {
  std::shared_ptr<GenericArgs> arguments;
  for (std::size_t i = 0; i < source.size(); ++i) {
    auto [changed, replaced] = substitute(source[i].type, map);
    if (!changed) continue;
    if (!arguments) arguments = std::make_shared<GenericArgs>(source);
    (*arguments)[i].type = std::move(replaced);
  }
  return arguments;
}

// Takes the first of several instantiations, the one from the latest heritage entry that reaches
// the base. Without maps the type is returned as it is.
KelvType substituteWithFirstMap(ITypeUtils& utils, const KelvType& type, const SubstitutionMaps& maps) {
  if (maps.empty()) return type;
  return utils.substituteGenericArguments(type, maps.front());
}

}  // namespace kelv::frontend
