/*
 * Supplies a generator whose three lookups return a null pointer for whatever type or receiver
 * they get, so a caller must test the result before using it. The object has no state, and create
 * keeps none of its arguments.
 */
#include "frontend/tostring/to_string_generator.h"

namespace kelv::frontend {

namespace {

class ToStringGeneratorImpl final : public ToStringGenerator {
 public:
  std::shared_ptr<symbol_table::Symbol> getToStringForType(const KelvType&) override { return nullptr; }
  std::shared_ptr<symbol_table::Symbol> getToStringForReceiver(parser::MemberExpression&) override { return nullptr; }
  std::shared_ptr<symbol_table::Symbol> getJoinForReceiver(parser::MemberExpression&) override { return nullptr; }
};

}  // namespace

std::unique_ptr<ToStringGenerator> ToStringGenerator::create(StdlibSymbols&, PrimitiveWrapperMapper&,
                                                             TransformationHelper&, TypeUnifier&) {
  return std::make_unique<ToStringGeneratorImpl>();
}

}  // namespace kelv::frontend
