/*
 * Picks the overloads that suit a call's argument types best. Each overload becomes a candidate;
 * those matching exactly are tried first, then those reachable by implicit conversion, and the
 * first stage with a result hands it to mostSpecific, which keeps the candidates that none of the
 * others kept beats. A single winner also narrows type-list arguments in the caller's vector, and
 * several returned symbols mean a tie. If both stages are empty, one overload is still returned,
 * chosen by argument count or position. Setters and getters are found separately, by declared
 * parameter count alone.
 */
#include "frontend/check/overload_chooser.h"

#include <array>
#include <cstdint>
#include <iterator>
#include <unordered_map>
#include <utility>

#include "frontend/check/conversion_rules.h"
#include "frontend/check/primitive_conversions.h"
#include "frontend/type/creation/type_creator.h"
#include "frontend/type/type_objects.h"
#include "parser/ast/nodes.h"
#include "parser/ast/symbol_node.h"

namespace kelv::frontend {

namespace {

using symbol_table::Symbol;
using SymbolPtr = IOverloadChooser::SymbolPtr;

// The type may have been changed by the adjuster, so it can differ from what typeOfSymbol gives
// for the same symbol.
struct Candidate {
  SymbolPtr symbol;
  KelvType type;
};

// One parameter of a candidate as seen by a call of n arguments.
struct Param {
  KelvType type;
  bool isVariadicSlot = false;

