#pragma once
#include <cstdint>
#include <string>
#include <unordered_map>
#include <unordered_set>

#include "frontend/type/kelv_type.h"

namespace kelv::frontend {

// The conversions between the built-in types, written down as tables. Each table is built
// once on first use and never changed.

using PrimitiveTypeSet = std::unordered_set<KelvType>;
// Target type to the source types that convert to it implicitly.
const std::unordered_map<KelvType, PrimitiveTypeSet>& implicitPrimitiveTable();
// True when `to` is a key of the implicit table and `from` is in its set.
bool primitiveConvertsTo(const KelvType& from, const KelvType& to);

// Keys of the explicit cast table that hold the operand types of unary operators.
inline const std::string kUnaryOperandKey = "__UNARY__";
inline const std::string kUnaryNotOperandKey = "__UNARY_NOT__";
// Source type name to the names it may be cast to beyond the implicit conversions.
const std::unordered_map<std::string, std::unordered_set<std::string>>& primitiveTypeTable();
// True when the table has the key and its set holds the name.
bool primitiveTypeTableHas(const std::string& key, const std::string& name);

// Overload preference of a primitive parameter type, 1 best; 0 for a type without a rank.
const std::unordered_map<KelvType, std::uint32_t>& primitiveRankTable();
std::uint32_t primitiveRank(const KelvType& type);
// Orders the widening lists only.
const std::unordered_map<KelvType, std::uint32_t>& wideningRankTable();

// Each integral type to the numeric types it converts to implicitly, other than itself and
// float, in widening-rank order.
const std::unordered_map<KelvType, KelvType::TypeSet>& integralWideningLists();
bool isIntegralType(const KelvType& type);

}  // namespace kelv::frontend
