/*
 * Answers which built-in types convert to which, implicitly or by cast, and ranks them for
 * choosing between candidates. Two hand-written tables hold the conversion rules: the implicit one
 * is keyed by target type, the cast one by source type name, so their lookups run in opposite
 * directions. Two rank tables turn a written order into numbers. The widening lists are derived by
 * inverting the implicit table and sorting with the widening ranks, so an edit to either changes
 * them too.
 */
#include "frontend/check/primitive_conversions.h"

#include <algorithm>
#include <initializer_list>
#include <vector>

namespace kelv::frontend {

namespace {

using T = KelvType;

// Ranks start at 1, so 0 can only mean that the type is not in the table. In an ascending
// comparison 0 comes before the best rank, so callers that compare must deal with it first.
std::uint32_t rankIn(const std::unordered_map<KelvType, std::uint32_t>& table, const KelvType& type) {
  auto it = table.find(type);
  return it == table.end() ? 0 : it->second;
}

// The position in the list is the rank: the first type gets 1. A type listed twice would keep its
// first rank, and the repeat would still use up a number.
std::unordered_map<KelvType, std::uint32_t> ranksInOrder(std::initializer_list<KelvType> order) {
  std::unordered_map<KelvType, std::uint32_t> ranks;
  std::uint32_t rank = 1;
  for (const KelvType& type : order) ranks.emplace(type, rank++);
  return ranks;
}

// Includes char but not bool or external. These are the sources that get a widening list, and each
// needs an entry in the widening ranks.
const std::vector<KelvType>& integralTypes() {
  static const std::vector<KelvType> types{T::byteType(),          T::signedByteType(),   T::shortType(),
                                           T::unsignedShortType(), T::intType(),          T::unsignedIntType(),
                                           T::longType(),          T::unsignedLongType(), T::charType()};
  return types;
}

}  // namespace

// Read a row as "this target accepts these sources": the short row holds byte, so byte converts to
// short, while the byte row has no short. Every row contains its own key, which makes identity a
// conversion. External is not symmetric: char accepts external, but external does not accept char.
const std::unordered_map<KelvType, PrimitiveTypeSet>& implicitPrimitiveTable() {
  static const std::unordered_map<KelvType, PrimitiveTypeSet> table{
      {T::externalType(),
       {T::externalType(), T::boolType(), T::stringType(), T::byteType(), T::doubleType(), T::intType(), T::shortType(),
        T::signedByteType(), T::unsignedIntType(), T::unsignedShortType(), T::voidType(), T::nullType(),
        T::externalArrayType()}},
      {T::byteType(), {T::byteType(), T::externalType()}},
      {T::signedByteType(), {T::signedByteType(), T::externalType()}},
      {T::charType(), {T::charType(), T::externalType()}},
      {T::shortType(), {T::shortType(), T::externalType(), T::byteType(), T::signedByteType()}},
      {T::unsignedShortType(), {T::unsignedShortType(), T::externalType(), T::byteType(), T::charType()}},
      {T::intType(),
       {T::intType(), T::externalType(), T::byteType(), T::signedByteType(), T::charType(), T::shortType(),
        T::unsignedShortType()}},
      {T::unsignedIntType(),
       {T::unsignedIntType(), T::externalType(), T::byteType(), T::charType(), T::unsignedShortType()}},
      {T::longType(),
       {T::longType(), T::byteType(), T::signedByteType(), T::charType(), T::intType(), T::shortType(),
        T::unsignedIntType(), T::unsignedShortType()}},
      {T::unsignedLongType(),
       {T::unsignedLongType(), T::byteType(), T::charType(), T::unsignedIntType(), T::unsignedShortType()}},
      {T::floatType(),
       {T::floatType(), T::byteType(), T::signedByteType(), T::charType(), T::intType(), T::longType(), T::shortType(),
        T::unsignedIntType(), T::unsignedLongType(), T::unsignedShortType()}},
      {T::doubleType(),
       {T::doubleType(), T::externalType(), T::byteType(), T::signedByteType(), T::charType(), T::floatType(),
        T::intType(), T::longType(), T::shortType(), T::unsignedIntType(), T::unsignedLongType(),
        T::unsignedShortType()}},
      {T::boolType(), {T::boolType(), T::externalType()}},
      {T::stringType(), {T::stringType(), T::externalType()}},
      {T::voidType(), {T::voidType()}},
      {T::nullType(), {T::nullType()}},
  };
  return table;
}

// The argument order matters: byte to int is true, int to byte is false. A target without a row
// gives false even for itself, as with the external array type, which appears only as a source.
bool primitiveConvertsTo(const KelvType& from, const KelvType& to) {
  const auto& table = implicitPrimitiveTable();
  auto it = table.find(to);
  return it != table.end() && it->second.count(from) != 0;
}

// Pairs that already convert implicitly are left out: "byte" does not list "int", and "float" does
// not list "double", while "double" lists "float". The two unary rows are not sources; their sets
// name the operand types accepted. Names must match exactly, including the space in "signed byte".
const std::unordered_map<std::string, std::unordered_set<std::string>>& primitiveTypeTable() {
  static const std::unordered_map<std::string, std::unordered_set<std::string>> table{
      {kUnaryOperandKey,
       {"external", "byte", "char", "double", "float", "int", "long", "short", "signed byte", "unsigned int",
        "unsigned long", "unsigned short"}},
      {kUnaryNotOperandKey, {"external", "byte", "char", "int", "short", "signed byte", "unsigned short"}},
      {"bool", {"bool"}},
      {"string", {"string"}},
      {"void", {}},
      {"external", {}},
      {"byte", {"bool", "signed byte", "char"}},
      {"signed byte", {"bool", "byte", "unsigned short", "unsigned int", "unsigned long", "char"}},
      {"short", {"bool", "signed byte", "byte", "unsigned short", "unsigned int", "unsigned long", "char"}},
      {"unsigned short", {"bool", "signed byte", "byte", "short", "char"}},
      {"int", {"bool", "signed byte", "byte", "short", "unsigned short", "unsigned int", "unsigned long", "char"}},
      {"unsigned int", {"bool", "signed byte", "byte", "short", "unsigned short", "int", "char"}},
      {"long",
       {"bool", "signed byte", "byte", "short", "unsigned short", "int", "unsigned int", "unsigned long", "char"}},
      {"unsigned long",
       {"bool", "signed byte", "byte", "short", "unsigned short", "int", "unsigned int", "long", "char"}},
      {"char", {"bool", "signed byte", "byte", "short"}},
      {"float",
       {"bool", "signed byte", "byte", "short", "unsigned short", "int", "unsigned int", "long", "unsigned long",
        "char"}},
      {"double",
       {"bool", "signed byte", "byte", "short", "unsigned short", "int", "unsigned int", "long", "unsigned long",
        "char", "float"}},
  };
  return table;
}

// False does not rule out a cast by itself, since implicit conversions are mostly absent here:
// "byte" to "int" gives false although primitiveConvertsTo accepts it. An empty row, such as
// "void", answers the same as a missing key.
bool primitiveTypeTableHas(const std::string& key, const std::string& name) {
  const auto& table = primitiveTypeTable();
  auto it = table.find(key);
  return it != table.end() && it->second.count(name) != 0;
}

// The order is a preference, not a size: int is 5, double 7 and long 9, so double beats long. Void
// and null have no entry and therefore rank 0.
const std::unordered_map<KelvType, std::uint32_t>& primitiveRankTable() {
  static const auto table =
      ranksInOrder({T::byteType(), T::signedByteType(), T::shortType(), T::unsignedShortType(), T::intType(),
                    T::unsignedIntType(), T::doubleType(), T::floatType(), T::longType(), T::unsignedLongType(),
                    T::charType(), T::externalType(), T::boolType(), T::stringType()});
  return table;
}

std::uint32_t primitiveRank(const KelvType& type) { return rankIn(primitiveRankTable(), type); }

// Differs from the overload ranks: int comes first here and byte only seventh. Float has a rank
// although the widening lists leave it out.
const std::unordered_map<KelvType, std::uint32_t>& wideningRankTable() {
  static const auto table = ranksInOrder({T::intType(), T::unsignedIntType(), T::doubleType(), T::floatType(),
                                          T::longType(), T::unsignedShortType(), T::byteType(), T::signedByteType(),
                                          T::shortType(), T::unsignedLongType(), T::charType()});
  return table;
}

bool isIntegralType(const KelvType& type) {
  const auto& types = integralTypes();
  return std::find(types.begin(), types.end(), type) != types.end();
}

// Worked example: byte is accepted by short, unsigned short, int, unsigned int, long, unsigned
// long, float and double. Float is dropped and the rest sorted by rank, giving int, unsigned int,
// double, long, unsigned short, short, unsigned long. No list is empty, because double accepts
// every integral type.
const std::unordered_map<KelvType, KelvType::TypeSet>& integralWideningLists() {
  static const std::unordered_map<KelvType, KelvType::TypeSet> lists = [] {
    const auto& ranks = wideningRankTable();
    std::unordered_map<KelvType, KelvType::TypeSet> result;
    for (const KelvType& source : integralTypes()) {
      // The targets of a source are the keys whose set holds it: the inverse of the table.
      std::vector<KelvType> targets;
      for (const auto& [target, sources] : implicitPrimitiveTable()) {
        if (target == source || sources.count(source) == 0) continue;
        // Drops float and external, the other targets that accept integral sources.
        if (!isIntegralType(target) && target != T::doubleType()) continue;
        targets.push_back(target);
      }
      // The hash map yields its keys in no fixed order, so this sort alone makes the lists
      // deterministic. That relies on each target having its own rank; unranked ones would tie at
      // 0 and move to the front.
      std::sort(targets.begin(), targets.end(),
                [&](const KelvType& a, const KelvType& b) { return rankIn(ranks, a) < rankIn(ranks, b); });
      KelvType::TypeSet ordered;
      for (const KelvType& target : targets) ordered.addUnique(target);
      result.emplace(source, std::move(ordered));
    }
    return result;
  }();
  return lists;
}

}  // namespace kelv::frontend
