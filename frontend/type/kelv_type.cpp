#include "frontend/type/kelv_type.h"

#include "common/hashing.h"

namespace kelv::frontend {

KelvType::KelvType(KelvType&& other) noexcept
    : tag_(other.tag_), number_(other.number_), object_(std::move(other.object_)) {
  other.tag_ = None;
  other.number_ = 0;
}

KelvType& KelvType::operator=(KelvType&& other) noexcept {
  if (this != &other) {
    tag_ = other.tag_;
    number_ = other.number_;
    object_ = std::move(other.object_);
    other.tag_ = None;
    other.number_ = 0;
  }
  return *this;
}

const KelvType& KelvType::noneType() {
  static const KelvType none;
  return none;
}

const KelvType& KelvType::errorType() {
  static const KelvType error = fromTag(Error);
  return error;
}

KelvType KelvType::fromTag(std::uint32_t tag) {
  KelvType type;
  type.tag_ = tag;
  return type;
}

bool KelvType::operator==(const KelvType& other) const {
  return tag_ == other.tag_ && number_ == other.number_ && object_ == other.object_;
}

std::uint64_t KelvType::hash() const {
  std::uint64_t h = common::kHashSeed;
  common::hashCombine(h, tag_);
  common::hashCombine(h, number_);
  common::hashCombine(h, reinterpret_cast<std::uintptr_t>(object_.get()));
  return h;
}

std::string KelvType::toString() const {
  switch (tag_) {
    case None: return "<NONE>";
    case Error: return "<ERROR>";
    case ModuleType: return "module";
    case Overload: return "<OVERLOAD>";
    case LabelType: return "<LABEL>";
    case MixedArray: return "external[]";
    case MixedDictionary: return "System.Dictionary<external>";
    default: return "<TYPE>";
  }
}

std::shared_ptr<symbol_table::Symbol> KelvType::getSymbol() const { return nullptr; }
std::uint32_t KelvType::getOptionalKind() const { return 0; }
bool KelvType::isExternal() const { return false; }
bool KelvType::isInterfaceType() const { return false; }
bool KelvType::isBaseStructOf(const KelvType&) const { return false; }

}  // namespace kelv::frontend
