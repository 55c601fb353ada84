/*
 * Counts programs by file name and uses the counts to choose between a short and a full name. With
 * a/x and b/x loaded, x counts 2 and each location gets its full path.
 */
#include "frontend/lower/kit/program_counts.h"
#include "common/file_system.h"
#include "common/source_location.h"
#include "parser/ast/nodes.h"

namespace kelv::frontend {

ProgramCounts countProgramsPerFileName(const Programs& programs) {
  ProgramCounts counts;
  for (const auto& program : programs) {
    const std::string path = program->path ? *program->path : std::string();
    ++counts[common::fileName(path)];
  }
  return counts;
}

std::string sourceGroupName(const ProgramCounts& counts, const common::SourceLocation& location) {
  if (common::SourceLocation::hasUnknownColumn(location)) return "<internal>";
  const std::string path = location.file ? *location.file : std::string();
  std::string name = common::fileName(path);
  // A file name that is not in the counts is treated as unshared and keeps its short form.
  const auto found = counts.find(name);
  if (found != counts.end() && found->second >= 2) return path;
  return name;
}

}  // namespace kelv::frontend
