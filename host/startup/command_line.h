#pragma once
#include <optional>
#include <string>
#include <string_view>

namespace luahelm::startup {

struct CommandLine {
  std::string pipeName;
};

// Exactly "run" (case matters) and a valid pipe name.
std::optional<CommandLine> parseCommandLine(int argc, const char* const* argv);

// The name becomes a file in the socket directory; names starting with "."
// are kept for the host's lock files.
bool isValidPipeName(std::string_view name);

}  // namespace luahelm::startup
