#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "common/atom.h"
#include "common/hashing.h"
#include "frontend/programs.h"

namespace kelv::common {
class ErrorReporter;
}
namespace kelv::parser {
struct Named;
struct BlockStatement;
struct VariableDeclarator;
struct ImportStatement;
}  // namespace kelv::parser
namespace kelv::symbol_table {
class Scope;
class Symbol;
class Struct;
class SymbolTable;
}  // namespace kelv::symbol_table

namespace kelv::frontend {

class StdlibSymbols;

// The modules one file imports, in the order of its import statements.
struct ImportInfo {
  std::vector<std::pair<std::string, parser::ImportStatement*>> imports;
  // Files that import the same modules in the same order share this number.
  std::uint32_t listNumber = 0;
  const parser::ImportStatement* find(const std::string& fqn) const;
};

// A dotted name a reference might denote.
struct ImportCandidate {
  std::string fqn;
  bool preferred = false;
  bool viaEnclosingModule = false;  // holds only for references inside that module
  // A member of a module, `module.member`, when fqn is empty. Views names that outlive the
  // candidate (an import, the enclosing module, the reference's own name).
  std::string_view module;
  std::string_view member;
};

struct ResolvedCandidate {
  std::shared_ptr<symbol_table::Symbol> symbol;
  bool preferred = false;
  bool viaEnclosingModule = false;
};

// Settles, over all programs at once, what the symbol table builder could not: the bases of
// classes and interfaces, the imports of each file, the names bound through imports and
// enclosing modules, and the clashes between a file's declarations and what it imports.
// Lives for one link step.
class Linker {
 public:
  using SymbolPtr = std::shared_ptr<symbol_table::Symbol>;

  Linker(std::vector<std::shared_ptr<symbol_table::SymbolTable>> tables, StdlibSymbols& stdlib,
         common::ErrorReporter& diagnostics, bool noStandardLibrary);
  ~Linker();

  void linkInheritance(parser::Program& program);
  void linkProgram(parser::Program& program);
  void runSimplifierAfterLinker();
  // What a name denotes, without reporting or binding anything (the import errors of the
  // program are reported on its first import lookup).
  SymbolPtr lookupName(parser::Named& reference, parser::Program& program);

  // Intrinsics of the library (see intrinsics.cpp).
  bool processIntrinsicCall(parser::Named& reference);
  void bindUnsafeCast(parser::Node& reference);

  StdlibSymbols& stdlib() { return stdlibSymbols; }
  common::ErrorReporter& errors() { return diagnostics; }

  // Filled by the intrinsics, consumed after linking.
  std::vector<parser::VariableDeclarator*> forceInlineDeclarators;
  std::vector<parser::BlockStatement*> directiveBlocks;

 private:
  const ImportInfo& getImportInfo(parser::Program& program);
  std::string enclosingModuleName(parser::Node& node) const;
  // The same, kept per scope name: the references of one module share it.
  const std::string& enclosingModuleNameOf(parser::Node& node);
  // What the reference may denote through the imports and the enclosing module (the
  // candidates resolved in every table).
  const std::vector<ResolvedCandidate>& resolveThroughImports(parser::Named& reference, const ImportInfo& info);
  // `written`, when given, is the reference's qualifiedTypeNameOfType, made already by the caller.
  std::vector<ImportCandidate> collectCandidates(parser::Named& reference, const std::string& enclosingModule,
                                                 const ImportInfo& info, bool importsOnly,
                                                 const std::string* written = nullptr) const;
  // The same into a vector the caller keeps (emptied first).
  void collectCandidates(parser::Named& reference, const std::string& enclosingModule, const ImportInfo& info,
                         bool importsOnly, std::vector<ImportCandidate>& candidates,
                         const std::string* written = nullptr) const;
  std::vector<ResolvedCandidate> resolveCandidates(const std::vector<ImportCandidate>& candidates,
                                                   const symbol_table::SymbolTable* leftOut) const;

