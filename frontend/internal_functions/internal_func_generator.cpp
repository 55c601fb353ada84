/*
 * Supplies a generator that does nothing: generate leaves the declaration as it is, the length
 * getter answers null for each type, and the factory ignores both its arguments.
 */
#include "frontend/internal_functions/internal_func_generator.h"

namespace kelv::frontend {
namespace {

class InternalFuncGeneratorImpl : public IInternalFuncGenerator {
 public:
  void generate(parser::FunctionDeclaration&) override {}
  std::shared_ptr<symbol_table::Symbol> getFunctionLengthGetter(const KelvType&) override { return nullptr; }
};

}  // namespace

std::unique_ptr<IInternalFuncGenerator> createInternalFuncGenerator(StdlibSymbols&, TransformationHelper&) {
  return std::make_unique<InternalFuncGeneratorImpl>();
}

}  // namespace kelv::frontend