  // The flag counts too: parameters of equal type differ when one alone is a variadic slot, and so
  // they still reach preferParameter.
  bool operator==(const Param& other) const { return isVariadicSlot == other.isVariadicSlot && type == other.type; }
};

// First and Second name the operands of the comparison, not positions in a candidate list.
enum class Preference { Neither, First, Second };

// The variadic slot is flagged just when the argument count equals the declared count, since then
// its argument may be either one element or a whole array. For f(string, ...int), two arguments
// flag slot 1 and three arguments flag nothing.
std::vector<Param> parametersFor(const KelvType& callable, std::size_t n) {
  std::vector<Param> params;
  auto types = callable.getParameterTypes(n);
  const bool exactCount = callable.getParameterCount() == n;
  const std::uint64_t variadic = callable.getVariadicParameterIndex();
  params.reserve(types->size());
  for (std::size_t i = 0; i < types->size(); ++i) {
    params.push_back({(*types)[i], exactCount && variadic == i});
  }
  return params;
}

// A flagged slot also matches an array of its element type: int[] passed to f(...int) is as exact
// as int.
bool matchesExactly(const KelvType& argument, const Param& param) {
  if (argument == param.type) return true;
  // Without this, the array below could be built over a none or error type.
  if (!param.isVariadicSlot || param.type.isNone() || param.type.isError()) return false;
  return argument == TypeCreator::makeArray(param.type, 1, NoVariance);
}

// One matching member is enough for a type list, so the literal 5 counts as exact for int, long
// and double alike.
bool matchesExactlyOrMember(const KelvType& argument, const Param& param) {
  if (argument.getTag() != KelvType::TypeList) return matchesExactly(argument, param);
  for (const KelvType& member : argument.getTypeSet()) {
    if (matchesExactly(member, param)) return true;
  }
  return false;
}

// Position in the preference order of tags; tag 7 never reaches it.
std::uint32_t tagOrder(std::uint32_t tag) {
  // The entries are raw tag numbers, earlier being better, so renumbering the tags of KelvType
  // would silently change which overloads win.
  static const std::unordered_map<std::uint32_t, std::uint32_t> order = [] {
    const std::array<std::uint32_t, 16> tags = {2, 5, 4, 6, 1, 3, 12, 13, 14, 15, 11, 9, 10, 16, 0, 8};
    std::unordered_map<std::uint32_t, std::uint32_t> positions;
    for (std::uint32_t i = 0; i < tags.size(); ++i) positions.emplace(tags[i], i);
    return positions;
  }();
  auto it = order.find(tag);
  // A tag that is not listed ranks behind all those that are.
  return it == order.end() ? static_cast<std::uint32_t>(order.size()) : it->second;
}

// The tests run from strongest to weakest and the first that separates the two decides. A type
// that equals the argument therefore wins before ranks or inheritance are looked at.
Preference preferParameter(const Param& a, const Param& b, const KelvType& argument) {
  const bool aOptional = a.type.getTag() == KelvType::Optional;
  const bool bOptional = b.type.getTag() == KelvType::Optional;
  // A plain parameter beats an optional one before the argument is considered at all.
  if (aOptional && !bOptional) return Preference::Second;
  if (bOptional && !aOptional) return Preference::First;
  if (aOptional && bOptional) {
    // Two optionals are compared by what they wrap, keeping their variadic flags. The recursion
    // ends because each step removes one layer.
    Param innerA{a.type.getOptionalObj().inner, a.isVariadicSlot};
    Param innerB{b.type.getOptionalObj().inner, b.isVariadicSlot};
    if (innerA == innerB) return Preference::Neither;
    return preferParameter(innerA, innerB, argument);
  }

  if (argument.getTag() != KelvType::TypeList) {
    // Matching both (push(T) and push(...T) for one T) decides nothing here, as for a member
    // of a type list: the candidate without a variadic parameter is then preferred.
    const bool matchA = matchesExactly(argument, a);
    const bool matchB = matchesExactly(argument, b);
    if (matchA && !matchB) return Preference::First;
    if (matchB && !matchA) return Preference::Second;
    if (matchA && matchB) return Preference::Neither;
  } else {
    // Members are tried in list order and the first to match either side decides. The list of
    // literal 5 begins with int, so f(int) beats f(long), although long is in the list as well.
    for (const KelvType& member : argument.getTypeSet()) {
      const bool matchA = matchesExactly(member, a);
      const bool matchB = matchesExactly(member, b);
      if (matchA && matchB) return Preference::Neither;
      if (matchA) return Preference::First;
      if (matchB) return Preference::Second;
    }
  }

  if (a.type.isExternal()) return Preference::Second;
  if (b.type.isExternal()) return Preference::First;
  // Decides when just one side returns external; when both do, the later tests go on.
  if (a.type.returnsExternal() && !b.type.returnsExternal()) return Preference::Second;
  if (b.type.returnsExternal() && !a.type.returnsExternal()) return Preference::First;

  // From here on the argument no longer matters, and the parameters are weighed by their own
  // types.
  if (a.type.getTag() != b.type.getTag()) {
    return tagOrder(a.type.getTag()) < tagOrder(b.type.getTag()) ? Preference::First : Preference::Second;
  }
  if (a.type.isPrimitive() && b.type.isPrimitive()) {
    // Types without a rank (void, null) compare as equally good.
    const std::uint32_t rankA = primitiveRank(a.type);
    const std::uint32_t rankB = primitiveRank(b.type);
    // The lower rank wins, and zero means no rank, so it must be excluded before the comparison or
    // it would beat the rest.
    if (rankA == 0 || rankB == 0 || rankA == rankB) return Preference::Neither;
    return rankA < rankB ? Preference::First : Preference::Second;
  }
  if (a.type.isStruct() && b.type.isStruct()) {
    // The derived struct is the more specific one: where B extends A, a parameter of type B beats
    // one of type A.
    if (b.type.isBaseStructOf(a.type)) return Preference::First;
    if (a.type.isBaseStructOf(b.type)) return Preference::Second;
  }
  return Preference::Neither;
}

// pa and pb: the parameters of a and b for the call (parametersFor).
Preference compareCandidates(const Candidate& a, const std::vector<Param>& pa, const Candidate& b,
                             const std::vector<Param>& pb, const TypeVector& arguments) {
  const std::size_t n = arguments.size();
  // Both lists are indexed by argument below, so candidates that do not line up with the arguments
  // are left undecided.
  if (pa.size() != pb.size() || pa.size() != n) return Preference::Neither;
  for (std::size_t i = 0; i < n; ++i) {
    if (pa[i] == pb[i]) continue;
    const Preference preference = preferParameter(pa[i], pb[i], arguments[i]);
    // The leftmost parameter with a preference settles the pair and later ones cannot overturn it.
    // For f(1, 1), (int, double) beats (double, int) on the first parameter, though the second
    // points the other way.
    if (preference != Preference::Neither) return preference;
  }
  // A last resort: for one int argument, f(int) and f(...int) both match exactly, so the loop
  // decides nothing and the one without a variadic parameter wins here.
  const bool aVariadic = a.type.hasVariadicParameter();
  const bool bVariadic = b.type.hasVariadicParameter();
  if (aVariadic && !bVariadic) return Preference::Second;
  if (bVariadic && !aVariadic) return Preference::First;
  return Preference::Neither;
}

// Candidates are handed around by address: they stay in the chooser's list for the whole choice.
// Each candidate's parameters are worked out once, not at every comparison.
std::vector<const Candidate*> mostSpecific(const std::vector<const Candidate*>& list, const TypeVector& arguments) {
  if (list.size() < 2) return list;
  std::vector<std::vector<Param>> params;
  params.reserve(list.size());
  for (const Candidate* candidate : list) params.push_back(parametersFor(candidate->type, arguments.size()));
  // Positions in list.
  std::vector<std::size_t> best;
  best.reserve(list.size());
  // best holds the survivors so far. A new candidate removes the members it beats and joins if no
  // member beats it.
  for (std::size_t k = 0; k < list.size(); ++k) {
    const Candidate& candidate = *list[k];
    if (best.empty()) {
      best.push_back(k);
      continue;
    }
    bool dominated = false;
    std::size_t j = 0;
    while (j < best.size()) {
      const Preference preference = compareCandidates(candidate, params[k], *list[best[j]], params[best[j]], arguments);
      // j stays where it is, because the member moved into this place has not been compared with
      // the candidate yet. Removal in this way can change the order of the survivors.
      if (preference == Preference::First) {
        // Move the last member into the removed place and compare that position again.
        best[j] = best.back();
        best.pop_back();
        continue;
      }
      // The loop goes on after a defeat, so the candidate can still remove other members that it
      // beats.
      if (preference == Preference::Second) dominated = true;
      ++j;
    }
    if (!dominated) best.push_back(k);
  }
  if (best.empty()) return list;
  std::vector<const Candidate*> chosen;
  chosen.reserve(best.size());
  for (std::size_t k : best) chosen.push_back(list[k]);
  return chosen;
}

// Replaces an argument's type list by the parameter type when the list holds it: literal 5 passed
// to f(long) becomes long. A list that reached the parameter by conversion alone stays a list.
void narrowArguments(const Candidate& winner, TypeVector& arguments) {
  const std::vector<Param> params = parametersFor(winner.type, arguments.size());
  for (std::size_t i = 0; i < arguments.size() && i < params.size(); ++i) {
    if (arguments[i].typeListContains(params[i].type)) arguments[i] = params[i].type;
  }
}

// Zero stands both for a function without parameters and for a symbol with no function declaration
// behind it, so chooseGetter accepts the latter too.
std::size_t declaredParameterCount(const Symbol& symbol) {
  if (symbol.kind != symbol_table::Entity || symbol.node == nullptr) return 0;
  auto* function = parser::nodeAs<parser::FunctionDeclaration>(parser::symbolNode(symbol));
  return function ? function->params.size() : 0;
}

// Takes the first overload with the wanted count, or null when there is none; a symbol that is not
// overloaded has to pass the same test.
SymbolPtr chooseAccessor(const SymbolPtr& symbol, std::size_t parameterCount) {
  if (!symbol) return nullptr;
  if (symbol->kind == symbol_table::OverloadedKind) {
    for (const SymbolPtr& overload : symbol_table::getOverloadSet(*symbol)) {
      if (declaredParameterCount(*overload) == parameterCount) return overload;
    }
    return nullptr;
  }
  return declaredParameterCount(*symbol) == parameterCount ? symbol : nullptr;
}

class OverloadChooserImpl final : public IOverloadChooser {
 public:
  explicit OverloadChooserImpl(TypeConversionRules& rules) : rules_(&rules) {}

