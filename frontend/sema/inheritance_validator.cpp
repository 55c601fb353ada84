/*
 * Checks the bases that classes and interfaces name, one declaration per validate call, and builds
 * a graph with edges from base to derived. validate reports wrong bases at once and adds edges
 * only for accepted ones. checkCycles and addToDependencyGraph read that graph, so they know only
 * the declarations validated before them and belong after the last validate call. A second store,
 * a table of ancestors per struct, is filled recursively and serves to find an interface reached
 * with different generic arguments. Graph and tables live as long as the validator, so one
 * instance has to serve all declarations that may inherit from each other.
 */
#include "frontend/sema/inheritance_validator.h"

#include <algorithm>
#include <unordered_map>
#include <utility>
#include <vector>

#include "common/insertion_ordered_set.h"
#include "compiler/diagnostics/error_reporter.h"
#include "frontend/type/creation/type_creator.h"
#include "frontend/type/type_objects.h"
#include "frontend/type/type_utils.h"
#include "parser/ast/global_annotations.h"
#include "parser/ast/modifiers_resolver.h"
#include "parser/ast/nodes.h"
#include "parser/ast/queries.h"
#include "parser/ast/symbol_node.h"
#include "parser/ast/type_printer.h"
#include "parser/ast/visitor.h"
#include "symbol_table/symbol.h"

namespace kelv::frontend {

namespace {

using symbol_table::Struct;

// The kind test is what makes the cast valid. Callers get null alike for an unbound symbol and for
// one that is neither class nor interface, and skip both.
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
  // A bound symbol is final: if it is no class or interface the result is null, and the name is
  // not looked up again.
  if (auto bound = global_annotation::getSymbol(reference)) return structOf(bound);
  parser::IdentifierType* head = parser::baseIdentifierType(reference);
  if (!head || head->keyword) return nullptr;
  constexpr std::uint32_t kThroughMergedModules = 1;
  auto named = global_annotation::getSymbol(*head);
  // A head bound to a Conflict symbol is not followed; its name is looked up afresh below.
  if (named && named->kind != symbol_table::Conflict)
    return structOf(resolveDottedName(*head, named, kThroughMergedModules));
  return structOf(parser::lookupNamedSymbol(*head, kThroughMergedModules));
}

bool isInterface(const Struct& s) { return s.kind == symbol_table::InterfaceKind; }

// Keyed by struct, in the order the keys were first met.
template <typename V>
class StructMap {
 public:
  // emplace offers the next free position and keeps the old one if the key is known: keys A, B, A
  // give positions 0, 1, 0 and two entries. The returned reference lasts only until a new key is
  // added, since the vector may then move its entries.
  V& operator[](Struct* key) {
    auto [at, added] = index_.emplace(key, entries_.size());
    if (added) entries_.emplace_back(key, V{});
    return entries_[at->second].second;
  }
  typename std::vector<std::pair<Struct*, V>>::const_iterator begin() const { return entries_.begin(); }
  typename std::vector<std::pair<Struct*, V>>::const_iterator end() const { return entries_.end(); }

 private:
  // Entries are never removed, so the positions stored in index_ stay right. Walking this vector
  // keeps the order of reports independent of pointer hashing.
  std::vector<std::pair<Struct*, V>> entries_;
  std::unordered_map<Struct*, std::size_t> index_;  // looked up only, never walked
};

// Every class or interface a struct reaches through its bases, with the types it is reached as.
using AncestorTable = StructMap<common::InsertionOrderedSet<KelvType>>;

class InheritanceValidatorImpl : public IStructInheritanceValidator {
 public:
  InheritanceValidatorImpl(common::ErrorReporter& diagnostics, ModifiersResolver& modifiers, ITypeUtils& typeUtils)
      : diagnostics_(diagnostics), modifiers_(modifiers), typeUtils_(typeUtils) {}

