#pragma once
#include "frontend/link/module_map_builder.h"

namespace kelv::frontend {

// Cached lookups of the well-known library classes; keeps the module map of the link.
class StdlibSymbols {
 public:
  StdlibSymbols(const ModuleMap& moduleMap, bool hasStandardLibrary)
      : moduleMap_(moduleMap), hasStandardLibrary_(hasStandardLibrary) {}

  bool hasStandardLibrary() const { return hasStandardLibrary_; }
  const ModuleMap& moduleMap() const { return moduleMap_; }

 private:
  ModuleMap moduleMap_;
  bool hasStandardLibrary_;
};

}  // namespace kelv::frontend
