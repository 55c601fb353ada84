#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace kelv::symbol_table {
class Symbol;
}

namespace kelv::frontend {

// The value that denotes a type: a tag and a payload (a number or a shared type object).
class KelvType {
 public:
  enum Tag : std::uint32_t {
    None = 0,
    Array = 1,
    Primitive = 2,
    Callable = 3,
    Struct = 4,
    Enum = 5,
    GenericParameter = 6,
    Optional = 7,
    Error = 8,
    ModuleType = 9,
    Overload = 10,
    LabelType = 11,
    MixedArray = 12,
    NestedExternalArray = 13,
    NestedExternalDictionary = 14,
    MixedDictionary = 15,
    TypeList = 16,
  };

  KelvType() = default;
  KelvType(const KelvType&) = default;
  KelvType& operator=(const KelvType&) = default;
  KelvType(KelvType&& other) noexcept;
  KelvType& operator=(KelvType&& other) noexcept;

  static const KelvType& noneType();
  static const KelvType& errorType();
  static KelvType fromTag(std::uint32_t tag);

  std::uint32_t getTag() const { return tag_; }
  bool operator==(const KelvType& other) const;
  bool operator!=(const KelvType& other) const { return !(*this == other); }
  std::uint64_t hash() const;
  std::string toString() const;

  std::shared_ptr<symbol_table::Symbol> getSymbol() const;
  std::uint32_t getOptionalKind() const;
  bool isExternal() const;
  bool isInterfaceType() const;
  bool isBaseStructOf(const KelvType& other) const;

 private:
  std::uint32_t tag_ = None;
  std::uint64_t number_ = 0;
  std::shared_ptr<const void> object_;
};

}  // namespace kelv::frontend

template <>
struct std::hash<kelv::frontend::KelvType> {
  std::size_t operator()(const kelv::frontend::KelvType& type) const { return static_cast<std::size_t>(type.hash()); }
};
