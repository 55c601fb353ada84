/*
 * Hands the programs to a private inner object whose run does nothing, so the trees come out
 * exactly as they went in.
 */
#include "frontend/fold/post_dce_transformer.h"

namespace kelv::frontend {

// Folding is not wired yet: the pass leaves the trees as they are.
class PostDceAstTransformer::Inner {
 public:
  void run(Programs&) {}
};

std::unique_ptr<PostDceAstTransformer> PostDceAstTransformer::create(StdlibSymbols& stdlib,
                                                                     ModifiersResolver& modifiers,
                                                                     ITypeUtils& typeUtils,
                                                                     TransformationHelper& helper, DceResult& state) {
  return std::make_unique<PostDceAstTransformer>(stdlib, modifiers, typeUtils, helper, state);
}

// The arguments are accepted but not kept. Inner is created here because run dereferences it
// without a test.
PostDceAstTransformer::PostDceAstTransformer(StdlibSymbols&, ModifiersResolver&, ITypeUtils&, TransformationHelper&,
                                             DceResult&)
    : inner_(std::make_unique<Inner>()) {}

// Defaulted after the definition of Inner, as destroying the owned object needs its complete type.
PostDceAstTransformer::~PostDceAstTransformer() = default;

void PostDceAstTransformer::run(Programs& programs) { inner_->run(programs); }

}  // namespace kelv::frontend
