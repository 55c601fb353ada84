/*
 * Supplies a nullable pass that leaves the trees untouched. The factory ignores its services and
 * hands the caller sole ownership of a stateless object.
 */
#include "frontend/nullable/nullable_transformer.h"

namespace kelv::frontend {
namespace {

class NullableTransformerImpl : public INullableTransformer {
 public:
  void transform(Programs&) override {}
};

}  // namespace

std::unique_ptr<INullableTransformer> createNullableTransformer(StdlibSymbols&, TransformationHelper&,
                                                                ModifiersResolver&, TransformUtils&, IAstSplitter&) {
  return std::make_unique<NullableTransformerImpl>();
}

}  // namespace kelv::frontend
