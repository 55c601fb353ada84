#pragma once
#include <memory>

#include "common/directed_graph.h"
#include "frontend/dce/multi_impl_interface_info.h"
#include "frontend/programs.h"

namespace kelv::symbol_table {
class Symbol;
}

namespace kelv::frontend {

class StdlibSymbols;
class PrimitiveWrapperMapper;
class ModifiersResolver;
class IFileTypes;
class ITypeUtils;
class IEnumUtils;
class Dce;
struct DceResult;
struct TypeCheckerServices;

// State shared by the lowering passes and handed to the code generator.
struct TransformationContext;
struct TransformationContextDeleter {
  void operator()(TransformationContext* context) const;
};
using TransformationContextPtr = std::unique_ptr<TransformationContext, TransformationContextDeleter>;

// The ordered pipeline of lowering passes.
class IAstTransformer {
 public:
  virtual ~IAstTransformer() = default;
  // Phase 1, before elimination; appends the internal program to the programs. Returns the
  // record of multiply implemented interfaces the first usage analysis found.
  virtual std::unique_ptr<MultiImplInterfaceInfo> transform(Programs& programs) = 0;
  // Phase 2, on what elimination kept.
  virtual void postDce(Programs& programs, DceResult& state) = 0;
  // Moves the context out: the caller keeps it for code generation; a second call gives null.
  virtual TransformationContextPtr takeContext() = 0;

  static std::unique_ptr<IAstTransformer> create(StdlibSymbols& stdlib, PrimitiveWrapperMapper& wrappers,
                                                 ModifiersResolver& modifiers, IFileTypes& fileTypes,
                                                 ITypeUtils& typeUtils, TypeCheckerServices& services,
                                                 IEnumUtils& enumUtils,
                                                 DirectedGraph<symbol_table::Symbol*>& dependencyGraph, Dce& dce);
};

}  // namespace kelv::frontend
