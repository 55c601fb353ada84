/*
 * Turns the program arguments into a pipe name or nothing, testing the count first so that argv[1]
 * and argv[2] exist when read.
 */
#include "startup/command_line.h"

namespace luahelm::startup {

bool isValidPipeName(std::string_view name) {
  return !name.empty() && name.front() != '.' && name.find('/') == std::string_view::npos;
}

std::optional<CommandLine> parseCommandLine(int argc, const char* const* argv) {
  if (argc != 3 || std::string_view(argv[1]) != "run" || !isValidPipeName(argv[2])) return std::nullopt;
  return CommandLine{argv[2]};
}

}  // namespace luahelm::startup
