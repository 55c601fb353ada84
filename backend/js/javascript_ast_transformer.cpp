/*
 * Supplies the JavaScript tree pass as one that changes nothing: create ignores its three
 * arguments and returns an object whose run has an empty body, so the trees stay as they were.
 */
#include "backend/js/javascript_ast_transformer.h"

namespace kelv::backend::js {

namespace {

class JavaScriptAstTransformerImpl : public IJavaScriptAstTransformer {
 public:
  void run(frontend::Programs&, parser::Program*) override {}
};

}  // namespace

std::unique_ptr<IJavaScriptAstTransformer> IJavaScriptAstTransformer::create(frontend::ModifiersResolver&,
                                                                             frontend::TransformationContext*,
                                                                             frontend::DceResult&) {
  return std::make_unique<JavaScriptAstTransformerImpl>();
}

}  // namespace kelv::backend::js
