/*
 * Walks the syntax tree of each program and hands the call and new expressions it visits to a
 * packer, which does the conversion. The converter holds no state besides the packer, so run can
 * be called again with other programs.
 */
#include "frontend/variadic/variadic_parameters_converter.h"

#include "parser/ast/visitor.h"

namespace kelv::frontend {
namespace {

// Inner calls are packed before the calls that contain them: children first.
class VariadicParametersConverterImpl : public IVariadicParametersConverter,
                                        private parser::VisitorVisitChildrenByDefault {
 public:
  explicit VariadicParametersConverterImpl(std::unique_ptr<IVariadicParametersOptimizeGenerator> packer)
      : packer_(std::move(packer)) {}

  void run(Programs& programs) override {
    for (auto& program : programs) program->accept(*this);
  }

 private:
  using VisitorVisitChildrenByDefault::visit;

  void visit(parser::CallExpression& node) override {
    // Must come before the packer: in f(g(1)) the call to g is converted first, so f is converted
    // with its argument already in final form.
    visitChildren(node);
    packer_->convertCall(node);
  }

  void visit(parser::NewExpression& node) override {
    visitChildren(node);
    packer_->convertNew(node);
  }

  std::unique_ptr<IVariadicParametersOptimizeGenerator> packer_;
};

}  // namespace

std::unique_ptr<IVariadicParametersConverter> createVariadicParametersConverter(StdlibSymbols& stdlib,
                                                                               PrimitiveWrapperMapper& wrapperMapper,
                                                                               TransformationHelper& helper) {
  // The converter takes ownership of the packer built here.
  return std::make_unique<VariadicParametersConverterImpl>(
      createVariadicParametersOptimizeGenerator(stdlib, wrapperMapper, helper));
}

}  // namespace kelv::frontend
