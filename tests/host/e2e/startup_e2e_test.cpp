// Start-up rules: arguments, the single instance, the socket file.
#include <csignal>
#include <filesystem>
#include <thread>

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include "host_fixture.h"

namespace hosttest {
namespace {

const std::string kUpper = R"({"lib":"string","field":"upper","argc":1,"arg1value":"ab"})";

// Failures come back as marker strings, so the caller's comparison with kUpperAnswer shows whether
// connecting or answering went wrong.
std::string answerOf(const std::string& socket) {
  Client c;
  if (!c.connect(socket)) return "<no connection>";
  auto json = c.json(2, kUpper);
  return json ? *json : "<no answer>";
}

const std::string kUpperAnswer = object({R"("resc": 1)", R"("res0value": "AB")", R"("res0type": 4)"});

TEST(StartupTest, WrongArgumentsPrintUsageAndExitTwo) {
  TempDir dir;
  // What the cases leave as acceptable is a lower-case "run" and exactly one name that is not
  // empty, has no leading dot and contains no slash.
  const std::vector<std::vector<std::string>> cases = {{},
                                                       {"RUN", "x"},
                                                       {"Run", "x"},
                                                       {"run"},
                                                       {"run", ""},
                                                       {"run", "a", "b"},
                                                       {"run", ".hidden"},
                                                       {"run", "a/b"},
                                                       {"serve", "x"}};
  for (const auto& args : cases) {
    HostProcess host(kHostPath, args, dir.path(), dir.path());
    EXPECT_EQ(host.waitExit(), 2) << args.size();
    EXPECT_NE(host.stderrText().find("usage: luahelm run NAME"), std::string::npos);
  }
}

TEST(StartupTest, ASecondInstanceSaysSoAndExitsThree) {
  TempDir dir;
  const std::string first = uniqueName("first");
  HostProcess host(kHostPath, {"run", first}, dir.path(), dir.path());
  ASSERT_TRUE(host.waitListening(socketPath(dir.path(), first))) << host.stderrText();

  // The name differs from the first one, so the refusal cannot come from a clash over one socket
  // file. The last check shows that the refused start left the first host serving.
  HostProcess second(kHostPath, {"run", uniqueName("second")}, dir.path(), dir.path());
  EXPECT_EQ(second.waitExit(), 3);
  EXPECT_NE(second.stderrText().find("another instance is already running"), std::string::npos);
  EXPECT_EQ(answerOf(socketPath(dir.path(), first)), kUpperAnswer);
}

// The counterpart of the test above: the runtime directory is again shared, but the executable is
// a different file, and now both hosts run.
TEST(StartupTest, ACopyFromAnotherPathRuns) {
  TempDir dir;
  const std::string copy = dir.path() + "/luahelm-copy";
  std::filesystem::copy_file(kHostPath, copy);
  const std::string a = uniqueName("a"), b = uniqueName("b");
  HostProcess original(kHostPath, {"run", a}, dir.path(), dir.path());
  ASSERT_TRUE(original.waitListening(socketPath(dir.path(), a)));
  HostProcess other(copy, {"run", b}, dir.path(), dir.path());
  ASSERT_TRUE(other.waitListening(socketPath(dir.path(), b))) << other.stderrText();
  EXPECT_EQ(answerOf(socketPath(dir.path(), b)), kUpperAnswer);
}

TEST(StartupTest, OfTwoCopiesStartedTogetherExactlyOneServes) {
  for (int round = 0; round < 5; ++round) {
    TempDir dir;
    const std::string a = uniqueName("a"), b = uniqueName("b");
    HostProcess first(kHostPath, {"run", a}, dir.path(), dir.path());
    HostProcess second(kHostPath, {"run", b}, dir.path(), dir.path());
    // The one that ends is the loser and must have said 3; the other serves.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    // running() reaps a host that has ended and keeps its exit code, so waitExit below still
    // returns it. If neither ends in time, firstLost is false, the second host is taken as the
    // loser, and the check for 3 fails.
    while (first.running() && second.running() && std::chrono::steady_clock::now() < deadline)
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    const bool firstLost = !first.running();
    HostProcess& loser = firstLost ? first : second;
    HostProcess& winner = firstLost ? second : first;
    EXPECT_EQ(loser.waitExit(), 3);
    const std::string winnerSocket = socketPath(dir.path(), firstLost ? b : a);
    // The loser can be gone before the winner listens, so the winner's socket has to be waited for
    // as well.
    ASSERT_TRUE(winner.waitListening(winnerSocket)) << winner.stderrText();
    EXPECT_EQ(answerOf(winnerSocket), kUpperAnswer);
  }
}

TEST(StartupTest, SocketIsPrivateAndAStaleOneIsReplaced) {
  TempDir dir;
  const std::string name = uniqueName("stale");
  const std::string path = socketPath(dir.path(), name);
  // The directory exists before the host starts, with the wrong mode, so the host has to correct
  // it and not merely create it.
  std::filesystem::create_directory(dir.path() + "/luahelm");
  ::chmod((dir.path() + "/luahelm").c_str(), 0755);  // repaired to 0700
  {
    // A socket file left behind by a host that died.
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    std::snprintf(addr.sun_path, sizeof addr.sun_path, "%s", path.c_str());
    // bind creates the file and close does not remove it. The path then names a socket without a
    // listener, so waitListening can succeed only once the host has put its own socket there.
    ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
    ::close(fd);
  }
  HostProcess host(kHostPath, {"run", name}, dir.path(), dir.path());
  ASSERT_TRUE(host.waitListening(path)) << host.stderrText();
  EXPECT_EQ(answerOf(path), kUpperAnswer);

  struct stat st {};
  ASSERT_EQ(::stat((dir.path() + "/luahelm").c_str(), &st), 0);
  // The mask drops the file type bits that st_mode also holds, leaving the permissions to compare.
  EXPECT_EQ(st.st_mode & 0777, 0700u);
  ASSERT_EQ(::stat(path.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
}

TEST(StartupTest, ASocketPathThatIsNotASocketCannotBeServed) {
  TempDir dir;
  const std::string name = uniqueName("file");
  std::filesystem::create_directory(dir.path() + "/luahelm");
  // A regular file takes the place of the socket. Unlike the stale socket above, it makes the host
  // give up with exit code 4.
  dir.write("luahelm/" + name, "not a socket");
  HostProcess host(kHostPath, {"run", name}, dir.path(), dir.path());
  EXPECT_EQ(host.waitExit(), 4);
  EXPECT_NE(host.stderrText().find("Could not create new pipe instance."), std::string::npos);
}

TEST(StartupTest, TerminationIsCleanAndRemovesTheSocket) {
  // Each signal needs a new host, since the one before has ended.
  for (int sig : {SIGTERM, SIGINT}) {
    TempDir dir;
    const std::string name = uniqueName("term");
    HostProcess host(kHostPath, {"run", name}, dir.path(), dir.path());
    ASSERT_TRUE(host.waitListening(socketPath(dir.path(), name)));
    Client idle;  // an open connection must not hold the host up
    ASSERT_TRUE(idle.connect(socketPath(dir.path(), name)));
    host.signal(sig);
    // Only a normal exit gives 0 here: a host killed by SIGTERM (15) would be reported as 128 + 15
    // = 143.
    EXPECT_EQ(host.waitExit(), 0);
    EXPECT_FALSE(std::filesystem::exists(socketPath(dir.path(), name)));
  }
}

}  // namespace
}  // namespace hosttest
