#pragma once
#include <memory>
#include <string>
#include <vector>

#include "common/source_location.h"

#include "common/directed_graph.h"

namespace kelv::symbol_table {
class Symbol;
}
namespace kelv::parser {
struct Node;
struct ConstructorDeclaration;
}  // namespace kelv::parser

namespace kelv::frontend {

class ModifiersResolver;
class ISemanticAnalysis;

// Adds to the symbol dependency graph what initialization code needs first (an edge X to Y:
// X is initialized before Y) and reports the first cycle through the pass (error 198).
class StaticDependencyValidator {
 public:
  StaticDependencyValidator(ModifiersResolver& modifiers, DirectedGraph<symbol_table::Symbol*>& graph,
                            ISemanticAnalysis& pass)
      : modifiers_(modifiers), graph_(graph), pass_(pass) {}

  // The member depends on its class or module.
  void addOwnerDependency(parser::Node& declaration, symbol_table::Symbol& symbol);
  // The static constructor depends on everything its body can reach.
  void addStaticConstructorDependencies(parser::ConstructorDeclaration& constructor);
  // While an external's or a static field's initializer is visited: it depends on what the
  // referenced symbol needs.
  void addInitializerDependencies(const std::shared_ptr<symbol_table::Symbol>& referenced);

 private:
  void addEdgesAndCheck(const std::vector<symbol_table::Symbol*>& from, symbol_table::Symbol& to,
                        const common::SourceLocation& at, const std::string& name);

  ModifiersResolver& modifiers_;
  DirectedGraph<symbol_table::Symbol*>& graph_;
  ISemanticAnalysis& pass_;
};

}  // namespace kelv::frontend
