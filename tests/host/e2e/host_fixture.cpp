/*
 * Each test gets its own host process: SetUp writes the Lua module, starts the host in the same
 * directory and waits for its socket; connect and json then open a new connection per call. object
 * builds the expected text that tests compare with json's result.
 */
#include "host_fixture.h"

namespace hosttest {

namespace {
const char* const kModule = R"(
local M = { "first", true, answer = 42, nested = {} }
function M.greet(n) return "hi " .. n end
function M.multi() return true, 2.5, nil end
function M.count(...) return select('#', ...), (select(2, ...)) == nil end
function M.echo(...) return ... end
function M.fail() error("boom") end
function M.none() end
function M.handle() return io.stdout end
return M
)";
}  // namespace

void HostFixture::SetUp() {
  dir_.write("mymod.lua", kModule);
  host_ = std::make_unique<HostProcess>(kHostPath, std::vector<std::string>{"run", name_}, dir_.path(), dir_.path());
  ASSERT_TRUE(host_->waitListening(socket())) << host_->stderrText();
}

std::unique_ptr<Client> HostFixture::connect() const {
  auto c = std::make_unique<Client>();
  EXPECT_TRUE(c->connect(socket()));
  return c;
}

std::string HostFixture::json(int cmdId, const std::string& command, const std::string& sid) const {
  auto c = connect();
  auto answer = c->call(cmdId, command, sid);
  EXPECT_TRUE(answer.has_value()) << "no answer to command " << cmdId << ": " << command;
  // EXPECT_TRUE does not return, so this keeps the empty optional from being dereferenced below.
  if (!answer) return "<no answer>";
  EXPECT_EQ(answer->id(), "ret");
  return answer->text("json");
}

std::string object(std::initializer_list<std::string> members) {
  std::string out = "{";
  bool first = true;
  for (const auto& m : members) {
    // Members "a" and "b" give "{\r\n a,\r\n b\r\n}": the comma goes before each member but the
    // first.
    out += first ? "\r\n " : ",\r\n ";
    out += m;
    first = false;
  }
  return out + "\r\n}";
}

}  // namespace hosttest
