#include "parser/serial/stdlib_loader.h"

#include <optional>

#include "common/arena.h"
#include "parser/ast/nodes.h"
#include "parser/build_symbol_table.h"
#include "parser/serial/archive_references.h"
#include "parser/serial/ast_serializer.h"
#include "parser/serial/embedded_stdlib.h"

namespace kelv::parser::serial {

namespace {

// The library's trees and names take about 2.5 MB of the arena, and the phases after the load
// fill as much again: taken at once, the space is one huge-page chunk rather than a series of
// small chunks faulted in 4 KiB at a time.
constexpr std::size_t kLibraryArenaBytes = std::size_t{3} << 20;

}  // namespace

bool hasEmbeddedStandardLibrary() {
#ifdef KELV_EMBEDDED_STDLIB
  return true;
#else
  return false;
#endif
}

frontend::Programs loadStandardLibrary() {
#ifdef KELV_EMBEDDED_STDLIB
  // Outside a compilation the library's programs share an arena of their own.
  std::optional<common::ArenaScope> ownArena;
  if (!common::Arena::currentShared()) ownArena.emplace(nullptr);
  common::Arena::current().reserve(kLibraryArenaBytes);
  // Read in place: the bytes are in the program's image already, and so are the names, each
  // interned once rather than at every use.
  ArchiveNameTable names;
  names.text = kEmbeddedStdlibNameText;
  names.ends = kEmbeddedStdlibNameEnds;
  names.count = kEmbeddedStdlibNameCount;
  names.order = kEmbeddedStdlibNameOrder;
  names.orderSize = kEmbeddedStdlibNameOrderSize;
  frontend::Programs programs = createAstSerializer(false)->deserializeLinked(
      reinterpret_cast<const char*>(kEmbeddedStdlibArchive), kEmbeddedStdlibArchiveSize, names);
  // The same building the parse entry gives every user file, except that which references stay
  // unresolved within their file was found when the archive was made.
  const std::vector<KnownReferences> references =
      readReferences(kEmbeddedStdlibReferences, kEmbeddedStdlibReferencesSize, kEmbeddedStdlibArchiveSize,
                     programs.size());
  for (std::size_t i = 0; i < programs.size(); ++i) {
    if (i < references.size()) {
      buildSymbolTable(*programs[i], references[i]);
    } else {
      buildSymbolTable(*programs[i]);
    }
  }
  return programs;
#else
  return {};
#endif
}

}  // namespace kelv::parser::serial
