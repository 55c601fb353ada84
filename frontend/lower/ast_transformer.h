#pragma once
#include <memory>
#include <unordered_set>

#include "common/directed_graph.h"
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

// The interfaces implemented several times with different generic arguments.
class MultiImplInterfaceInfo {
 public:
  explicit MultiImplInterfaceInfo(StdlibSymbols& stdlib) : stdlib_(&stdlib) {}

  // A method of a generic interface that some class implements more than once, or an
  // override of one: it is named once per type argument list.
  bool isMultiImplInterfaceMethod(const void* method) const { return methods.count(method) != 0; }

  std::unordered_set<const void*> interfaces;
  std::unordered_set<const void*> implementors;
  std::unordered_set<const void*> methods;

 private:
  StdlibSymbols* stdlib_;
};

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
  virtual std::unique_ptr<MultiImplInterfaceInfo> transform(Programs& programs) = 0;
  virtual void transformAfterDce(Programs& programs, DceResult& state) = 0;
  virtual TransformationContextPtr takeTransformationContext() = 0;

  static std::unique_ptr<IAstTransformer> create(StdlibSymbols& stdlib, PrimitiveWrapperMapper& wrappers,
                                                 ModifiersResolver& modifiers, IFileTypes& fileTypes,
                                                 ITypeUtils& typeUtils, TypeCheckerServices& services,
                                                 IEnumUtils& enumUtils,
                                                 DirectedGraph<symbol_table::Symbol*>& dependencyGraph, Dce& dce);
};

}  // namespace kelv::frontend
