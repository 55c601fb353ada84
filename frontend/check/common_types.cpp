/*
 * Finds a type that two or more given types can share. Each type is expanded into an ordered list
 * of candidates: itself, then bases, wider types or wrapper forms, and last its nullable and
 * existent forms. commonType then intersects two such expansions, and commonConversionOfList
 * repeats this along a whole list of types. Candidate lists are cached separately for literal
 * elements and for other uses, and results for pairs of cached lists are remembered as well. When
 * nothing is shared, the external type is the fallback, unless the options forbid it.
 */
#include "frontend/check/conversion_rules.h"
#include "frontend/check/primitive_conversions.h"
#include "frontend/link/stdlib_symbols.h"
#include "frontend/type/creation/type_creator.h"
#include "frontend/type/type_objects.h"
#include "frontend/type/type_utils.h"
#include "frontend/type/utils/primitive_wrapper_mapper.h"
#include "symbol_table/symbol.h"

namespace kelv::frontend {

namespace {

using TypeSet = KelvType::TypeSet;

// Guards both the nullable and the existent form: external, null, void and nested external
// containers get neither.
bool acceptsOptional(const KelvType& type) {
  return type.isRealType() && !type.isExternal() && !type.isNull() && !type.isVoid() &&
         type.getTag() != KelvType::NestedExternalArray && type.getTag() != KelvType::NestedExternalDictionary;
}

// Walks the set as it grows: std::list iterators stay valid on append.
template <typename Step>
void appendDuringWalk(TypeSet& set, Step step) {
  // Because end() is read again on each turn, appended members are walked too. The step must
  // therefore answer none for the forms it has produced itself, or the walk would not end.
  for (auto it = set.begin(); it != set.end(); ++it) {
    KelvType added = step(*it);
    if (!added.isNone()) set.addUnique(added);
  }
}

// From {T} the first walk makes {T, nullable T}. The second starts from both and appends an
// existent form for each member that accepts one, so plain types stay ahead of the derived forms.
// Literal elements stop after the first walk.
void addOptionalForms(TypeSet& set, ConversionOptions options) {
  appendDuringWalk(set, [](const KelvType& member) {
    return !member.isNullable() && acceptsOptional(member) ? TypeCreator::makeNullable(member) : KelvType::noneType();
  });
  if (options.has(ConversionOption::LiteralElements)) return;
  appendDuringWalk(set, [](const KelvType& member) {
    return !member.isExistent() && acceptsOptional(member) ? TypeCreator::makeExistent(member) : KelvType::noneType();
  });
}

}  // namespace

// Uses one of three caches, chosen by the type's tag, and computes afresh for other types. The
// literal index keeps the two kinds of expansion apart, as they differ in their existent forms.
KelvType TypeConversionRules::candidateTypes(const KelvType& type, ConversionOptions options) {
  const std::size_t literal = options.has(ConversionOption::LiteralElements) ? 1 : 0;
  if (type.getTag() == KelvType::Primitive && type.getPrimitiveKind() < kCachedKinds) {
    KelvType& cached = primitiveCandidates_[literal][type.getPrimitiveKind()];
    // The none type marks a slot not yet filled.
    if (cached.isNone()) cached = computeCandidateTypes(type, options);
    return cached;
  }
  if (type.getTag() == KelvType::TypeList) {
    auto& lists = listCandidates_[literal];
    auto found = lists.find(type.getTypeObject());
    if (found != lists.end()) return found->second.second;
    KelvType computed = computeCandidateTypes(type, options);
    // The key is the address of the type object, so the entry stores the type beside the answer:
    // this keeps the object alive and its address from being reused by another list.
    lists.emplace(type.getTypeObject(), std::make_pair(type, computed));
    return computed;
  }
  if (type.getTag() == KelvType::Struct) {
    auto& structs = structCandidates_[literal];
    auto found = structs.find(type);
    if (found != structs.end()) return found->second;
    KelvType computed = computeCandidateTypes(type, options);
    structs.emplace(type, computed);
    return computed;
  }
  return computeCandidateTypes(type, options);
}

// The order in which members are added is significant, since commonType keeps it in its result.
KelvType TypeConversionRules::computeCandidateTypes(const KelvType& type, ConversionOptions options) {
  TypeSet set;
  // Wrapped forms are gathered in a vector first, so that the loop over the set does not run on
  // into members it has just added.
  auto addWrapperForms = [&] {
    std::vector<KelvType> wrapped;
    for (const KelvType& member : set)
      if (wrappers_->hasWrapper(member)) wrapped.push_back(wrappers_->wrapType(member));
    for (const KelvType& w : wrapped)
      if (!w.isNone()) set.addUnique(w);
  };
  if (type.getTag() == KelvType::Struct) {
    set.addUnique(type);
    const auto& symbol = type.getStructObj().symbol;
    const bool typeIsGeneric = typeUtils_->containsGenericParameter(type);
    const auto typeMap = typeUtils_->getSubstitutionMap(type);
    if (symbol) {
      symbol_table::visitStructHierarchy(
          symbol.get(), symbol_table::NoWalkOptions,
          [&](const symbol_table::Struct* base, const symbol_table::Struct::VisitInfo&) {
            auto baseSymbol = std::const_pointer_cast<symbol_table::Symbol>(base->shared_from_this());
            const KelvType plain = TypeCreator::typeOfStruct(baseSymbol);
            // The base as this type binds it (Box<int>, not the bare Box), so that two classes
            // deriving from one instantiation meet there.
            KelvType bound =
                substituteWithFirstMap(*typeUtils_, plain, typeUtils_->getBaseSubstitutionMaps(base, symbol.get()));
            // Binding takes two steps. For D<T> deriving from Box<T>, the base maps turn the bare
            // Box into Box of D's own parameter, and typeMap then puts in the arguments of this
            // type, so D<int> yields Box<int>.
            bound = typeUtils_->substituteGenericArguments(bound, typeMap);
            // Falls back to the bare base if the result is not a struct, or still holds a generic
            // parameter although the type itself has none.
            if (bound.getTag() != KelvType::Struct || (!typeIsGeneric && typeUtils_->containsGenericParameter(bound)))
              bound = plain;
            set.addUnique(bound);
            return common::OnVisitRes::Continue;
          });
    }
    // A wrapper struct also offers the type it wraps, which is how it can meet a primitive.
    if (wrappers_->needsUnwrap(type)) {
      const KelvType unwrapped = wrappers_->unwrapType(type);
      if (!unwrapped.isNone()) set.addUnique(unwrapped);
    }
  } else if (type.isPrimitive()) {
    set.addUnique(type);
    // Wider types are added before the wrappers, so wrappers of the wider types become candidates
    // too.
    if (isIntegralType(type)) {
      const auto& lists = integralWideningLists();
      auto it = lists.find(type);
      if (it != lists.end())
        for (const KelvType& wider : it->second) set.addUnique(wider);
      addWrapperForms();
    } else if (wrappers_->hasWrapper(type)) {
      addWrapperForms();
    }
  } else if (type.getTag() == KelvType::TypeList) {
    set = type.getTypeSet();
    addWrapperForms();
  } else {
    set.addUnique(type);
    if (wrappers_->hasWrapper(type)) addWrapperForms();
  }
  addOptionalForms(set, options);
  return TypeCreator::makeTypeList(std::move(set));
}

// Compares two types that are not lists. Of two nested external arrays the deeper wins; null with
// T gives nullable T, and void with T gives existent T. Otherwise one side must convert to the
// other, and if both directions work, y is chosen.
KelvType TypeConversionRules::commonOfTwo(const KelvType& x, const KelvType& y) {
  if (x.getTag() == KelvType::NestedExternalArray && y.getTag() == KelvType::NestedExternalArray)
    return x.getDepth() > y.getDepth() ? x : y;
  if (x.isNull() && !y.isNullable() && acceptsOptional(y)) return TypeCreator::makeNullable(y);
  if (y.isNull() && !x.isNullable() && acceptsOptional(x)) return TypeCreator::makeNullable(x);
  if (x.isVoid() && y.getTag() != KelvType::Optional && acceptsOptional(y)) return TypeCreator::makeExistent(y);
  if (y.isVoid() && x.getTag() != KelvType::Optional && acceptsOptional(x)) return TypeCreator::makeExistent(x);
  if (isImplicitlyConvertible(x, y)) return y;
  if (isImplicitlyConvertible(y, x)) return x;
  return KelvType::errorType();
}

// Needs a list with at least one member, because front() is read straight away. The first member
// stands for the list when y is a nested external array or dictionary.
KelvType TypeConversionRules::commonOfListAndType(const KelvType& list, const KelvType& y) {
  const TypeSet& members = list.getTypeSet();
  const KelvType& first = members.front();
  if (y.getTag() == KelvType::NestedExternalArray) {
    // A list of two-dimensional arrays is returned whole for a y of depth 1 or 2. At depth 3 the
    // test fails and y must be a member itself.
    if (first.isArray() && y.getDepth() <= list.getArrayDimensions()) return list;
  } else if (y.getTag() == KelvType::NestedExternalDictionary) {
    if (first.isExternal() || first.getTag() == KelvType::MixedDictionary ||
        ((first.getTag() == KelvType::NestedExternalDictionary || stdlib_->isDictionaryType(first)) &&
         wrappers_->dictionaryDepth(first) >= y.getDepth()))
      return list;
  }
  // Null keeps only null and nullable members, void only void and existent ones: {int, nullable
  // int} against null leaves {nullable int}.
  if (y.isNull() || y.isVoid()) {
    TypeSet kept;
    for (const KelvType& member : members) {
      const bool keep =
          y.isNull() ? (member.isNull() || member.isNullable()) : (member.isVoid() || member.isExistent());
      if (keep) kept.addUnique(member);
    }
    if (kept.empty()) return KelvType::errorType();
    return TypeCreator::makeTypeList(std::move(kept));
  }
  return members.contains(y) ? y : KelvType::errorType();
}

KelvType TypeConversionRules::commonType(const KelvType& x, const KelvType& y) {
  const bool xList = x.getTag() == KelvType::TypeList;
  const bool yList = y.getTag() == KelvType::TypeList;
  if (!xList && !yList) return commonOfTwo(x, y);
  // Swapping the sides brings the list to the front, so this recursion goes one level deep at
  // most.
  if (!xList) return commonType(y, x);
  if (x == y) return x;
  if (!yList) return commonOfListAndType(x, y);
  // The result follows the order of the list walked first. Normally that is x, but if x starts
  // with a struct and y does not, y leads, so the outcome begins with y's preferences.
  const bool yFirst =
      x.getTypeSet().front().getTag() == KelvType::Struct && y.getTypeSet().front().getTag() != KelvType::Struct;
  const TypeSet& first = yFirst ? y.getTypeSet() : x.getTypeSet();
  const TypeSet& second = yFirst ? x.getTypeSet() : y.getTypeSet();
  TypeSet common;
  // For example {byte, short, int} against {short, int, long} gives {short, int}.
  for (const KelvType& member : first)
    if (second.contains(member)) common.addUnique(member);
  if (common.empty()) return KelvType::errorType();
  return TypeCreator::makeTypeList(std::move(common));
}

namespace {

// A key for a type whose candidate list is cached, or 0: a primitive kind (below any address)
// or the address of a type list.
std::uintptr_t cachedCandidateKey(const KelvType& type, std::uint32_t cachedKinds) {
  // One is added because 0 means no key, so kind 0 gets key 1.
  if (type.getTag() == KelvType::Primitive && type.getPrimitiveKind() < cachedKinds) return type.getPrimitiveKind() + 1;
  if (type.getTag() == KelvType::TypeList) return reinterpret_cast<std::uintptr_t>(type.getTypeObject());
  return 0;
}

}  // namespace

// Intersects the candidates of a and b, then considers the external type if they share nothing.
// The error type is returned if both attempts fail, and reporting is left to the caller.
KelvType TypeConversionRules::commonConversion(const KelvType& a, const KelvType& b, ConversionOptions options) {
  KelvType result;
  const std::uintptr_t keyA = cachedCandidateKey(a, kCachedKinds);
  const std::uintptr_t keyB = cachedCandidateKey(b, kCachedKinds);
  if (keyA != 0 && keyB != 0) {
    // Both candidate lists come from the cache (which also keeps a type list's address its own).
    const KelvType& candidatesA = candidateTypes(a, options);
    const KelvType& candidatesB = candidateTypes(b, options);
    // Pairs are kept in order, (a, b) apart from (b, a), because the order of the arguments can
    // change the result.
    auto& memo = commonOfCached_[options.has(ConversionOption::LiteralElements) ? 1 : 0];
    auto found = memo.find({keyA, keyB});
    if (found != memo.end()) {
      result = found->second;
    } else {
      result = commonType(candidatesA, candidatesB);
      // Errors are remembered too. The external fallback is decided after the memo, as
      // NoExternalFallback is not part of the key and a stored external type would leak into calls
      // that forbid it.
      memo.emplace(std::make_pair(keyA, keyB), result);
    }
  } else {
    result = commonType(candidateTypes(a, options), candidateTypes(b, options));
  }
  if (!result.isError()) return result;
  if (!options.has(ConversionOption::NoExternalFallback) && isImplicitlyConvertible(a, KelvType::externalType()) &&
      isImplicitlyConvertible(b, KelvType::externalType()))
    return KelvType::externalType();
  return KelvType::errorType();
}

// Narrows one running candidate list element by element, so the result may be a list and not a
// single type. An empty vector or an element in error gives the error type and sets
// kCommonListHadError.
KelvType TypeConversionRules::commonConversionOfList(const std::vector<KelvType>& types, ConversionOptions options,
                                                     std::uint64_t& flags) {
  flags = 0;
  if (types.empty() || types.front().isError()) {
    flags |= kCommonListHadError;
    return KelvType::errorType();
  }
  bool allExternal = !options.has(ConversionOption::NoExternalFallback) &&
                     isImplicitlyConvertible(types.front(), KelvType::externalType());
  KelvType current = candidateTypes(types.front(), options);
  for (std::size_t i = 1; i < types.size(); ++i) {
    const KelvType& element = types[i];
    if (element.isError()) {
      flags |= kCommonListHadError;
      return KelvType::errorType();
    }
    allExternal = allExternal && isImplicitlyConvertible(element, KelvType::externalType());
    current = commonType(current, candidateTypes(element, options));
    // A failed intersection ends the loop only once external is ruled out. While each element so
    // far converts to external, the loop goes on, because that may still be the answer.
    if (!allExternal && (current.isNone() || current.isError())) return current;
  }
  if (allExternal) {
    flags |= kCommonListAllExternal;
    // A shared type found on the way is preferred to external, though the flag still tells the
    // caller that all elements could be external.
    return current.isNone() || current.isError() ? KelvType::externalType() : current;
  }
  return current;
}

}  // namespace kelv::frontend
