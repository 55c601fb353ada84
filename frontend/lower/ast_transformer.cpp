#include "frontend/lower/ast_transformer.h"

namespace kelv::frontend {

struct TransformationContext {};

void TransformationContextDeleter::operator()(TransformationContext* context) const { delete context; }

namespace {

class AstTransformerImpl : public IAstTransformer {
 public:
  explicit AstTransformerImpl(StdlibSymbols& stdlib) : stdlib_(stdlib) {}

  std::unique_ptr<MultiImplInterfaceInfo> transform(Programs&) override {
    return std::make_unique<MultiImplInterfaceInfo>(stdlib_);
  }
  void postDce(Programs&, DceResult&) override {}
  TransformationContextPtr takeContext() override {
    return TransformationContextPtr(new TransformationContext());
  }

 private:
  StdlibSymbols& stdlib_;
};

}  // namespace

std::unique_ptr<IAstTransformer> IAstTransformer::create(StdlibSymbols& stdlib, PrimitiveWrapperMapper&,
                                                         ModifiersResolver&, IFileTypes&, ITypeUtils&,
                                                         TypeCheckerServices&, IEnumUtils&,
                                                         DirectedGraph<symbol_table::Symbol*>&, Dce&) {
  return std::make_unique<AstTransformerImpl>(stdlib);
}

}  // namespace kelv::frontend
