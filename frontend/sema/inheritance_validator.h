#pragma once
#include <memory>

#include "common/directed_graph.h"

namespace kelv::common {
class ErrorReporter;
}
namespace kelv::symbol_table {
class Symbol;
}
namespace kelv::parser {
struct Structure;
}

namespace kelv::frontend {

class ModifiersResolver;
class ITypeUtils;

// The extends and implements clauses of classes and interfaces, and the inheritance graph
// over every class and interface met (an edge runs from a base to what inherits from it).
class IStructInheritanceValidator {
 public:
  virtual ~IStructInheritanceValidator() = default;
  virtual void validate(parser::Structure& declaration) = 0;
  // Error 164 per cyclic component; true when there is none.
  virtual bool checkCycles() = 0;
  // Copies base-class edges between classes declared in modules; error 198 and false at the
  // first cycle this closes.
  virtual bool addToDependencyGraph(DirectedGraph<symbol_table::Symbol*>& graph) = 0;
};

std::unique_ptr<IStructInheritanceValidator> createInheritanceValidator(common::ErrorReporter& diagnostics,
                                                                        ModifiersResolver& modifiers,
                                                                        ITypeUtils& typeUtils);

}  // namespace kelv::frontend