 public:
  // The table hits resolveCandidates has sorted so far: the work the cost model counts.
  std::size_t candidateHitsSorted() const { return candidateHitsSorted_; }
  // The hits made for heads and their members so far: the work a module imported by every file
  // costs, which the cost model counts.
  std::size_t headHitsMade() const { return headHitsMade_; }
  // The table entries looked at to find which table took an import-scope name and what it
  // held for the head: the work a module imported by every file costs, counted likewise.
  std::size_t importScopeEntriesSearched() const { return importScopeEntriesSearched_; }

 private:
  // What the name denotes in each table that has it, by table number.
  using TableHits = std::vector<std::pair<std::size_t, SymbolPtr>>;
  // The components of a module's name, split once.
  const std::vector<std::string>& moduleParts(const std::string& module) const;
  mutable std::unordered_map<std::string, std::vector<std::string>> modulePartsCache;
  const TableHits& hitsOf(const std::string& fqn) const;
  const TableHits& hitsOf(const ImportCandidate& candidate) const;
  // Binds the name in a file's import scope; of the kept answers only those of names with
  // that head can change.
  void addToImportScope(symbol_table::Scope& importScope, const std::string& name, const SymbolPtr& symbol);
  // Whether the kept answer for the head `name` holds once the import scope has the name.
  bool headHitUnchanged(const symbol_table::Scope& importScope, const std::string& name) const;
  // Puts in place the hits of the table whose import scope took `name` as a module it lacked.
  bool addImportedHead(const symbol_table::Scope& importScope, const std::string& name);
  // The number of the table with that import scope; symbolTables.size() when none has it,
  // kSharedImportScope when more than one does.
  std::size_t tableOfImportScope(const symbol_table::Scope& importScope) const;
  static constexpr std::size_t kSharedImportScope = static_cast<std::size_t>(-1);
  std::size_t firstTableOfImportScope(const symbol_table::Scope& importScope) const;
  mutable std::unordered_map<const symbol_table::Scope*, std::size_t> importScopeTables_;
  mutable std::size_t importScopeEntriesSearched_ = 0;
  bool resolveReference(parser::Named& reference, parser::Program& program);
  SymbolPtr lookupFromScope(parser::Named& reference, bool* merged = nullptr);
  void bindThroughImports(parser::Named& reference, parser::Program& program, const ResolvedCandidate& chosen);
  void attachConflictSymbol(parser::Named& reference, const SymbolPtr& local);
  void reportAmbiguousImport(parser::Named& reference, const SymbolPtr& local, const SymbolPtr& first,
                             const SymbolPtr& second);
  void checkConflicts(parser::Program& program, const ImportInfo& info);
  bool linkStructure(parser::Program& program, parser::Node& declaration);
  // A base changes only what is looked up through classes: the kept answers of names, not
  // the heads and the members of modules.
  void addBase(symbol_table::Struct& derived, symbol_table::Struct* base);

