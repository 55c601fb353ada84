#pragma once
#include <memory>
#include <string>
#include <vector>

#include "common/directed_graph.h"
#include "common/source_location.h"
#include "frontend/programs.h"

namespace kelv::common {
class ErrorReporter;
}
namespace kelv::symbol_table {
class Symbol;
}
namespace kelv::parser {
struct ExternalDeclarator;
struct VariableDeclarator;
struct ModuleDeclaration;
}  // namespace kelv::parser

namespace kelv::frontend {

class StdlibSymbols;
class PrimitiveWrapperMapper;
class ModifiersResolver;
class IFileTypes;
class ITypeUtils;
class IOverloadChooser;
class IEnumUtils;
struct TypeCheckerServices;

// Declaration, inheritance and static-initialization rules; fills the symbol dependency graph
// and the list of static constructors declared in modules.
class ISemanticAnalysis {
 public:
  virtual ~ISemanticAnalysis() = default;
  // The result is informational: false when the inheritance graph or its copy into the
  // dependency graph has a cycle.
  virtual bool run(Programs& programs) = 0;

  // Context asked by the validators the pass owns.
  virtual parser::ExternalDeclarator* currentExternalDeclarator() const = 0;
  virtual parser::VariableDeclarator* currentStaticFieldDeclarator() const = 0;
  // Error 198; later cycles are no longer reported.
  virtual void reportCyclicDependency(const common::SourceLocation& at, const std::string& fqn) = 0;
  virtual bool hasErrors() const = 0;
  virtual const std::string& qualifiedNamePrefix() const = 0;
  virtual parser::ModuleDeclaration* currentModuleDeclaration() const = 0;
  virtual bool inStaticContext() const = 0;

  static std::unique_ptr<ISemanticAnalysis> create(StdlibSymbols& stdlib, PrimitiveWrapperMapper& wrappers,
                                                   ModifiersResolver& modifiers, IFileTypes& fileTypes,
                                                   ITypeUtils& typeUtils, TypeCheckerServices& services,
                                                   IOverloadChooser& overloadChooser,
                                                   DirectedGraph<symbol_table::Symbol*>& dependencyGraph,
                                                   std::vector<symbol_table::Symbol*>& staticConstructors,
                                                   common::ErrorReporter& diagnostics);
};

}  // namespace kelv::frontend
