/*
 * Finds the function for a command number by scanning a small table; the halt and set-session
 * commands have no entry and yield nullptr.
 */
#include "handler/commands.h"

#include "handler/data_commands.h"

namespace luahelm::handler {
namespace {

const DataCommand kDataCommands[] = {
    {kListModuleCommand, runModuleListing},
    {kCallCommand, runCall},
    {kFieldCommand, runFieldAccess},
};

}  // namespace

const DataCommand* findDataCommand(std::int32_t id) {
  for (const DataCommand& c : kDataCommands)
    if (c.id == id) return &c;
  return nullptr;
}

}  // namespace luahelm::handler
