/*
 * Supplies a phase whose run leaves the programs as they are. The factory keeps none of the
 * services it is handed, so the returned object depends on none of their lifetimes.
 */
#include "frontend/main_phase/main_ast_transform_phase.h"

namespace kelv::frontend {

namespace {

class MainAstTransformPhase : public IMainAstTransformPhase {
 public:
  void run(Programs&) override {}
};

}  // namespace

std::unique_ptr<IMainAstTransformPhase> createMainAstTransformPhase(
    StdlibSymbols&, PrimitiveWrapperMapper&, ModifiersResolver&, ITypeUtils&, TypeCheckerServices&,
    TransformUtils&, TransformationHelper&, IRttiGeneratorHelper&, IClosureGenerator&, IInternalFuncGenerator&,
    IConversionGenerator&) {
  return std::make_unique<MainAstTransformPhase>();
}

}  // namespace kelv::frontend
