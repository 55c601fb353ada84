#pragma once
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "common/scope_guard.h"
#include "parser/build_symbol_table.h"
#include "parser/ast/visitor.h"
#include "symbol_table/symbol_table.h"

namespace kelv::parser {

// Gives one parsed file its symbol table: stamps every node with its scope, makes a symbol
// for every declaration and groups same-named functions. What it cannot settle inside the
// file (duplicate names, unresolved references, class hierarchies) it records on the Program
// for the link step; it reports nothing itself. Used once per Program.
class SymbolTableBuilder : public Visitor {
 public:
  SymbolTableBuilder();

#define KELV_BUILDER_VISIT(Name) void visit(Name& node) override;
  KELV_VISIT_ORDER(KELV_BUILDER_VISIT)
#undef KELV_BUILDER_VISIT

  // Visiting a program is visiting each of its statements in order, then finishing the
  // program: the two halves serve a parse that hands over each statement as it is read.
  void visitTopLevel(std::unique_ptr<Statement>& slot) { visitChildStatement(slot); }
  void finishProgram(Program& node);

  // Writes down the outcome of every reference looked up (see RecordedReferences).
  void recordReferences(RecordedReferences& record) { record_ = &record; }
  // Takes the outcome of every reference from `known` instead of looking it up; whether
  // `known` fitted is told once the walk is over.
  void takeReferences(const KnownReferences& known) { known_ = &known; }
  bool knownReferencesFit() const {
    return known_ && referenceOrdinal_ == known_->count && nextKnown_ == known_->size;
  }

  std::shared_ptr<symbol_table::SymbolTable> symbolTable;
  std::vector<std::shared_ptr<symbol_table::Scope>> scopes;
  std::vector<Node*> declarationNames;
  std::vector<Node*> unresolvedIdentifiers;
  std::vector<Node*> unresolvedTypeNames;
  // Class and interface declarations, inner before outer.
  std::vector<Node*> structDeclarations;
  // Full dotted module name to the scope that all its declarations in this file share.
  std::unordered_map<std::string, std::shared_ptr<symbol_table::Scope>> moduleScopes;
  bool inImport = false;
  // Forks met: linking walks only the programs that have one.
  bool forksFound = false;

 private:
  const KnownReferences* known_ = nullptr;
  RecordedReferences* record_ = nullptr;
  std::uint32_t referenceOrdinal_ = 0;
  std::size_t nextKnown_ = 0;
  // The handle of each scope of `scopes`, made once for the nodes stamped in it.
  std::vector<symbol_table::ScopeHandle> handles_;
  const std::shared_ptr<symbol_table::Scope>& current() const { return scopes.back(); }
  // Copies the current scope's handle: no visit to the scope itself.
  void stamp(Node& node) const { node.scope = handles_.back(); }

  // Leaves the scope entered last when it ends: a scope is entered per block, so the exit is
  // a plain call rather than a stored callable.
  class ScopeExit {
   public:
    explicit ScopeExit(SymbolTableBuilder& builder) : builder_(builder) {}
    ScopeExit(const ScopeExit&) = delete;
    ScopeExit& operator=(const ScopeExit&) = delete;
    ~ScopeExit() { builder_.pop(); }

   private:
    SymbolTableBuilder& builder_;
  };
  [[nodiscard]] ScopeExit push(std::shared_ptr<symbol_table::Scope> scope);
  void pop();
  [[nodiscard]] ScopeExit enterScope();
  [[nodiscard]] ScopeExit enterNamedScope(const std::string& simpleName);
  [[nodiscard]] ScopeExit enterModuleScope(ModuleDeclaration& node);
  void declareFunction(Node& node, Symboled& slot, const common::Atom& simpleName);
  void attach(Symboled& node, const std::shared_ptr<symbol_table::Symbol>& symbol);
  void addDeclarationName(Node* nameNode);
  // Records the reference when it does not resolve within this file.
  void resolve(Node& node, const common::Atom& name, std::vector<Node*>& unresolved);
  // Adds the name to the table's names once.
  void addName(const common::Atom& name) { symbolTable->addName(name); }
  template <typename Decl, typename Sym>
  void visitMemberedDeclaration(Decl& node, bool isStruct);
};

}  // namespace kelv::parser
