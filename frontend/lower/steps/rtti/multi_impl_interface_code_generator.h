#pragma once
#include <memory>
#include <vector>

#include "frontend/programs.h"

namespace kelv::parser {
struct InterfaceDeclaration;
}  // namespace kelv::parser

namespace kelv::frontend {

class StdlibSymbols;
class ITypeUtils;
class MultiImplInterfaceInfo;
class TransformationHelper;
class IRttiGeneratorHelper;

// For interfaces a class implements with several instantiations: dispatch methods that
// choose the implementation by the run-time descriptors of the type arguments, and the
// redirection of calls whose receiver type is still open.
class IMultiImplInterfaceCodeGenerator {
 public:
  virtual ~IMultiImplInterfaceCodeGenerator() = default;
  virtual void run(Programs& programs) = 0;
  // The same, given the programs' interface declarations in tree order, as the rtti inserter
  // collects them, which saves a walk of its own.
  virtual void run(Programs& programs, const std::vector<parser::InterfaceDeclaration*>& interfaces) = 0;
  // Whether a run made any code (a dispatch method, a redirected call).
  virtual bool madeCode() const = 0;
};

std::unique_ptr<IMultiImplInterfaceCodeGenerator> createMultiImplInterfaceCodeGenerator(StdlibSymbols& stdlib,
                                                                                        ITypeUtils& typeUtils,
                                                                                        MultiImplInterfaceInfo& info,
                                                                                        TransformationHelper& helper,
                                                                                        IRttiGeneratorHelper& rtti);

}  // namespace kelv::frontend
