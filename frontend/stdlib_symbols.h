#pragma once
#include "frontend/module_map_builder.h"

namespace kelv::frontend {

// Cached lookups of the well-known library classes.
class StdlibSymbols {
 public:
  StdlibSymbols(const ModuleMap& moduleMap, bool hasStandardLibrary)
      : moduleMap_(moduleMap), hasStandardLibrary_(hasStandardLibrary) {}

  bool hasStandardLibrary() const { return hasStandardLibrary_; }

 private:
  ModuleMap moduleMap_;
  bool hasStandardLibrary_;
};

}  // namespace kelv::frontend