  void validate(parser::Structure& declaration) override {
    Struct* self = structOf(declaration.symbol);
    if (!self) return;
    // A class with only an implicit base has nothing written but a linked base, so it goes on and
    // gets its edge at the end.
    if (declaration.inherits.empty() && self->bases.empty()) return;
    // Called for its reports and for filling the cache; the table itself is not needed here.
    ancestorsOf(*self);
    const std::uint64_t selfNode = graph_.nodeIndex(self);
    // bases[0] is a class only when hasBaseClass is set; otherwise it may be an interface.
    Struct* baseClass = !isInterface(*self) && self->hasBaseClass && !self->bases.empty() ? self->bases[0] : nullptr;
    const char* noun = isInterface(*self) ? "Interface" : "Class";
    bool baseClassNamed = false;
    std::vector<common::SourceLocation> classBases;
    std::vector<std::pair<KelvType, std::vector<common::SourceLocation>>> interfaceTypes;  // in written order
    for (auto& reference : declaration.inherits) {
      if (!reference) continue;
      Struct* base = baseOf(*reference);
      if (!base) continue;
      const common::SourceLocation at = parser::nodeLocation(*reference);
      const KelvType& type = global_annotation::getTypeOrError(*reference);
      if (isInterface(*base) && type.getTag() == KelvType::Struct) {
        // Types are compared with their arguments, so I<A>, I<B>, I<A> make two entries, the first
        // with two locations. This happens before the refusals below, so a refused reference still
        // counts as a repetition.
        auto same = std::find_if(interfaceTypes.begin(), interfaceTypes.end(),
                                 [&type](const auto& entry) { return entry.first == type; });
        if (same == interfaceTypes.end()) same = interfaceTypes.insert(interfaceTypes.end(), {type, {}});
        same->second.push_back(at);
      }
      // Set before the refusals below: otherwise a written base that is refused would get its edge
      // after all from the last line of this method.
      if (base == baseClass) baseClassNamed = true;
      parser::Node* baseDeclaration = declarationOf(*base);
      // No edge is added, so a struct naming itself is reported here and does not show up again in
      // checkCycles.
      if (baseDeclaration == &declaration.node()) {
        diagnostics_.report(diag::InheritsFromItself, {at}, arg::Class_or_Interface(noun), arg::className(base->name));
        continue;
      }
      if (baseDeclaration && modifiers_.getModifiers(*baseDeclaration).has(FinalModifier)) {
        diagnostics_.report(diag::FinalBase, {at, parser::locationOfModifier(baseDeclaration, FinalModifier)},
                            arg::className(base->name));
        continue;
      }
      if (!isInterface(*self) || isInterface(*base)) {
        // Only the first class base takes part: a second one is an error of its own.
        if (isInterface(*base) || classBases.empty()) graph_.addEdge(graph_.nodeIndex(base), selfNode);
        if (!isInterface(*base)) classBases.push_back(at);
        continue;
      }
      diagnostics_.report(diag::InterfaceInheritsClass, {at, declarationLocation(*base)},
                          arg::interfaceName(self->name), arg::nonInterfaceName(base->name));
    }
    if (classBases.size() > 1) diagnostics_.report(diag::SeveralClassBases, classBases);
    for (auto& [type, locations] : interfaceTypes) {
      // The count has to be tested before the interface's own declaration is appended, or a single
      // mention would look like two.
      if (locations.size() < 2) continue;
      if (auto interface = type.getSymbol()) locations.push_back(declarationLocation(*interface));
      diagnostics_.report(diag::InheritedTwice, locations, arg::Class_or_Interface(noun),
                          arg::interfaceName(self->name), arg::inheritFQN(type.toString()));
    }
    // The implicit System.Object base has no reference to name it.
    if (baseClass && !baseClassNamed) graph_.addEdge(graph_.nodeIndex(baseClass), selfNode);
  }

  bool checkCycles() override {
    if (!graph_.hasCycle()) return true;
    for (const auto& component : graph_.findStronglyConnectedComponents()) {
      // Only references that stay inside the component are listed. If A extends B, B extends A and
      // C extends A, the report points into A and B; C is on no cycle and is left out.
      std::vector<common::SourceLocation> locations;
      for (std::uint64_t index : component) {
        Struct* member = graph_.values[index];
        parser::Node* node = declarationOf(*member);
        parser::Structure* declaration = node ? parser::asStructure(*node) : nullptr;
        if (!declaration) continue;
        for (auto& reference : declaration->inherits) {
          if (!reference) continue;
          Struct* base = baseOf(*reference);
          if (!base) continue;
          // A base that was refused may never have become a node, hence the test for kNoNode.
          const std::uint64_t baseNode = graph_.findNode(base);
          if (baseNode != DirectedGraphBase::kNoNode && component.count(baseNode)) {
            locations.push_back(parser::nodeLocation(*reference));
          }
        }
      }
      diagnostics_.report(diag::CyclicInheritance, locations);
    }
    return false;
  }

  bool addToDependencyGraph(DirectedGraph<symbol_table::Symbol*>& graph) override {
    for (std::uint64_t index : graph_.liveNodes()) {
      Struct* base = graph_.values[index];
      // Testing the base is enough to keep interfaces out: validate adds no edge from a class to
      // an interface, so what derives from a class is a class.
      if (isInterface(*base) || !isDeclaredInModule(declarationOf(*base))) continue;
      const std::uint64_t from = graph.nodeIndex(base);
      for (std::uint64_t successor : graph_.node(index)) {
        Struct* derived = graph_.values[successor];
        if (!isDeclaredInModule(declarationOf(*derived))) continue;
        graph.addEdge(from, graph.nodeIndex(derived));
        // Tested after each edge so that the class reported is the one whose edge closed the
        // cycle. This relies on the graph arriving without cycles. On failure the edges copied so
        // far, the closing one included, stay in it.
        if (graph.hasCycle()) {
          diagnostics_.report(diag::CyclicDependency, {declarationLocation(*derived)}, arg::fqn(derived->name));
          return false;
        }
      }
    }
    return true;
  }

