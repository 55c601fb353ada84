#pragma once
#include <memory>

namespace kelv::symbol_table {
class Symbol;
}

namespace kelv::frontend {

class KelvType;
class StdlibSymbols;
class TransformationHelper;

// The class whose instances are the descriptors made at run time for one generic
// definition: the same members as a closed descriptor.
class IRuntimeClassOfGenTypeCreator {
 public:
  virtual ~IRuntimeClassOfGenTypeCreator() = default;
  // The new class's symbol; `factory` is the definition's factory function.
  virtual std::shared_ptr<symbol_table::Symbol> create(const KelvType& definition,
                                                       const std::shared_ptr<symbol_table::Symbol>& factory) = 0;
  // A class or interface type not declared inside a module: the class goes to the main program.
  virtual bool isApplicable(const KelvType& definition) const = 0;
  virtual void finish() = 0;
};

std::unique_ptr<IRuntimeClassOfGenTypeCreator> createRuntimeClassOfGenTypeCreator(StdlibSymbols& stdlib,
                                                                                  TransformationHelper& helper);

}  // namespace kelv::frontend
