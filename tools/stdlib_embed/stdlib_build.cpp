/*
 * Turns the library's sources into one archive and works out the table of its references. An
 * archive is made by parsing, deciding forks on copies and serializing; referenceTable then starts
 * from the finished archive bytes. Programs are matched by index at each stage, so their order
 * must not change on the way. Failed reads, parse errors and failed read-back checks end in
 * StdlibBuildError.
 */
#include "stdlib_build.h"

#include <fstream>
#include <sstream>

#include "frontend/forks/file_forks.h"
#include "parser/ast/nodes.h"
#include "parser/ast/parser_annotations.h"
#include "parser/build_symbol_table.h"
#include "parser/parse.h"
#include "parser/serial/archive_references.h"
#include "parser/serial/ast_serializer.h"
#include "parser/serial/stdlib_programs.h"

namespace kelv::stdlib_embed {

namespace {

// Binary mode keeps the bytes as they are on disk, with no line end conversion. An empty file
// gives an empty string, not an error.
std::string readFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw StdlibBuildError(path + ": cannot be read");
  std::ostringstream content;
  content << in.rdbuf();
  return content.str();
}

}  // namespace

std::vector<std::unique_ptr<parser::Program>> parseStandardLibrary(const std::string& sourceRoot) {
  std::vector<std::unique_ptr<parser::Program>> programs;
  for (const auto& name : parser::serial::stdlibProgramNames()) {
    const std::string file = sourceRoot + "/" + name + ".kelv";
    const std::string content = readFile(file);
    try {
      // Symbols are not archived: the loader builds them at every compile.
      programs.push_back(parser::parseShared(content,
                                             std::make_shared<std::string>(parser::serial::stdlibProgramPath(name)),
                                             parser::LibrarySourceOption | parser::NoSymbolTablesOption));
    } catch (const parser::ParseError& error) {
      // Names the file on disk, not the fixed path the program was given, so that the message
      // leads to the source to edit.
      throw StdlibBuildError(file + ":" + std::to_string(error.line) + ":" + std::to_string(error.column) + ": " +
                             error.message);
    }
  }
  return programs;
}

// For callers with no use for the archive's names, which are dropped on return.
std::string buildStandardLibraryArchive(const std::string& sourceRoot) {
  parser::ArchiveNames names;
  return buildStandardLibraryArchive(sourceRoot, names);
}

std::vector<std::unique_ptr<parser::Program>> decideForksWithinFiles(
    std::vector<std::unique_ptr<parser::Program>> programs) {
  auto serializer = parser::createAstSerializer(false);
  std::ostringstream parsed(std::ios::binary);
  serializer->serialize(programs, parsed);
  const std::string archive = parsed.str();
  // Decided on copies: a program whose forks read a name another file could change keeps them
  // as parsed, for each compilation's link to decide.
  auto copies = serializer->deserializeLinked(archive.data(), archive.size());
  // Equal counts are what allow copies[i] to stand in for programs[i] below.
  if (copies.size() != programs.size()) throw StdlibBuildError("the library does not read back");
  for (std::size_t i = 0; i < copies.size(); ++i) {
    parser::buildSymbolTable(*copies[i]);
    const auto* relocate = parser::annotation::RelocateInfo::get(*copies[i]);
    // Without forks there is nothing to decide, and the program stays as parsed.
    if (!relocate || !relocate->hasForks) continue;
    // The copy replaces the original only on success; otherwise it is dropped, together with
    // anything done to it.
    if (frontend::resolveForksWithinFile(*copies[i])) programs[i] = std::move(copies[i]);
  }
  return programs;
}

std::string buildStandardLibraryArchive(const std::string& sourceRoot, parser::ArchiveNames& names) {
  std::ostringstream out(std::ios::binary);
  parser::createAstSerializer(false)->serialize(decideForksWithinFiles(parseStandardLibrary(sourceRoot)), out, names);
  return out.str();
}

}  // namespace kelv::stdlib_embed

namespace kelv::stdlib_embed {

// Builds the symbols twice: once recording how references come out, once on newly read programs
// with the table applied.
std::vector<std::uint32_t> referenceTable(const std::string& archive) {
  auto serializer = parser::createAstSerializer(false);
  std::vector<parser::RecordedReferences> recorded;
  for (const auto& program : serializer->deserializeLinked(archive.data(), archive.size())) {
    // The new entry is used only within this call, so later growth of the vector does no harm, and
    // entry i belongs to program i.
    parser::buildSymbolTable(*program, recorded.emplace_back());
  }
  std::vector<std::uint32_t> table = parser::layOutReferences(recorded, archive.size());
  // What loading will do with the table must work now, not at the first compile.
  auto programs = serializer->deserializeLinked(archive.data(), archive.size());
  // The archive size must be the one given to layOutReferences, and the program count sets how
  // many entries are expected.
  const auto known = parser::readReferences(table.data(), table.size(), archive.size(), programs.size());
  if (known.size() != programs.size()) throw StdlibBuildError("the reference table does not read back");
  for (std::size_t i = 0; i < programs.size(); ++i) {
    if (!parser::buildSymbolTable(*programs[i], known[i])) {
      throw StdlibBuildError("the reference table does not fit " + *programs[i]->path);
    }
  }
  return table;
}

}  // namespace kelv::stdlib_embed
