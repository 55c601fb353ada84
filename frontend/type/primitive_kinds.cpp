/*
 * Maps primitive type names to kind ids and back. One table, kindsByName, feeds both directions:
 * findPrimitiveKind regroups it by name length and primitiveName inverts it, each once, on first
 * use. A new primitive is therefore added in that table alone, unless its name is longer than the
 * lookup allows.
 */
#include "frontend/type/primitive_kinds.h"

#include <stdexcept>
#include <unordered_map>
#include <vector>

namespace kelv::frontend {

namespace {

const std::unordered_map<std::string, std::uint32_t>& kindsByName() {
  static const std::unordered_map<std::string, std::uint32_t> kinds = {
      {type_names::kExternal, ExternalKind},
      {type_names::kVoid, VoidKind},
      {type_names::kNull, NullKind},
      {type_names::kString, StringKind},
      {type_names::kBool, BoolKind},
      {type_names::kByte, ByteKind},
      {type_names::kSignedByte, SignedByteKind},
      {type_names::kShort, ShortKind},
      {type_names::kUnsignedShort, UnsignedShortKind},
      {type_names::kInt, IntKind},
      {type_names::kUnsignedInt, UnsignedIntKind},
      {type_names::kLong, LongKind},
      {type_names::kUnsignedLong, UnsignedLongKind},
      {type_names::kFloat, FloatKind},
      {type_names::kDouble, DoubleKind},
      {type_names::kChar, CharKind},
      {type_names::kAuto, AutoKind},
      {type_names::kUnknown, UnknownKind},
      {type_names::kStar, StarKind},
      {type_names::kEnum, EnumKeywordKind},
      {type_names::kFunction, FunctionKeywordKind},
  };
  return kinds;
}

}  // namespace

// For names known to be primitive: an unknown one throws std::out_of_range, where
// findPrimitiveKind returns NoPrimitive.
std::uint32_t primitiveKindByName(const std::string& name) { return kindsByName().at(name); }

bool isPrimitiveTypeName(const std::string& name) { return findPrimitiveKind(name) != NoPrimitive; }

// Asked for at every type name: the names by length (at most 14), so that a lookup compares a
// few texts of the right length instead of hashing the name.
std::uint32_t findPrimitiveKind(const std::string& name) {
  struct Entry {
    // Points at the key inside the kindsByName map, which is static and never changes, so the
    // pointer stays valid.
    const std::string* name;
    std::uint32_t kind;
  };
  static constexpr std::size_t kLongest = 14;
  static const std::vector<std::vector<Entry>> byLength = [] {
    // One slot more than the longest length, so that length 14 is itself an index.
    std::vector<std::vector<Entry>> table(kLongest + 1);
    for (const auto& [text, kind] : kindsByName()) {
      if (text.size() > kLongest) throw std::logic_error("primitive type name longer than the lookup allows");
      table[text.size()].push_back({&text, kind});
    }
    return table;
  }();
  // Keeps the index below in range: a name of 15 characters is answered without a comparison.
  if (name.size() > kLongest) return NoPrimitive;
  for (const Entry& entry : byLength[name.size()]) {
    if (*entry.name == name) return entry.kind;
  }
  return NoPrimitive;
}

const std::string& primitiveName(std::uint32_t id) {
  static const std::unordered_map<std::uint32_t, std::string> names = [] {
    std::unordered_map<std::uint32_t, std::string> byId;
    for (const auto& [name, kind] : kindsByName()) byId.emplace(kind, name);
    // NoPrimitive has no entry in the name table, so it gets a printable text here; other unknown
    // ids make at throw.
    byId.emplace(NoPrimitive, "<NONE>");
    return byId;
  }();
  return names.at(id);
}

}  // namespace kelv::frontend
