/*
 * Supplies a generator for which run adds no code to the programs. The factory reads neither the
 * interface info nor the helpers and keeps no reference to them, so the object can outlive them
 * all. Repeated runs have no effect either.
 */
#include "frontend/rtti/multi_impl_interface_code_generator.h"

namespace kelv::frontend {
namespace {

class MultiImplInterfaceCodeGeneratorImpl final : public IMultiImplInterfaceCodeGenerator {
 public:
  void run(Programs&) override {}
};

}  // namespace

std::unique_ptr<IMultiImplInterfaceCodeGenerator> createMultiImplInterfaceCodeGenerator(StdlibSymbols&, ITypeUtils&,
                                                                                        MultiImplInterfaceInfo&,
                                                                                        TransformationHelper&,
                                                                                        IRttiGeneratorHelper&) {
  return std::make_unique<MultiImplInterfaceCodeGeneratorImpl>();
}

}  // namespace kelv::frontend
