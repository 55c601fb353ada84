#pragma once
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "frontend/programs.h"

namespace kelv::common {
class ErrorReporter;
}
namespace kelv::symbol_table {
class SymbolTable;
class Module;
}  // namespace kelv::symbol_table

namespace kelv::frontend {

// Qualified module name to the module symbols declared under it, in declaration order.
using ModuleMap = std::map<std::string, std::vector<std::shared_ptr<symbol_table::Module>>>;

// Collects the module files and merges the declarations of each module across files.
class ModuleMapBuilder {
 public:
  explicit ModuleMapBuilder(common::ErrorReporter& diagnostics) : diagnostics_(diagnostics) {}

  void addModuleFile(parser::Program& program);
  void registerClassesInScope(symbol_table::SymbolTable& mainTable);
  void attachClassMap(Programs& programs);
  void mergeModuleScopes();
  const ModuleMap& moduleMap() const { return moduleMap_; }

 private:
  common::ErrorReporter& diagnostics_;
  std::vector<parser::Program*> moduleFiles_;
  ModuleMap moduleMap_;
};

}  // namespace kelv::frontend
