#include "parser/parse.h"

#include <optional>

#include "common/arena.h"

#include "parser/messages.h"
#include "parser/module_renesting.h"
#include "parser/parser.h"
#include "parser/symbol_table_builder.h"

namespace kelv::parser {

std::unique_ptr<Program> parseShared(const std::string& source, std::shared_ptr<std::string> path,
                                     std::uint32_t options, ParseWork* work) {
  // Outside a compilation the program gets an arena of its own.
  std::optional<common::ArenaScope> ownArena;
  if (!common::Arena::currentShared()) ownArena.emplace(nullptr);
  // Node offsets are 32-bit: a larger text is refused before a single offset could wrap.
  if (source.size() > Parser::kMaxSourceBytes) throw ParseError(messages::kSourceTooLarge, 0, 1, 1);
  Parser parser(std::move(path), options);
  // Each top-level statement is re-nested and given its scopes and symbols as soon as it is
  // read, while its nodes are still in cache, rather than by walks over the whole tree after.
  const bool buildTables = (options & NoSymbolTablesOption) == 0;
  std::optional<SymbolTableBuilder> builder;
  ModuleRenesting renesting;
  if (buildTables) {
    builder.emplace();
    parser.onTopLevelStatement = [&](std::unique_ptr<Statement>& slot) {
      renesting.renestTopLevel(slot);
      builder->visitTopLevel(slot);
    };
  }
  std::unique_ptr<Program> program;
  try {
    program = parser.parse(source);
  } catch (...) {
    if (work) *work = {parser.tokensRead(), parser.failedReadings()};
    throw;
  }
  if (work) *work = {parser.tokensRead(), parser.failedReadings()};
  if (buildTables) {
    builder->finishProgram(*program);
  } else {
    runPostParseVisitor(*program);
  }
  return program;
}

std::unique_ptr<Program> parse(const std::string& source, const std::string& path, std::uint32_t options) {
  return parseShared(source, std::make_shared<std::string>(path), options);
}

}  // namespace kelv::parser
