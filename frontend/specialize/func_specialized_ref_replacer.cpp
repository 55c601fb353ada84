/*
 * Supplies a replacer whose run leaves the programs as they are; create keeps none of its
 * arguments, so the returned object depends on nothing and the caller owns it.
 */
#include "frontend/specialize/func_specialized_ref_replacer.h"

namespace kelv::frontend {

namespace {

class FuncSpecializedRefReplacerImpl final : public FuncSpecializedRefReplacer {
 public:
  void run(Programs&) override {}
};

}  // namespace

std::unique_ptr<FuncSpecializedRefReplacer> FuncSpecializedRefReplacer::create(
    StdlibSymbols&, PrimitiveWrapperMapper&, TransformationHelper&, ToStringGenerator&, IInternalFuncGenerator&,
    const std::unordered_map<std::string, int>&) {
  return std::make_unique<FuncSpecializedRefReplacerImpl>();
}

}  // namespace kelv::frontend