  // Both forms of choose run the same template, since they differ in the container alone.
  // argumentTypes is changed in place when one winner is found.
  Maybe<std::vector<SymbolPtr>> choose(TypeVector& argumentTypes, const std::vector<SymbolPtr>& overloads,
                                       const CandidateAdjuster& adjust) override {
    return chooseAmong(argumentTypes, overloads.begin(), overloads.end(), adjust);
  }

  Maybe<std::vector<SymbolPtr>> choose(TypeVector& argumentTypes, const symbol_table::SymbolSet& overloads,
                                       const CandidateAdjuster& adjust) override {
    return chooseAmong(argumentTypes, overloads.begin(), overloads.end(), adjust);
  }

  // A setter declares one parameter and a getter none, and that is all that tells them apart here.
  SymbolPtr chooseSetter(const SymbolPtr& symbol) override { return chooseAccessor(symbol, 1); }
  SymbolPtr chooseGetter(const SymbolPtr& symbol) override { return chooseAccessor(symbol, 0); }

 private:
  template <typename It>
  Maybe<std::vector<SymbolPtr>> chooseAmong(TypeVector& arguments, It begin, It end, const CandidateAdjuster& adjust) {
    // With this exit taken, front() at the end is valid.
    if (begin == end) return std::nullopt;
    std::vector<Candidate> candidates;
    candidates.reserve(static_cast<std::size_t>(std::distance(begin, end)));
    for (It it = begin; it != end; ++it) {
      const SymbolPtr& symbol = *it;
      KelvType type = TypeCreator::typeOfSymbol(*symbol);
      // One overload that is not callable gives up the whole choice; it is not skipped. The test
      // comes before the adjuster, which may change the tag, so fitsCount looks at it again.
      if (type.getTag() != KelvType::Callable) return std::nullopt;
      if (adjust) adjust(&type, symbol.get());
      candidates.push_back({symbol, std::move(type)});
    }
    const std::size_t n = arguments.size();

    // Addresses are taken after candidates is complete, as a later push could move its elements.
    std::vector<const Candidate*> exact;
    exact.reserve(candidates.size());
    for (const Candidate& candidate : candidates) {
      if (fitsCount(candidate, n) && allArguments(candidate, arguments, [](const KelvType& a, const Param& p) {
            return matchesExactlyOrMember(a, p);
          })) {
        exact.push_back(&candidate);
      }
    }
    if (!exact.empty()) return finish(exact, arguments);

    // Tried when nothing matched exactly, so a conversion never competes with an exact match. The
    // variadic flag is ignored and the argument must convert to the parameter's own type.
    std::vector<const Candidate*> converting;
    converting.reserve(candidates.size());
    for (const Candidate& candidate : candidates) {
      if (fitsCount(candidate, n) && allArguments(candidate, arguments, [this](const KelvType& a, const Param& p) {
            return rules_->isImplicitlyConvertible(a, p.type);
          })) {
        converting.push_back(&candidate);
      }
    }
    if (!converting.empty()) return finish(converting, arguments);

    // No overload accepts the types, yet one is returned so that the caller has something to check
    // the call against. A returned symbol is thus no proof that the call fits, and the arguments
    // are not narrowed.
    for (const Candidate& candidate : candidates) {
      if (fitsCount(candidate, n)) return std::vector<SymbolPtr>{candidate.symbol};
    }
    return std::vector<SymbolPtr>{candidates.front().symbol};
  }

