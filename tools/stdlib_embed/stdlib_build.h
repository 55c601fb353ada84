#pragma once
#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace kelv::parser {
struct Program;
struct ArchiveNames;
}  // namespace kelv::parser

namespace kelv::stdlib_embed {

// A library that cannot be read, parsed or laid out for the archive; the message says where.
struct StdlibBuildError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// Parses the library programs below sourceRoot (the stdlib/src folder) in archive order.
// Each program gets its fixed path, not the one it was read from, so that the archive is
// the same on every machine.
std::vector<std::unique_ptr<parser::Program>> parseStandardLibrary(const std::string& sourceRoot);

// The archive bytes of the parsed library, its forks decided where decideForksWithinFiles can.
std::string buildStandardLibraryArchive(const std::string& sourceRoot);
// The same, also giving the archive's names.
std::string buildStandardLibraryArchive(const std::string& sourceRoot, parser::ArchiveNames& names);

// The programs with the forks decided that no other file can decide otherwise (see
// resolveForksWithinFile), so that compilations load them decided.
std::vector<std::unique_ptr<parser::Program>> decideForksWithinFiles(
    std::vector<std::unique_ptr<parser::Program>> programs);

// The outcome of the archive's references (layOutReferences), as loading the archive finds it.
// Throws StdlibBuildError where loading with the table would not give what looking each
// reference up gives.
std::vector<std::uint32_t> referenceTable(const std::string& archive);

}  // namespace kelv::stdlib_embed
