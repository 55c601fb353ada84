#pragma once
#include <string>
#include <unordered_map>

#include "frontend/programs.h"

namespace kelv::common {
struct SourceLocation;
}  // namespace kelv::common

namespace kelv::frontend {

// How many programs bear each file name (the last component of the path).
using ProgramCounts = std::unordered_map<std::string, int>;

ProgramCounts countProgramsPerFileName(const Programs& programs);

// The name that tells a location's source apart: "<internal>" without a location, else the
// file name, or the full path when several programs share that file name.
std::string sourceGroupName(const ProgramCounts& counts, const common::SourceLocation& location);

}  // namespace kelv::frontend
