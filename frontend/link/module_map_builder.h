#pragma once
#include <cstddef>
#include <memory>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "frontend/programs.h"
#include "parser/ast/annotations_holder.h"

namespace kelv::common {
class ErrorReporter;
}
namespace kelv::parser {
struct ModuleDeclaration;
}
namespace kelv::symbol_table {
class Scope;
class SymbolTable;
class Module;
class Class;
}  // namespace kelv::symbol_table

namespace kelv::frontend {

// Qualified name to value, iterated in insertion order, so that merging and constructor
// insertion never depend on hashes.
template <typename V>
class NameMap {
 public:
  using Entry = std::pair<std::string, V>;

  V* find(const std::string& name) {
    auto it = index_.find(name);
    return it == index_.end() ? nullptr : &entries_[it->second].second;
  }
  const V* find(const std::string& name) const { return const_cast<NameMap*>(this)->find(name); }
  bool contains(const std::string& name) const { return index_.count(name) != 0; }
  // False when the name is present (the existing value stays).
  bool insert(const std::string& name, V value) {
    if (contains(name)) return false;
    index_.emplace(name, entries_.size());
    entries_.emplace_back(name, std::move(value));
    return true;
  }
  V& getOrCreate(const std::string& name) {
    if (V* existing = find(name)) return *existing;
    insert(name, V{});
    return entries_.back().second;
  }
  std::size_t size() const { return entries_.size(); }
  bool empty() const { return entries_.empty(); }
  typename std::vector<Entry>::iterator begin() { return entries_.begin(); }
  typename std::vector<Entry>::iterator end() { return entries_.end(); }
  typename std::vector<Entry>::const_iterator begin() const { return entries_.begin(); }
  typename std::vector<Entry>::const_iterator end() const { return entries_.end(); }

 private:
  std::vector<Entry> entries_;
  std::unordered_map<std::string, std::size_t> index_;
};

// One declaration of a module.
struct ModuleRecord {
  std::shared_ptr<symbol_table::Module> module;
  parser::ModuleDeclaration* declaration = nullptr;
  std::shared_ptr<std::string> file;  // of the declaration's location; empty without one
};

struct ModuleEntry {
  std::vector<ModuleRecord> records;      // in registration order
  std::vector<std::string> childModules;  // qualified names registered directly inside
};

// Qualified module name (System.Collections) to its declarations.
using ModuleMap = NameMap<ModuleEntry>;
// Qualified class name to the first class registered under it.
using ClassMap = NameMap<std::shared_ptr<symbol_table::Class>>;

// Registers the modules of the module files and the classes of the compilation, reports
// module members declared in two places (error 107) and gives every module one merged scope
// that sees the members of all its declarations. Lives for one link step.
class ModuleMapBuilder {
 public:
  explicit ModuleMapBuilder(common::ErrorReporter& diagnostics);

  void addModuleFile(parser::Program& program);
  void registerModule(const std::shared_ptr<symbol_table::Module>& module);
  void registerClass(const std::shared_ptr<symbol_table::Class>& cls);
  void registerClassesInScope(const symbol_table::Scope& scope);
  // The classes of the table's global scope.
  void registerClassesInScope(const symbol_table::SymbolTable& table);
  void attachClassMap(Programs& programs);
  void mergeModuleScopes();

  const ModuleMap& moduleMap() const { return modules; }
  // How many pairs of same-named members of two declarations were merged or reported: the work
  // of merging, which grows with the members and the collisions, never with pairs of files.
  std::size_t memberPairsMet() const { return memberPairsMet_; }

  ModuleMap modules;
  std::shared_ptr<ClassMap> classes;

 private:
  // The distinct member scopes of one module's declarations. Declarations of a module in one
  // file share a scope, so merging goes by scope, each pair once: merging a pair again changes
  // nothing and only repeats diagnostics, which the reporter drops as equal.
  struct ModuleScopes {
    std::vector<symbol_table::Scope*> scopes;  // in the order of their first declaration
    std::unordered_set<const symbol_table::Scope*> known;
  };

  // The scopes declaring one member name, in order of arrival, by what they declare under it.
  struct Holders {
    std::vector<symbol_table::Scope*> functions;
    std::vector<symbol_table::Scope*> modules;
    std::vector<symbol_table::Scope*> others;
  };
  // The scopes of one module already merged with each other, and for each member name the ones
  // that declare it. A scope taken in meets each earlier scope whose member collides with one
  // of its own (an error each), and for a function or a nested module only the first earlier
  // one of its kind: those were joined already. So a module reopened in many files costs its
  // members and its errors, not its pairs of files.
  struct MergedDeclarations {
    std::unordered_map<const symbol_table::Scope*, std::size_t> rank;  // scope to its order of arrival
    std::unordered_map<std::string, Holders> holders;                  // by member name; looked up only, never walked
  };

  void registerModuleTree(parser::ModuleDeclaration& declaration);
  // Merges the scope with the declarations of the module taken in before it, then takes it in.
  void takeIn(const std::string& moduleName, symbol_table::Scope& source);
  void mergeMember(symbol_table::Scope& target, symbol_table::Scope& source, const std::string& name);
  void shareOverloadSets(symbol_table::Scope& merged, const ModuleScopes& declared);

  common::ErrorReporter& diagnostics_;
  std::unordered_map<std::string, ModuleScopes> scopesByModule_;  // looked up only, never walked
  std::unordered_map<std::string, MergedDeclarations> merged_;    // looked up only, never walked
  std::size_t memberPairsMet_ = 0;
};

namespace linker_annotation {

// The class map of the link, shared by every program.
struct ProgramInfo : parser::AnnotationsHolder::Annotation {
  static constexpr const char* key = "program_info-linker";
  KELV_ANNOTATION_CLONE(ProgramInfo)

  std::shared_ptr<ClassMap> classes;
};

}  // namespace linker_annotation

void setProgramInfo(parser::Program& program, const std::shared_ptr<ClassMap>& classes);
// Null when the program has no class map attached.
ClassMap* getProgramInfo(const parser::Program& program);

}  // namespace kelv::frontend
