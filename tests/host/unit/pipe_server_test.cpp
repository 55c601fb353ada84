#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include <unistd.h>

#include "host_process.h"
#include "server/pipe_server.h"
#include "test_client.h"

namespace luahelm::server {
namespace {

using hosttest::Client;

class PipeServerTest : public ::testing::Test {
 protected:
  std::unique_ptr<IPipeServer> start(uid_t uid, std::size_t maxConnections) {
    auto server = makePipeServer({path, uid, maxConnections}, [this](const wire::Message& req, wire::Message& resp) {
      ++requests;
      if (req.getInteger("CmdID") == 13) throw std::runtime_error("handler failed");
      resp.setId("ret");
    });
    server->start();
    return server;
  }

  hosttest::TempDir dir;
  std::string path = dir.path() + "/sock";
  std::atomic<int> requests{0};
};

TEST_F(PipeServerTest, AConnectionOfAnotherUserIsClosedAtOnce) {
  auto server = start(::geteuid() + 1, 4);
  Client c;
  ASSERT_TRUE(c.connect(path));
  c.send(hosttest::request(1, "x"));
  EXPECT_TRUE(c.closedByHost());
  EXPECT_EQ(requests.load(), 0);
}

TEST_F(PipeServerTest, ClientsPastTheBoundWaitAndAreServed) {
  auto server = start(::geteuid(), 1);
  Client first, second;
  ASSERT_TRUE(first.connect(path));
  ASSERT_TRUE(first.call(1, "x"));
  ASSERT_TRUE(second.connect(path));
  ASSERT_TRUE(second.send(hosttest::request(1, "x")));
  EXPECT_FALSE(second.readAnswer(std::chrono::milliseconds(200)));  // waits for the one slot
  first.close();
  auto answer = second.readAnswer();
  ASSERT_TRUE(answer);
  EXPECT_EQ(answer->id(), "ret");
}

TEST_F(PipeServerTest, AFailingHandlerEndsOnlyItsConnection) {
  auto server = start(::geteuid(), 4);
  Client c;
  ASSERT_TRUE(c.connect(path));
  ASSERT_TRUE(c.send(hosttest::request(13, "")));
  EXPECT_TRUE(c.closedByHost());
  ASSERT_TRUE(c.connect(path));
  EXPECT_TRUE(c.call(1, ""));
}

TEST_F(PipeServerTest, StopEndsOpenConnectionsAndRemovesTheSocket) {
  auto server = start(::geteuid(), 4);
  Client idle;
  ASSERT_TRUE(idle.connect(path));
  ASSERT_TRUE(idle.call(1, ""));
  EXPECT_TRUE(server->stop(std::chrono::seconds(3)));
  EXPECT_TRUE(idle.closedByHost());
  EXPECT_NE(::access(path.c_str(), F_OK), 0);
}

}  // namespace
}  // namespace luahelm::server
