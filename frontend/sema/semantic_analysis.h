#pragma once
#include <memory>
#include <vector>

#include "common/directed_graph.h"
#include "frontend/programs.h"

namespace kelv::common {
class ErrorReporter;
}
namespace kelv::symbol_table {
class Symbol;
}

namespace kelv::frontend {

class StdlibSymbols;
class PrimitiveWrapperMapper;
class ModifiersResolver;
class IFileTypes;
class ITypeUtils;
class IOverloadChooser;
class IEnumUtils;
struct TypeCheckerServices;

// Declaration, inheritance, override and generic rules.
class ISemanticAnalysis {
 public:
  virtual ~ISemanticAnalysis() = default;
  virtual void run(Programs& programs) = 0;

  static std::unique_ptr<ISemanticAnalysis> create(
      StdlibSymbols& stdlib, PrimitiveWrapperMapper& wrappers, ModifiersResolver& modifiers, IFileTypes& fileTypes,
      ITypeUtils& typeUtils, TypeCheckerServices& services, IOverloadChooser& overloadChooser,
      DirectedGraph<symbol_table::Symbol*>& dependencyGraph, std::vector<symbol_table::Symbol*>& staticConstructors,
      common::ErrorReporter& diagnostics);
};

}  // namespace kelv::frontend
