#include "frontend/sema/inheritance_validator.h"

#include <vector>

#include "compiler/diagnostics/error_reporter.h"
#include "frontend/sema/sema_diagnostics.h"
#include "frontend/type/modifiers_resolver.h"
#include "parser/ast/global_annotations.h"
#include "parser/ast/nodes.h"
#include "parser/ast/queries.h"
#include "parser/ast/type_printer.h"
#include "symbol_table/symbol.h"

namespace kelv::frontend {

namespace {

using symbol_table::Struct;

Struct* structOf(const std::shared_ptr<symbol_table::Symbol>& symbol) {
  if (!symbol) return nullptr;
  if (symbol->kind != symbol_table::ClassKind && symbol->kind != symbol_table::InterfaceKind) return nullptr;
  return static_cast<Struct*>(symbol.get());
}

common::SourceLocation declarationLocation(const symbol_table::Symbol& symbol) {
  parser::Node* node = declarationOf(symbol);
  return node ? parser::nodeLocation(*node) : parser::emptyLocation();
}

// The type checker records the named struct on a base reference; until it has, the name is
// resolved as the linker resolved it when it linked the bases.
Struct* baseOf(parser::Type& reference) {
  if (auto bound = global_annotation::getSymbol(reference)) return structOf(bound);
  parser::IdentifierType* head = parser::baseIdentifierType(reference);
  if (!head || head->keyword) return nullptr;
  constexpr std::uint32_t kThroughMergedModules = 1;
  auto named = global_annotation::getSymbol(*head);
  if (named && named->kind != symbol_table::Conflict) return structOf(resolveDottedName(*head, named, kThroughMergedModules));
  return structOf(parser::lookupNamedSymbol(*head, kThroughMergedModules));
}

bool isInterface(const Struct& s) { return s.kind == symbol_table::InterfaceKind; }

class InheritanceValidatorImpl : public IStructInheritanceValidator {
 public:
  InheritanceValidatorImpl(common::ErrorReporter& diagnostics, ModifiersResolver& modifiers)
      : diagnostics_(diagnostics), modifiers_(modifiers) {}

  void validate(parser::Structure& declaration) override {
    Struct* self = structOf(declaration.symbol);
    if (!self) return;
    if (declaration.inherits.empty() && self->bases.empty()) return;
    const std::uint64_t selfNode = graph_.nodeIndex(self);
    Struct* baseClass = !isInterface(*self) && self->hasBaseClass && !self->bases.empty() ? self->bases[0] : nullptr;
    const char* noun = isInterface(*self) ? "Interface" : "Class";
    bool baseClassNamed = false;
    std::vector<common::SourceLocation> classBases;
    for (auto& reference : declaration.inherits) {
      if (!reference) continue;
      Struct* base = baseOf(*reference);
      if (!base) continue;
      if (base == baseClass) baseClassNamed = true;
      const common::SourceLocation at = parser::nodeLocation(*reference);
      parser::Node* baseDeclaration = declarationOf(*base);
      if (baseDeclaration == &declaration.node()) {
        diag::inheritsFromItself(diagnostics_, at, noun, base->name);
        continue;
      }
      if (baseDeclaration && modifiers_.getModifiers(*baseDeclaration).has(FinalModifier)) {
        diag::finalBase(diagnostics_, {at, parser::locationOfModifier(baseDeclaration, FinalModifier)}, base->name);
        continue;
      }
      if (!isInterface(*self) || isInterface(*base)) {
        // Only the first class base takes part: a second one is an error of its own.
        if (isInterface(*base) || classBases.empty()) graph_.addEdge(graph_.nodeIndex(base), selfNode);
        if (!isInterface(*base)) classBases.push_back(at);
        continue;
      }
      diag::interfaceInheritsClass(diagnostics_, {at, declarationLocation(*base)}, self->name, base->name);
    }
    if (classBases.size() > 1) diag::severalClassBases(diagnostics_, classBases);
    // The implicit System.Object base has no reference to name it.
    if (baseClass && !baseClassNamed) graph_.addEdge(graph_.nodeIndex(baseClass), selfNode);
  }

  bool checkCycles() override {
    if (!graph_.hasCycle()) return true;
    for (const auto& component : graph_.findStronglyConnectedComponents()) {
      std::vector<common::SourceLocation> locations;
      for (std::uint64_t index : component) {
        Struct* member = graph_.values[index];
        auto* declaration = dynamic_cast<parser::Structure*>(declarationOf(*member));
        if (!declaration) continue;
        for (auto& reference : declaration->inherits) {
          if (!reference) continue;
          Struct* base = baseOf(*reference);
          if (!base) continue;
          const std::uint64_t baseNode = graph_.findNode(base);
          if (baseNode != DirectedGraphBase::kNoNode && component.count(baseNode)) {
            locations.push_back(parser::nodeLocation(*reference));
          }
        }
      }
      diag::cyclicInheritance(diagnostics_, locations);
    }
    return false;
  }

  bool addToDependencyGraph(DirectedGraph<symbol_table::Symbol*>& graph) override {
    for (std::uint64_t index : graph_.liveNodes()) {
      Struct* base = graph_.values[index];
      if (isInterface(*base) || !isDeclaredInModule(declarationOf(*base))) continue;
      const std::uint64_t from = graph.nodeIndex(base);
      for (std::uint64_t successor : graph_.node(index)) {
        Struct* derived = graph_.values[successor];
        if (!isDeclaredInModule(declarationOf(*derived))) continue;
        graph.addEdge(from, graph.nodeIndex(derived));
        if (graph.hasCycle()) {
          diag::cyclicDependency(diagnostics_, declarationLocation(*derived), derived->name);
          return false;
        }
      }
    }
    return true;
  }

 private:
  common::ErrorReporter& diagnostics_;
  ModifiersResolver& modifiers_;
  DirectedGraph<Struct*> graph_;
};

}  // namespace

std::unique_ptr<IStructInheritanceValidator> createInheritanceValidator(common::ErrorReporter& diagnostics,
                                                                        ModifiersResolver& modifiers, ITypeUtils&) {
  return std::make_unique<InheritanceValidatorImpl>(diagnostics, modifiers);
}

}  // namespace kelv::frontend