  // The count is tested before the types, so allArguments sees just the candidates that accept n
  // arguments.
  static bool fitsCount(const Candidate& candidate, std::size_t n) {
    return candidate.type.getTag() == KelvType::Callable && candidate.type.acceptsArgumentCount(n);
  }

  // As parametersFor, one parameter at a time: most candidates fail early.
  template <typename Match>
  static bool allArguments(const Candidate& candidate, const TypeVector& arguments, Match match) {
    const std::size_t n = arguments.size();
    const auto types = candidate.type.getParameterTypes(n);
    // Guards the indexing below when the parameter list cannot be laid out for n arguments.
    if (types->size() != n) return false;
    // The flag has to follow the same rule as in parametersFor, or a candidate could pass here and
    // then be compared under different slots.
    const bool exactCount = candidate.type.getParameterCount() == n;
    const std::uint64_t variadic = candidate.type.getVariadicParameterIndex();
    for (std::size_t i = 0; i < n; ++i) {
      if (!match(arguments[i], Param{(*types)[i], exactCount && variadic == i})) return false;
    }
    return true;
  }

  // Narrowing needs a single winner: with a tie there is no one parameter type to settle on, so
  // the lists are left whole.
  static std::vector<SymbolPtr> finish(const std::vector<const Candidate*>& passed, TypeVector& arguments) {
    const std::vector<const Candidate*> best = mostSpecific(passed, arguments);
    if (best.size() == 1) narrowArguments(*best.front(), arguments);
    std::vector<SymbolPtr> symbols;
    symbols.reserve(best.size());
    for (const Candidate* candidate : best) symbols.push_back(candidate->symbol);
    return symbols;
  }

  // Borrowed, and used in the conversion stage alone.
  TypeConversionRules* rules_;
};

}  // namespace

// The chooser keeps the address of rules, which must outlive it.
std::unique_ptr<IOverloadChooser> createOverloadChooser(TypeConversionRules& rules) {
  return std::make_unique<OverloadChooserImpl>(rules);
}

}  // namespace kelv::frontend
