/*
 * Decides whether a value of one type may stand for another, first by an ordered list of implicit
 * rules, then by a wider list of cast rules that starts by asking the implicit ones. Each public
 * check enters a wrapper that expands type lists, then a core loop that either answers, recurses
 * into component types, or rewrites one side and starts again. Class, callable and dictionary
 * comparisons are separate helpers that share one depth count with the loops. The report methods
 * run these checks again to choose the diagnostic that fits best. Rule order matters, because an
 * early rule often settles a pair that a later one would answer differently.
 */
#include "frontend/check/conversion_rules.h"

#include "compiler/diagnostics/error_reporter.h"
#include "frontend/check/primitive_conversions.h"
#include "frontend/link/stdlib_symbols.h"
#include "frontend/type/type_objects.h"
#include "frontend/type/type_utils.h"
#include "frontend/type/utils/generic_constraints.h"
#include "frontend/type/utils/primitive_wrapper_mapper.h"
#include "parser/ast/nodes.h"
#include "parser/ast/queries.h"

namespace kelv::frontend {

namespace {

// Generic arguments can nest types without bound through recursive class declarations
// (class A<T> : B<A<A<T>>>); past this depth a comparison gives up as not convertible.
constexpr int kMaxDepth = 64;

bool isArrayLikeTag(const KelvType& type) {
  return type.getTag() == KelvType::MixedArray || type.getTag() == KelvType::NestedExternalArray || type.isArray();
}

// The element type an external-compatibility test reads; external for the external arrays,
// which have no element object.
KelvType elementForExternalTest(const KelvType& type) {
  if (type.getTag() == KelvType::MixedArray || type.getTag() == KelvType::NestedExternalArray)
    return KelvType::externalType();
  // The optional is stripped so that an array of optional elements is judged by its plain element
  // type.
  return type.getArrayElement().stripOptional();
}

// Wording for the diagnostic's placeholder. Kind 2, which the optional rules accept as a target
// for either other kind, falls under the default.
const char* optionalKindText(std::uint32_t kind) {
  switch (kind) {
    case 0:
      return "nullable";
    case 1:
      return "existent";
    default:
      return "nullable and existent";
  }
}

}  // namespace

// Only pointers are kept, so the three services must outlive this object.
TypeConversionRules::TypeConversionRules(PrimitiveWrapperMapper& wrappers, StdlibSymbols& stdlib, ITypeUtils& typeUtils)
    : wrappers_(&wrappers), stdlib_(&stdlib), typeUtils_(&typeUtils) {}

bool TypeConversionRules::isArrayLike(const KelvType& type) const { return isArrayLikeTag(type); }

bool TypeConversionRules::isImplicitlyConvertible(const KelvType& from, const KelvType& to, ConversionOptions options) {
  return implicitWithLists(from, to, options, 0);
}

// One convertible member on each side is enough. For the lists {A, B} and {C, D} the pairs are
// tried as A-C, A-D, B-C, B-D until one passes. An empty list converts to nothing and accepts
// nothing, and since lists are expanded before the equality rule, this holds even against itself.
bool TypeConversionRules::implicitWithLists(const KelvType& from, const KelvType& to, ConversionOptions options,
                                            int depth) {
  // Each helper passes on depth + 1, so the limit covers the whole chain of mutual calls and not
  // just this function. Depth 64 is still examined and 65 is refused.
  if (depth > kMaxDepth) return false;
  if (from.getTag() == KelvType::TypeList) {
    for (const KelvType& member : from.getTypeSet())
      if (implicitWithLists(member, to, options, depth + 1)) return true;
    return false;
  }
  if (to.getTag() == KelvType::TypeList) {
    for (const KelvType& member : to.getTypeSet())
      if (implicitWithLists(from, member, options, depth + 1)) return true;
    return false;
  }
  return implicitCore(from, to, options, depth);
}

// Numbers at the ends of lines give the rule order. A rule that returns is final for its pair,
// while one that only tests and falls through leaves the pair to later rules.
bool TypeConversionRules::implicitCore(const KelvType& fromIn, const KelvType& toIn, ConversionOptions options,
                                       int depth) {
  // Rules 1 to 3 before the copies the rules below may rewrite.
  if (fromIn == toIn || toIn.isAuto() || toIn.isSelfGenericParameter()) return true;
  KelvType from = fromIn;
  KelvType to = toIn;
  // Components go back through the list wrapper, not straight to the core, since a stripped or
  // unwrapped type may itself be a type list.
  auto recurse = [&](const KelvType& f, const KelvType& t) { return implicitWithLists(f, t, options, depth + 1); };
  // A rewrite followed by continue runs all the rules again on the new pair without raising depth,
  // so the loop needs a bound of its own.
  for (int restarts = 0; restarts <= kMaxDepth; ++restarts) {
    if (from == to) return true;                   // 1
    if (to.isAuto()) return true;                  // 2
    if (to.isSelfGenericParameter()) return true;  // 3
    // Asked after the first rules: most conversions asked for are between equal types.
    const bool fromUnwrap = wrappers_->needsUnwrap(from);
    const bool toUnwrap = wrappers_->needsUnwrap(to);
    const std::uint32_t fromTag = from.getTag();
    const std::uint32_t toTag = to.getTag();
    // External converts to no class except the regular expression one. A wrapper array of external
    // is let past here because rule 7 accepts it.
    if (from.isExternal() && toTag == KelvType::Struct && !(toUnwrap && wrappers_->isArrayOfExternal(to)))
      return stdlib_->isRegExpType(to);                                                              // 4
    if (fromTag == KelvType::Struct && to.isExternal() && stdlib_->isRegExpType(from)) return true;  // 5
    if (fromUnwrap && to.isExternal() && wrappers_->isArrayOfExternal(from)) return true;            // 6
    if ((from.isExternal() || fromTag == KelvType::MixedArray) && toUnwrap && wrappers_->isArrayOfExternal(to))
      return true;                                      // 7
    // Rules 8 and 9 must see the target while it is still optional. Rule 12 strips it, and then
    // nothing would show that null or void was acceptable.
    if (from.isNull() && to.isNullable()) return true;  // 8
    if (from.isVoid() && to.isExistent()) return true;  // 9
    // A target of kind 2 takes any optional, otherwise the kinds must be equal. So kind 0 to kind
    // 2 goes on to compare the inner types, while 2 to 0 and 0 to 1 fail at once. Against a plain
    // target the source is stripped only when that target is external; in other cases it stays
    // optional for the rules below.
    if (fromTag == KelvType::Optional) {                // 10
      if (toTag == KelvType::Optional) {
        const std::uint32_t toKind = to.getOptionalKind();
        if (toKind != 2 && toKind != from.getOptionalKind()) return false;
        return recurse(from.stripOptional(), to.stripOptional());
      }
      if (to.isExternal()) {
        from = KelvType(from.stripOptional());
        continue;
      }
    }
    // This must precede rule 12, which would strip an optional external to external and let rule 1
    // accept the pair.
    if (from.isExternal() && toTag == KelvType::Optional) return false;  // 11
    // The source is not optional here, since two optionals were settled in rule 10. A plain value
    // fits an optional if it fits the inner type.
    if (toTag == KelvType::Optional) {                                   // 12
      to = KelvType(to.stripOptional());
      continue;
    }
    // The wrapper array of external is replaced by external itself, so that an ordinary array is
    // then judged by its element in rule 27. A mixed array has already been accepted by rule 7.
    if ((fromTag == KelvType::MixedArray || fromTag == KelvType::NestedExternalArray || from.isArray()) && toUnwrap &&
        wrappers_->isArrayOfExternal(to)) {  // 13
      to = KelvType::externalType();
      continue;
    }
    if (fromTag == KelvType::NestedExternalArray && toUnwrap && stdlib_->isArrayType(to)) return true;  // 14
    // The answer is final: two callables that fail here are not tried against the later rules.
    if (fromTag == KelvType::Callable && toTag == KelvType::Callable)
      return isCallableConvertible(from, to, depth + 1);  // 15
    // Function and array objects are compared through the callable or array they wrap, so rules 15
    // and 26 hold for both forms.
    if (stdlib_->isFunctionType(from) && stdlib_->isFunctionType(to))
      return recurse(wrappers_->unwrapType(from), wrappers_->unwrapType(to));  // 16
    if (stdlib_->isArrayType(from) && stdlib_->isArrayType(to))
      return recurse(wrappers_->unwrapType(from), wrappers_->unwrapType(to));               // 17
    // Boxing must be exact. If the wrapper's inner type is not the source type, the pair is
    // refused, even where the source would widen to that inner type.
    if (wrappers_->hasWrapper(from) && toUnwrap) return wrappers_->unwrapType(to) == from;  // 18
    // Unboxing is just as exact, and two different wrapper classes do not convert to each other.
    // Other targets, such as external or a base class of the wrapper, go on to the rules below.
    if (fromUnwrap) {                                                                       // 19
      if (wrappers_->hasWrapper(to)) return wrappers_->unwrapType(from) == to;
      if (toUnwrap) return false;
    }
    // Equality has already failed, so no other type converts implicitly to a generic parameter.
    // The cast rules admit some classes.
    if (toTag == KelvType::GenericParameter) return false;  // 20
    // A generic parameter converts to a class when one of its class constraints is that class or
    // derives from it. With T constrained to Dog, and Dog derived from Animal, T converts to
    // Animal.
    if (fromTag == KelvType::GenericParameter) {            // 21
      if (toTag != KelvType::Struct || to.isGenericWithoutArguments()) return false;
      for (const KelvType& constraint : getGenericParameterConstraints(from, *stdlib_)) {
        if (constraint.getTag() == KelvType::Struct && (constraint == to || to.isBaseStructOf(constraint))) return true;
      }
      return false;
    }
    // Only success ends the search here. A dictionary that fails may still reach its own base
    // class through rule 25.
    if (isDictionaryConvertible(from, to, depth + 1)) return true;  // 22
    if (fromTag == KelvType::MixedDictionary && (to.isExternal() || wrappers_->isDictionaryOfExternal(to)))
      return true;                                                                                                // 23
    // The target is not a wrapper here, because rule 18 would have answered. Wrapping the source
    // lets a primitive reach a class or interface above its wrapper.
    if (toTag == KelvType::Struct && wrappers_->hasWrapper(from)) return recurse(wrappers_->wrapType(from), to);  // 24
    if (fromTag == KelvType::Struct && toTag == KelvType::Struct && isStructAssignable(to, from, true, depth + 1))
      return true;                                                                                 // 25
    // The number of dimensions must match, and without variance on the target the elements and
    // variance must match exactly. A descending target takes arrays of derived classes, so Dog[]
    // fits a descending Animal[]; an ascending one takes arrays of base classes. A source with a
    // variance of its own must have the target's. Pairs that fail go on to the later rules.
    if (from.isArray() && to.isArray() && from.getArrayDimensions() == to.getArrayDimensions()) {  // 26
      const KelvType& ef = from.getArrayElement();
      const KelvType& et = to.getArrayElement();
      const VarianceKind vf = from.getArrayVariance();
      const VarianceKind vt = to.getArrayVariance();
      if (et.isSelfGenericParameter()) return true;
      if (vf == vt && ef == et) return true;
      if (ef.getTag() == KelvType::Struct && et.getTag() == KelvType::Struct && vt != NoVariance &&
          (vf == NoVariance || vf == vt)) {
        if (vt == DescendVariance && isStructAssignable(et, ef, true, depth + 1)) return true;
        // The element classes swap roles here, so the flag becomes false to keep the target's
        // element marked as the target.
        if (vt == AscendVariance && isStructAssignable(ef, et, false, depth + 1)) return true;
      }
    }
    // An array is replaced by its element type and judged again from rule 1, so it converts to
    // external exactly when its element does.
    if (to.isExternal()) {  // 27
      if (fromTag == KelvType::MixedArray) return true;
      if (from.isArray()) {
        from = KelvType(from.getArrayElement());
        continue;
      }
      if (fromTag == KelvType::Callable) return isExternalCompatible(from, depth + 1);
    }
    // Among the elements of a literal, external does not turn into a primitive even though the
    // primitive rules allow it. The return is final in both cases.
    if (primitiveConvertsTo(from, to))  // 28
      return !(options.has(ConversionOption::LiteralElements) && to.isPrimitive() && from.isExternal());
    // The depth is the nesting the source is known to have, and the target needs at least as many
    // dimensions. Depth 2 fits an array of 2 or 3 dimensions but not of 1.
    if (fromTag == KelvType::NestedExternalArray) {  // 29
      if (to.isExternal()) return true;
      if (isArrayLikeTag(to) && to.getArrayDimensions() >= from.getDepth()) return true;
    }
    return false;  // 30
  }
  return false;
}

// Tests that derived is base or inherits from it, with matching type arguments. targetIsBase tells
// which of the two receives the value, and this matters only for optionals: the receiving side may
// be optional when the other is plain, but an optional value does not fit a plain receiver. When
// both are optional, both are stripped and their kinds are not compared.
bool TypeConversionRules::isStructAssignable(const KelvType& base, const KelvType& derived, bool targetIsBase,
                                             int depth) {
  if (depth > kMaxDepth) return false;
  const bool baseOptional = base.getTag() == KelvType::Optional;
  const bool derivedOptional = derived.getTag() == KelvType::Optional;
  if (baseOptional && derivedOptional)
    return isStructAssignable(base.stripOptional(), derived.stripOptional(), targetIsBase, depth + 1);
  if (baseOptional || derivedOptional) {
    if (!targetIsBase && derivedOptional) return isStructAssignable(base, derived.stripOptional(), false, depth + 1);
    if (targetIsBase && baseOptional) return isStructAssignable(base.stripOptional(), derived, true, depth + 1);
    return false;
  }
  if (base.getTag() != KelvType::Struct || derived.getTag() != KelvType::Struct) return false;
  const bool sameSymbol = base.getStructObj().symbol == derived.getStructObj().symbol;
  if (!sameSymbol && !base.isBaseStructOf(derived)) return false;
  // A base without type arguments, generic or not, puts no demand on the arguments of the derived
  // class.
  if (!base.hasTypeArguments()) return true;
  return structArgumentsCompatible(base, derived, targetIsBase, depth);
}

// Each path maps the base's parameters to the types that the derived class gives them, written in
// terms of its own parameters. For D<T> : B<T>, comparing B<Dog> with D<Dog> reads T from the
// path, turns it into Dog through the derived map, and compares that with the Dog bound in the
// base. One path on which every entry passes is enough; with no usable path the answer is false.
bool TypeConversionRules::structArgumentsCompatible(const KelvType& base, const KelvType& derived, bool targetIsBase,
                                                    int depth) {
  const auto mapB = typeUtils_->getSubstitutionMap(base);
  const auto mapD = typeUtils_->getSubstitutionMap(derived);
  const auto& paths =
      typeUtils_->getBaseSubstitutionMaps(base.getStructObj().symbol.get(), derived.getStructObj().symbol.get());
  for (const auto& path : paths) {
    if (!path) continue;
    bool passes = true;
    for (const auto& [key, value] : *path) {
      // A base written with fewer arguments than its class declares binds nothing here.
      const GenericArgType* bound = mapB ? mapB->find(key) : nullptr;
      // A missing argument fails this path alone; the next path is still tried.
      if (bound == nullptr) {
        passes = false;
        break;
      }
      const KelvType& tb = bound->type;
      const VarianceKind vb = bound->variance;
      KelvType td = value.type;
      VarianceKind vd = NoVariance;
      // A path type that is a parameter of the derived class is replaced by its argument and takes
      // on that argument's variance. A type fixed in the base clause is not found, and stays as
      // written with no variance.
      if (mapD) {
        if (const GenericArgType* entry = mapD->find(td)) {
          td = entry->type;
          vd = entry->variance;
        }
      }
      if (td == tb && vd == vb) continue;
      // The self generic parameter matches any type here, whatever the variance, and so does an
      // array of it when the dimensions agree.
      if (td.isSelfGenericParameter() || tb.isSelfGenericParameter()) continue;
      if (td.isArray() && tb.isArray() && td.getArrayDimensions() == tb.getArrayDimensions() &&
          (td.getArrayElement().isSelfGenericParameter() || tb.getArrayElement().isSelfGenericParameter()))
        continue;
      // Types that are not classes had to be equal, variance included, to pass above.
      if (!td.isStructLike() || !tb.isStructLike()) {
        passes = false;
        break;
      }
      bool entryPasses = false;
      // Without variance on the base argument the class must be the same, but its own arguments
      // may still vary. A List<List<Dog>> fits a List of List<descending Animal>, because the
      // inner lists are compared under the inner variance.
      if (vb == NoVariance) {
        entryPasses = vd == NoVariance && td.hasTypeArguments() && tb.hasTypeArguments() &&
                      td.getStructObj().symbol == tb.getStructObj().symbol &&
                      isStructAssignable(tb, td, targetIsBase, depth + 1);
      } else if (vd == NoVariance || vd == vb) {
        // For an ascending argument the base and derived roles swap. targetIsBase is flipped with
        // them, so the same side remains the receiver and optionals are treated alike in both
        // directions.
        entryPasses = vb == DescendVariance ? isStructAssignable(tb, td, targetIsBase, depth + 1)
                                            : isStructAssignable(td, tb, !targetIsBase, depth + 1);
      }
      if (!entryPasses) {
        passes = false;
        break;
      }
    }
    if (passes) return true;
  }
  return false;
}

// Returns may be more derived than the target's and parameters more general. Variadic signatures
// pass only when they are identical, which rule 1 has settled before this is called.
bool TypeConversionRules::isCallableConvertible(const KelvType& from, const KelvType& to, int depth) {
  if (depth > kMaxDepth) return false;
  if (from.hasVariadicParameter() || to.hasVariadicParameter()) return false;
  const KelvType& rf = from.getReturnType();
  const KelvType& rt = to.getReturnType();
  // Unless they are equal, only classes, or an array against an array of the self generic
  // parameter, are accepted. Two different primitives fail even if one widens to the other.
  if (!(rf == rt || rt.isSelfGenericParameter())) {
    const bool arrays = rf.isArray() && rt.isArray() && rf.getArrayDimensions() == rt.getArrayDimensions() &&
                        rt.getArrayElement().isSelfGenericParameter();
    const bool classes = rf.getTag() == KelvType::Struct && rt.getTag() == KelvType::Struct &&
                         isStructAssignable(rt, rf, true, depth + 1);
    if (!arrays && !classes) return false;
  }
  const auto pfs = from.getParameterTypes(KelvType::kNoVariadic);
  const auto pts = to.getParameterTypes(KelvType::kNoVariadic);
  // A null parameter list counts as no parameters. The counts must then agree, since the loop
  // indexes both lists with one counter.
  const std::size_t nf = pfs ? pfs->size() : 0;
  const std::size_t nt = pts ? pts->size() : 0;
  if (nf != nt) return false;
  for (std::size_t i = 0; i < nf; ++i) {
    const KelvType& pf = (*pfs)[i];
    const KelvType& pt = (*pts)[i];
    if (pf == pt || pt.isSelfGenericParameter()) continue;
    if (pf.isArray() && pt.isArray()) {
      if (pf.getArrayDimensions() == pt.getArrayDimensions() && pt.getArrayElement().isSelfGenericParameter()) continue;
      return false;
    }
    // The source's parameter type is passed as the base: a function that takes Animal can stand
    // for one that takes Dog, but not the other way round.
    if (pf.getTag() == KelvType::Struct && pt.getTag() == KelvType::Struct &&
        isStructAssignable(pf, pt, false, depth + 1))
      continue;
    return false;
  }
  return true;
}

// Covers the dictionaries whose contents are still external. Two dictionary classes are followed
// down through their value types, and pass only if the source ends in a nested external form that
// the target can hold. Ordinary dictionaries get false here and are left to the caller's other
// rules.
bool TypeConversionRules::isDictionaryConvertible(const KelvType& from, const KelvType& to, int depth) {
  if (depth > kMaxDepth) return false;
  if (from.getTag() == KelvType::NestedExternalDictionary) {
    if (to.isExternal() || to.getTag() == KelvType::MixedDictionary) return true;
    if (to.getTag() != KelvType::NestedExternalDictionary && !stdlib_->isDictionaryType(to)) return false;
    // As with arrays, the target must nest at least as deep: a source of depth 2 fits a dictionary
    // of dictionaries but not a single level.
    return wrappers_->dictionaryDepth(to) >= from.getDepth();
  }
  if (!stdlib_->isDictionaryType(from) || !stdlib_->isDictionaryType(to)) return false;
  const KelvType vf = wrappers_->dictionaryValueType(from);
  const KelvType vt = wrappers_->dictionaryValueType(to);
  const bool vfDictionary = stdlib_->isDictionaryType(vf);
  const bool vtDictionary = stdlib_->isDictionaryType(vt);
  if (vfDictionary && vtDictionary) return isDictionaryConvertible(vf, vt, depth + 1);
  // Once neither value is a dictionary, the values are compared as in rule 29, by array depth
  // against dimensions.
  if (!vfDictionary && !vtDictionary && vf.getTag() == KelvType::NestedExternalArray)
    return isArrayLikeTag(vt) && vt.getArrayDimensions() >= vf.getDepth();
  return false;
}

// A callable passes only if its return type and all its parameters do, and an array passes by its
// element. Any other type is looked up in the primitive conversions.
bool TypeConversionRules::isExternalCompatible(const KelvType& type, int depth) {
  if (depth > kMaxDepth) return false;
  if (type.getTag() == KelvType::Callable) {
    if (!isExternalCompatible(type.getReturnType(), depth + 1)) return false;
    const auto parameters = type.getParameterTypes(KelvType::kNoVariadic);
    if (parameters) {
      for (const KelvType& parameter : *parameters)
        if (!isExternalCompatible(parameter, depth + 1)) return false;
    }
    return true;
  }
  if (type.getTag() == KelvType::Array) return isExternalCompatible(type.getArrayElement(), depth + 1);
  return primitiveConvertsTo(type, KelvType::externalType());
}

bool TypeConversionRules::checkExplicitCast(const KelvType& from, const KelvType& to, ConversionOptions options) {
  return explicitWithLists(from, to, options, 0);
}

bool TypeConversionRules::explicitWithLists(const KelvType& from, const KelvType& to, ConversionOptions options,
                                            int depth) {
  if (depth > kMaxDepth) return false;
  // Unlike the implicit check, a target list is first resolved to a single type, so its members
  // are not tried one by one. A source list still passes on any member.
  if (to.getTag() == KelvType::TypeList) return explicitWithLists(from, to.resolveTypeList(), options, depth + 1);
  if (from.getTag() == KelvType::TypeList) {
    for (const KelvType& member : from.getTypeSet())
      if (explicitWithLists(member, to, options, depth + 1)) return true;
    return false;
  }
  return explicitCore(from, to, options, depth);
}

bool TypeConversionRules::explicitCore(const KelvType& fromIn, const KelvType& toIn, ConversionOptions options,
                                       int depth) {
  // Rules 1 to 3 before the copies the rules below may rewrite.
  if (fromIn == toIn || toIn.isAuto() || toIn.isSelfGenericParameter()) return true;
  KelvType from = fromIn;
  KelvType to = toIn;
  for (int restarts = 0; restarts <= kMaxDepth; ++restarts) {
    // This runs on each pass, so a pair rewritten below, such as an enum replaced by its
    // underlying type, is also tried against the implicit rules.
    if (implicitWithLists(from, to, options, depth + 1)) return true;  // 1
    const std::uint32_t fromTag = from.getTag();
    const std::uint32_t toTag = to.getTag();
    if (fromTag == KelvType::Enum && to.isExternalOrReturnsExternal()) return false;  // 2
    if (from.isExternalOrReturnsExternal() && toTag == KelvType::Enum) return false;
    // Enums and primitives are cast through the underlying type, in either direction. An enum over
    // int cast to double is judged as int to double. Bool is left out of both rules and goes on to
    // the later ones.
    if (fromTag == KelvType::Enum && to.isPrimitive() && !to.isPrimitiveId(BoolKind)) {  // 3
      from = KelvType(from.getEnumUnderlyingType());
      continue;
    }
    if (from.isPrimitive() && !from.isPrimitiveId(BoolKind) && toTag == KelvType::Enum) {  // 4
      to = KelvType(to.getEnumUnderlyingType());
      continue;
    }
    if (fromTag == KelvType::GenericParameter) {  // 5
      if (toTag != KelvType::Struct || to.isGenericWithoutArguments()) return false;
      // Any class constraint is enough, even one unrelated to the target. The related ones have
      // already passed as implicit conversions.
      for (const KelvType& constraint : getGenericParameterConstraints(from, *stdlib_))
        if (constraint.getTag() == KelvType::Struct) return true;
      return false;
    }
    if (fromTag == KelvType::Optional) {  // 6
      if (toTag == KelvType::Optional) {
        const std::uint32_t fromKind = from.getOptionalKind();
        const std::uint32_t toKind = to.getOptionalKind();
        // When the kinds fit, the inner types may themselves need a cast. Giving up half of kind 2
        // is stricter: kind 2 of int casts to kind 0 of int, but not to kind 0 of double. Kinds 0
        // and 1 do not cast to each other.
        if (toKind == 2 || toKind == fromKind)
          return explicitWithLists(from.stripOptional(), to.stripOptional(), options, depth + 1);
        if (fromKind == 2) return from.stripOptional() == to.stripOptional();
        return false;
      }
      if (to.isExternal()) {
        from = KelvType(from.stripOptional());
        continue;
      }
    }
    // This also lets external be cast to an optional type, which implicit rule 11 refuses: the
    // cast is judged against the inner type.
    if (toTag == KelvType::Optional) {  // 7
      to = KelvType(to.stripOptional());
      continue;
    }
    // A cast may drop the optional only when the inner type is exactly the target. Dropping it and
    // converting in one step is not covered here, and reportInvalidCast has a message for that
    // case.
    if (fromTag == KelvType::Optional && from.stripOptional() == to) return true;  // 8
    // A class may be cast to any interface, whether or not it is declared to implement it.
    if (fromTag == KelvType::Struct && to.isInterfaceType()) return true;          // 9
    // This is the downcast, with the source as the base and the target as the derived class.
    if (fromTag == KelvType::Struct && toTag == KelvType::Struct && isStructAssignable(from, to, false, depth + 1))
      return true;
    if (fromTag == KelvType::Struct && toTag == KelvType::GenericParameter &&
        typeUtils_->isStructOrUnconstrainedGenericParameter(to))
      return true;                                  // 10
    // External and arrays cast to each other when the element type does in the same direction. A
    // pair that fails the element test still goes on to the rules below.
    if (from.isExternal() && isArrayLikeTag(to)) {  // 11
      if (toTag == KelvType::NestedExternalArray) return true;
      if (primitiveConvertsTo(KelvType::externalType(), elementForExternalTest(to))) return true;
    }
    if (to.isExternal() && isArrayLikeTag(from)) {
      if (fromTag == KelvType::NestedExternalArray) return true;
      if (primitiveConvertsTo(elementForExternalTest(from), KelvType::externalType())) return true;
    }
    if (from.isExternal() && toTag == KelvType::Callable) return isExternalCompatible(to, depth + 1);  // 12
    // The last lookup goes by the text of the two types, so a change in how toString spells them
    // also changes which casts are found.
    return primitiveTypeTableHas(from.toString(), to.toString());                                      // 13
  }
  return false;
}

// The conversion itself is not tested again, so this is meant for pairs that have already failed.
// If dropping the optional would make the source fit, the message says so; otherwise it tells
// whether a cast would work.
KelvType TypeConversionRules::reportConversionError(const KelvType& from, const KelvType& to,
                                                    const common::SourceLocation& location,
                                                    common::ErrorReporter& reporter) {
  if (from.isError() || to.isError()) return KelvType::errorType();
  // The resolved type serves only the test for an optional. The message still shows the source
  // type as it was given.
  const KelvType f1 = from.resolveTypeList();
  if (f1.getTag() == KelvType::Optional && isImplicitlyConvertible(f1.stripOptional(), to)) {
    return reporter.report(diag::OptionalToPlain, {location}, arg::type1(from.toString()), arg::type2(to.toString()),
                           arg::nonOptionalType1(f1.stripOptional().toString()),
                           arg::nullOrExists(optionalKindText(f1.getOptionalKind())));
  }
  const auto& rule = checkExplicitCast(from, to) ? diag::TypeMismatchCastAvailable : diag::TypeMismatch;
  return reporter.report(rule, {location}, arg::type1(from.toString()), arg::type2(to.toString()));
}

KelvType TypeConversionRules::reportNoCommonConversion(const KelvType& type1, const KelvType& type2,
                                                       const std::string& operatorText,
                                                       const common::SourceLocation& location,
                                                       common::ErrorReporter& reporter) {
  if (type1.isError() || type2.isError()) return KelvType::errorType();
  // A cast in either direction is worth suggesting, since neither operand is the fixed target.
  const bool castable = checkExplicitCast(type1, type2) || checkExplicitCast(type2, type1);
  return reporter.report(castable ? diag::NoCommonConversionCastAvailable : diag::NoCommonConversion, {location},
                         arg::type1(type1.toString()), arg::type2(type2.toString()), arg::operator_(operatorText));
}

KelvType TypeConversionRules::reportInvalidCast(const KelvType& from, const KelvType& to, parser::CastExpression& cast,
                                                common::ErrorReporter& reporter) {
  if (from.isError() || to.isError()) return KelvType::errorType();
  const common::SourceLocation& location =
      cast.expression ? cast.expression->getLocation() : common::SourceLocation::emptyLocation();
  const KelvType inner = from.stripOptional();
  // The cast would work from the plain type, so the message proposes two steps, first to the inner
  // type and then to the target.
  if (checkExplicitCast(inner, to)) {
    std::string expression = "your_expression";
    // The operand's own text goes into the suggestion only when it is a dotted name or this. Any
    // other expression keeps the placeholder.
    if (cast.expression && isDottedNameOrThis(cast.expression.get())) expression = getExpressionFqn(*cast.expression);
    return reporter.report(diag::CastThroughPlain, {location}, arg::typeFrom(from.toString()),
                           arg::typeFromNonOptional(inner.toString()), arg::typeTo(to.toString()),
                           arg::expr(expression));
  }
  return reporter.report(diag::TypeMismatch, {location}, arg::type1(from.toString()), arg::type2(to.toString()));
}

}  // namespace kelv::frontend
