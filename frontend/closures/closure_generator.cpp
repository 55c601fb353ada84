#include "frontend/closures/closure_generator.h"

namespace kelv::frontend {
namespace {

class ClosureGeneratorImpl : public IClosureGenerator {
 public:
  bool needsClosure(const parser::MemberExpression&) override { return false; }
  void generateClosure(parser::MemberExpression&, parser::Node*, std::unique_ptr<parser::Expression>&) override {}
};

}  // namespace

std::unique_ptr<IClosureGenerator> createClosureGenerator(StdlibSymbols&, ModifiersResolver&, ITypeUtils&,
                                                          TransformationHelper&) {
  return std::make_unique<ClosureGeneratorImpl>();
}

}  // namespace kelv::frontend
