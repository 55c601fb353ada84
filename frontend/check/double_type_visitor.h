#pragma once
#include <cstdint>

#include "frontend/type/kelv_type.h"

namespace kelv::frontend {

// Walks two types in parallel: pairs of the same shape go to onMatch (which may descend with
// visitNested), any other pair to onMismatch. Type lists are walked member by member unless
// the option of their side keeps them whole.
class DoubleTypeVisitor {
 public:
  static constexpr std::uint32_t kKeepFirstTypeList = 1u << 0;
  static constexpr std::uint32_t kKeepSecondTypeList = 1u << 1;

  explicit DoubleTypeVisitor(std::uint32_t options) : options_(options) {}
  virtual ~DoubleTypeVisitor() = default;

  virtual void onMatch(const KelvType& first, const KelvType& second) = 0;
  virtual void onMismatch(const KelvType& first, const KelvType& second) = 0;

  void visit(const KelvType& first, const KelvType& second);
  // The pairs of components of a matched pair: array elements, callable parameters, return
  // and generic arguments, class generic arguments, optional inner types.
  void visitNested(const KelvType& first, const KelvType& second);

  // Whether the two types have the same shape for the walk.
  static bool shapesMatch(const KelvType& first, const KelvType& second);

 private:
  std::uint32_t options_;
};

}  // namespace kelv::frontend
