#include "parser/serial/stdlib_loader.h"

#include <sstream>
#include <string>

#include "parser/nodes.h"
#include "parser/serial/ast_serializer.h"
#include "parser/serial/embedded_stdlib.h"

#if __has_include("parser/build_symbol_table.h")
#include "parser/build_symbol_table.h"
#define KELV_HAS_SYMBOL_TABLE_BUILDER 1
#endif

namespace kelv::parser::serial {

bool hasEmbeddedStandardLibrary() {
#ifdef KELV_EMBEDDED_STDLIB
  return true;
#else
  return false;
#endif
}

frontend::Programs loadStandardLibrary() {
#ifdef KELV_EMBEDDED_STDLIB
  std::stringstream stream(
      std::string(reinterpret_cast<const char*>(kEmbeddedStdlibArchive), kEmbeddedStdlibArchiveSize),
      std::ios::in | std::ios::out | std::ios::binary);
  frontend::Programs programs;
  {
    auto serializer = createAstSerializer(false);
    programs = deserializeWithTimings(*serializer, stream);
  }
#ifdef KELV_HAS_SYMBOL_TABLE_BUILDER
  for (const auto& program : programs) buildProgramSymbolTable(program);
#endif
  return programs;
#else
  return {};
#endif
}

}  // namespace kelv::parser::serial
