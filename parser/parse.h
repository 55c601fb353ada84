#pragma once
#include <cstdint>
#include <memory>
#include <string>

#include "parser/ast/nodes.h"
#include "parser/ast/parse_error.h"

namespace kelv::parser {

// Option bits of the parse entry.
enum ParseOption : std::uint32_t {
  KeepDocCommentsOption = 1,  // doc comments become DocComment statements
  LibrarySourceOption = 2,    // every location carries the library flag
  NoSymbolTablesOption = 4,   // the caller builds the symbol tables itself
  TolerantOption = 8,         // failed statements become WrongStatements; errors go on the Program
};

// Parses one UTF-8 source text into its Program, re-nests modifiers of dotted modules and,
// unless asked not to, builds the program's symbol table. Throws ParseError for a syntax error
// or for text that is not UTF-8; nothing else escapes.
std::unique_ptr<Program> parse(const std::string& source, const std::string& path, std::uint32_t options);
// What one parse cost: the tokens read, re-readings of ambiguous constructs included.
struct ParseWork {
  std::uint64_t tokensRead = 0;
  // Readings of ambiguous constructs abandoned on a syntax error (each a thrown exception).
  std::uint64_t failedReadings = 0;
};

// The same, with locations sharing the given path string (which may be empty); `work`, when
// given, receives the parse's cost even when it throws.
std::unique_ptr<Program> parseShared(const std::string& source, std::shared_ptr<std::string> path,
                                     std::uint32_t options, ParseWork* work = nullptr);

}  // namespace kelv::parser