  common::ErrorReporter& diagnostics;
  std::vector<std::shared_ptr<symbol_table::SymbolTable>> symbolTables;
  StdlibSymbols& stdlibSymbols;
  bool noStandardLibrary;
  SymbolPtr objectClass;
  SymbolPtr unsafeCastSymbol;
  std::unordered_map<const parser::Program*, std::unique_ptr<ImportInfo>> importInfos;
  // The numbers of the import lists, by the list's modules joined.
  std::unordered_map<std::string, std::uint32_t> importListNumbers;
  std::unordered_set<const symbol_table::Struct*> linkedStructs;
  // Import-scope names bound through an enclosing module, with that module's name.
  std::unordered_map<const symbol_table::Scope*, std::unordered_map<std::string, std::string>> moduleBoundNames;
  // Most references of a program look up the same few names in every table: the answers are
  // kept while no lookup could change (see symbol_table::lookupGeneration).
  // By head: what the head denotes in each table, then the whole names, looked up only in
  // the tables that have the head.
  struct HeadHits {
    std::string head;  // the key views it
    TableHits heads;
    // The members of the heads that are modules by simple name, in table order, made at the
    // first name of two parts: such a name is then found once, not in every module's scope.
    bool membersIndexed = false;
    std::unordered_map<std::string_view, TableHits> moduleMembers;
    std::vector<std::size_t> otherHeads;
    // The same for the modules `head.name` by name, where each head is a module and each
    // such name a module: the members of those (see ModulePath).
    struct ModulePath {
      std::string name;  // the key views it
      bool indexed = false;
      std::unordered_map<std::string_view, TableHits> members;
    };
    std::unordered_map<std::string_view, std::unique_ptr<ModulePath>> modulePaths;
    std::unordered_map<std::string, TableHits> names;
  };
  void indexModuleMembers(HeadHits& ofHead) const;
  HeadHits& headHitsOf(std::string_view head) const;
  // The members of `head.name` by table, or null when some table does not give a module.
  const HeadHits::ModulePath* modulePathOf(HeadHits& ofHead, std::string_view name) const;
  mutable std::unordered_map<std::string_view, std::unique_ptr<HeadHits>> tableHits;
  mutable std::uint64_t tableHitsGeneration = 0;
  // A module reopened in every file gives a hit per table for each of its names, but of the hits
  // of one candidate only the first of each symbol name can win, or the next one where the
  // first is in the table left out. Those are kept by hit list, dropped with the lists.
  struct FirstHit {
    const std::pair<std::size_t, SymbolPtr>* first;
    const std::pair<std::size_t, SymbolPtr>* next;  // the first in another table, or null
  };
  const std::vector<FirstHit>& firstHitsOf(const TableHits& hits) const;
  void insertHit(TableHits& hits, std::size_t table, SymbolPtr symbol) const;
  mutable std::unordered_map<const TableHits*, std::vector<FirstHit>> firstHits;
  mutable std::size_t candidateHitsSorted_ = 0;
  mutable std::size_t headHitsMade_ = 0;
  // Most references repeat a few names: the answer of resolveThroughImports by all it depends on
  // (the file's import list, the enclosing module, the name as written and, for a name that is
  // also a module, the program holding the reference), kept while no lookup could change.
  struct ResolvedName {
    std::vector<ResolvedCandidate> candidates;
    // Some candidate was a name of several parts, whose answer the bases of classes can change.
    bool throughNames = false;
  };
  // The enclosing module is one interned text, so its address stands for it; the name's record
  // for its text; the further parts written after it (empty for a name of one part) as text.
  struct ResolvedNameKey {
    const void* holder;
    std::uint64_t listNumber;
    const std::string* enclosingModule;
    const void* name;
    std::string furtherParts;
    bool operator==(const ResolvedNameKey& other) const {
      return holder == other.holder && listNumber == other.listNumber && enclosingModule == other.enclosingModule &&
             name == other.name && furtherParts == other.furtherParts;
    }
  };
  struct ResolvedNameKeyHash {
    std::size_t operator()(const ResolvedNameKey& key) const {
      std::uint64_t hash = common::kHashSeed;
      common::hashCombine(hash, reinterpret_cast<std::uintptr_t>(key.holder));
      common::hashCombine(hash, key.listNumber);
      common::hashCombine(hash, reinterpret_cast<std::uintptr_t>(key.enclosingModule));
      common::hashCombine(hash, reinterpret_cast<std::uintptr_t>(key.name));
      if (!key.furtherParts.empty()) common::hashCombine(hash, common::fnv1a(key.furtherParts));
      return static_cast<std::size_t>(hash);
    }
  };
  std::unordered_map<ResolvedNameKey, ResolvedName, ResolvedNameKeyHash> resolvedNames;
  std::uint64_t resolvedNamesGeneration = 0;
  // Set by every lookup of a name of several parts.
  mutable bool namesConsulted = false;
  std::vector<ResolvedCandidate> resolvedNamesFallback;
  // Interned: resolvedNames compares the enclosing module by address.
  std::unordered_map<const void*, common::Atom> enclosingModules;
};

// Gives every class without a constructor an empty one.
void insertDefaultConstructors(Programs& programs);
// Records the owning class of every method and constructor.
void annotateMethodOwners(Programs& programs);

}  // namespace kelv::frontend
