#pragma once
// The program body: checks the command line and the single-instance rule,
// serves the pipe name until SIGTERM, SIGINT or the halt command.
namespace luahelm::startup {

// Returns the process exit code.
int runHost(int argc, const char* const* argv);

}  // namespace luahelm::startup
