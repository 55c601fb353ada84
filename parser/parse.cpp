#include "parser/parse.h"

#include <optional>

#include "common/arena.h"

#include "parser/build_symbol_table.h"
#include "parser/module_renesting.h"
#include "parser/messages.h"
#include "parser/parser.h"

namespace kelv::parser {

std::unique_ptr<Program> parseShared(const std::string& source, std::shared_ptr<std::string> path,
                                     std::uint32_t options, ParseWork* work) {
  // Outside a compilation the program gets an arena of its own.
  std::optional<common::ArenaScope> ownArena;
  if (!common::Arena::currentShared()) ownArena.emplace(nullptr);
  // Node offsets are 32-bit: a larger text is refused before a single offset could wrap.
  if (source.size() > Parser::kMaxSourceBytes) throw ParseError(messages::kSourceTooLarge, 0, 1, 1);
  Parser parser(std::move(path), options);
  std::unique_ptr<Program> program;
  try {
    program = parser.parse(source);
  } catch (...) {
    if (work) work->tokensRead = parser.tokensRead();
    throw;
  }
  if (work) work->tokensRead = parser.tokensRead();
  runPostParseVisitor(*program);
  if ((options & NoSymbolTablesOption) == 0) buildSymbolTable(*program);
  return program;
}

std::unique_ptr<Program> parse(const std::string& source, const std::string& path, std::uint32_t options) {
  return parseShared(source, std::make_shared<std::string>(path), options);
}

}  // namespace kelv::parser
