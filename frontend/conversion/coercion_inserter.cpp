/*
 * Supplies a coercion inserter whose two whole-program passes have empty bodies, so calling them
 * in either order adds no conversions and leaves the programs unchanged.
 */
#include "frontend/conversion/coercion_inserter.h"

namespace kelv::frontend {
namespace {

class CoercionInserterImpl final : public ICoercionInserter {
 public:
  void insertGenericCallCoercions(Programs&) override {}
  void insertParameterConversions(Programs&) override {}
};

}  // namespace

std::unique_ptr<ICoercionInserter> createCoercionInserter(ITypeUtils&, TransformationHelper&,
                                                          IConversionGenerator&) {
  return std::make_unique<CoercionInserterImpl>();
}

}  // namespace kelv::frontend