 private:
  // Computed once per struct, by its own declaration or by the first that derives from it; the
  // table exists before the bases are visited, which ends the recursion of a cycle.
  const AncestorTable& ancestorsOf(Struct& self) {
    auto known = ancestors_.find(&self);
    if (known != ancestors_.end()) return *known->second;
    // Each table is allocated on its own, so this reference holds while the recursion below adds
    // more structs to the map. Inside a cycle a caller can receive a table that is still being
    // filled.
    AncestorTable& table = *ancestors_.emplace(&self, std::make_unique<AncestorTable>()).first->second;
    parser::Node* node = declarationOf(self);
    parser::Structure* declaration = node ? parser::asStructure(*node) : nullptr;
    if (!declaration) return table;
    for (auto& reference : declaration->inherits) {
      if (!reference) continue;
      Struct* base = baseOf(*reference);
      const KelvType& type = global_annotation::getTypeOrError(*reference);
      // A reference without a usable type is dropped together with everything its base would have
      // contributed.
      if (!base || type.isNone() || type.isError() || type.isGenericWithoutArguments()) continue;
      table[base].insert(type);
      // Kept as the base's declaration wrote them, not rewritten with the arguments given here.
      for (const auto& [ancestor, types] : ancestorsOf(*base)) {
        for (const KelvType& reached : types) table[ancestor].insert(reached);
      }
    }
    checkReachedTwice(self, *declaration, table);
    return table;
  }

  // An interface reached with different generic arguments.
  void checkReachedTwice(Struct& self, parser::Structure& declaration, const AncestorTable& table) {
    for (const auto& [ancestor, types] : table) {
      // The set holds equal types once, so reaching an interface by two paths with the same
      // arguments is no error.
      if (types.size() < 2) continue;
      // Located only here: nearly every class reaches each ancestor once.
      const common::SourceLocation at = parser::nodeLocation(declaration.node());
      for (const auto& member : ancestor->getAllMembers(1)) {
        if (!member->node || parser::symbolNode(*member)->nodeKind() != parser::NodeKind::FunctionDeclaration) {
          continue;
        }
        if (onlyReturnTypeIsGeneric(TypeCreator::typeOfSymbol(*member))) {
          diagnostics_.report(diag::AmbiguousByReturnType, {at}, arg::interface(ancestor->name),
                              arg::methodFqn(member->name));
        }
      }
      // A class gets no report for the double reach as such, only those about its methods and
      // about generic parameters.
      if (isInterface(self)) diagnostics_.report(diag::InterfaceImplementedTwice, {at});
      for (const KelvType& type : types) {
        if (typeUtils_.containsGenericParameter(type)) diagnostics_.report(diag::GenericParameterPassedOn, {at});
      }
    }
  }

  // Two instantiations would differ in the return type alone.
  bool onlyReturnTypeIsGeneric(const KelvType& method) const {
    if (method.getTag() != KelvType::Callable) return false;
    const type::Callable& callable = method.getCallableObj();
    // A method returning T without parameters gives true, one taking T and returning T gives
    // false. One returning a type built from T and U but taking only T gives true, because U is
    // missing from the parameters.
    GenericParameterSet inParameters;
    for (const KelvType& parameter : *callable.parameterTypes) {
      for (const KelvType& used : typeUtils_.collectGenericParameters(parameter)) inParameters.insert(used);
    }
    for (const KelvType& used : typeUtils_.collectGenericParameters(callable.returnType)) {
      if (!inParameters.contains(used)) return true;
    }
    return false;
  }

  common::ErrorReporter& diagnostics_;
  ModifiersResolver& modifiers_;
  ITypeUtils& typeUtils_;
  // values[index] is the struct of a node, and its successors are the structs that inherit from
  // it.
  DirectedGraph<Struct*> graph_;
  std::unordered_map<const Struct*, std::unique_ptr<AncestorTable>> ancestors_;  // looked up only
};

}  // namespace

std::unique_ptr<IStructInheritanceValidator> createInheritanceValidator(common::ErrorReporter& diagnostics,
                                                                        ModifiersResolver& modifiers,
                                                                        ITypeUtils& typeUtils) {
  // The three references are kept, not owned, and must outlive the validator.
  return std::make_unique<InheritanceValidatorImpl>(diagnostics, modifiers, typeUtils);
}

}  // namespace kelv::frontend
