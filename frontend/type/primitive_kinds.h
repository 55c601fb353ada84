#pragma once
#include <cstdint>
#include <string>

namespace kelv::frontend {

// Payload of a tag-2 type. Ids 2 to 16 are the primitive value types; 1 and 17 to 21 are
// keyword types (19 to 21 appear only as generic-parameter constraints).
enum PrimitiveKind : std::uint32_t {
  NoPrimitive = 0,
  ExternalKind = 1,
  VoidKind = 2,
  NullKind = 3,
  StringKind = 4,
  BoolKind = 5,
  ByteKind = 6,
  SignedByteKind = 7,
  ShortKind = 8,
  UnsignedShortKind = 9,
  IntKind = 10,
  UnsignedIntKind = 11,
  LongKind = 12,
  UnsignedLongKind = 13,
  FloatKind = 14,
  DoubleKind = 15,
  CharKind = 16,
  AutoKind = 17,
  UnknownKind = 18,
  StarKind = 19,
  EnumKeywordKind = 20,
  FunctionKeywordKind = 21,
};

// The names passes compare with and build symbols from.
namespace type_names {
inline const std::string kUnknown = "?";
inline const std::string kStar = "*";
inline const std::string kAuto = "auto";
inline const std::string kBool = "bool";
inline const std::string kByte = "byte";
inline const std::string kChar = "char";
inline const std::string kDouble = "double";
inline const std::string kExternal = "external";
inline const std::string kFloat = "float";
inline const std::string kInt = "int";
inline const std::string kLong = "long";
inline const std::string kNull = "null";
inline const std::string kShort = "short";
inline const std::string kSignedByte = "signed byte";
inline const std::string kString = "string";
inline const std::string kUnsignedInt = "unsigned int";
inline const std::string kUnsignedLong = "unsigned long";
inline const std::string kUnsignedShort = "unsigned short";
inline const std::string kVoid = "void";
inline const std::string kFunction = "function";
inline const std::string kEnum = "enum";
// Keyword names of declaration kinds.
inline const std::string kEnumKeyword = "enum";
inline const std::string kClassKeyword = "class";
inline const std::string kModuleKeyword = "module";
// Texts of types without a name of their own.
inline const std::string kErrorText = "<ERROR>";
inline const std::string kOverloadText = "<OVERLOAD>";
inline const std::string kLabelText = "<LABEL>";
inline const std::string kMixedArrayText = "<MIXED_ARRAY>";
// Reserved member and symbol names.
inline const std::string kConstructorName = "<this>";
inline const std::string kStaticConstructorName = "<this-static>";
inline const std::string kExportName = "<export>";
inline const std::string kImportName = "<import>";
inline const std::string kFakeName = "<FAKE>";
}  // namespace type_names

// Throws std::out_of_range for a name that is none of the 21 built-in type names.
std::uint32_t primitiveKindByName(const std::string& name);
// Throws std::out_of_range for an id above 21; "<NONE>" for 0.
const std::string& primitiveName(std::uint32_t id);
// Without throwing: whether the name is a built-in type name.
bool isPrimitiveTypeName(const std::string& name);
// The kind of a built-in type name, NoPrimitive for any other name (one lookup).
std::uint32_t findPrimitiveKind(const std::string& name);
inline bool isPrimitiveKind(std::uint32_t id) { return id >= VoidKind && id <= CharKind; }

}  // namespace kelv::frontend
