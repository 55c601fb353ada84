/*
 * Supplies a reducer that leaves every expression in place; the object holds no state and no
 * reference to the factory's arguments.
 */
#include "frontend/reduce/expression_reducer.h"

namespace kelv::frontend {
namespace {

class ExpressionReducerImpl : public IExpressionReducer {
 public:
  void reduce(Programs&) override {}
};

}  // namespace

std::unique_ptr<IExpressionReducer> createExpressionReducer(StdlibSymbols&, TransformationHelper&) {
  return std::make_unique<ExpressionReducerImpl>();
}

}  // namespace kelv::frontend
