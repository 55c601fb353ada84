#include "frontend/sema/semantic_analysis.h"

namespace kelv::frontend {

namespace {

class SemanticAnalysisImpl : public ISemanticAnalysis {
 public:
  void run(Programs&) override {}
};

}  // namespace

std::unique_ptr<ISemanticAnalysis> ISemanticAnalysis::create(StdlibSymbols&, PrimitiveWrapperMapper&,
                                                              ModifiersResolver&, IFileTypes&, ITypeUtils&,
                                                              TypeCheckerServices&, IOverloadChooser&,
                                                              DirectedGraph<symbol_table::Symbol*>&,
                                                              std::vector<symbol_table::Symbol*>&,
                                                              common::ErrorReporter&) {
  return std::make_unique<SemanticAnalysisImpl>();
}

}  // namespace kelv::frontend
