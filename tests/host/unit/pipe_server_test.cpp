#include <gtest/gtest.h>

#include <dirent.h>
#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include <unistd.h>

#include "host_process.h"
#include "server/pipe_server.h"
#include "server/worker_pool.h"
#include "test_client.h"

namespace luahelm::server {
namespace {

using hosttest::Client;
using hosttest::le64;

constexpr std::int32_t kFail = 13;
constexpr std::int32_t kBlock = 7;  // waits until the test releases it

class PipeServerTest : public ::testing::Test {
 protected:
  std::unique_ptr<IPipeServer> start(uid_t uid) {
    auto server = makePipeServer({path, uid}, [this](const wire::Message& req, wire::Message& resp) {
      ++requests;
      const std::int32_t cmd = req.getInteger("CmdID");
      if (cmd == kFail) throw std::runtime_error("handler failed");
      if (cmd == kBlock) {
        std::unique_lock<std::mutex> lock(mutex);
        released.wait(lock, [this] { return release; });
      }
      resp.setId("ret");
      resp.setString("json", req.getString("Command"));
    });
    server->start();
    return server;
  }

  void releaseBlocked() {
    std::lock_guard<std::mutex> lock(mutex);
    release = true;
    released.notify_all();
  }

  hosttest::TempDir dir;
  std::string path = dir.path() + "/sock";
  std::atomic<int> requests{0};
  std::mutex mutex;
  std::condition_variable released;
  bool release = false;
};

TEST_F(PipeServerTest, AConnectionOfAnotherUserIsClosedAtOnce) {
  auto server = start(::geteuid() + 1);
  Client c;
  ASSERT_TRUE(c.connect(path));
  c.send(hosttest::request(1, "x"));
  EXPECT_TRUE(c.closedByHost());
  EXPECT_EQ(requests.load(), 0);
}

// Idle clients, clients stopped inside a frame and a request that runs long
// are each no reason for another client to wait.
TEST_F(PipeServerTest, NoClientHoldsUpAnother) {
  auto server = start(::geteuid());
  std::vector<std::unique_ptr<Client>> others;
  for (int i = 0; i < 100; ++i) {
    others.push_back(std::make_unique<Client>());
    ASSERT_TRUE(others.back()->connect(path));
    // Every third sends only a header, every third a header and part of the data.
    if (i % 3 == 1) {
      ASSERT_TRUE(others.back()->send(le64(0) + le64(16 << 20)));
    } else if (i % 3 == 2) {
      ASSERT_TRUE(others.back()->send(le64(0) + le64(1000) + std::string(500, 'x')));
    }
  }
  Client blocked;
  ASSERT_TRUE(blocked.connect(path));
  ASSERT_TRUE(blocked.send(hosttest::request(kBlock, "slow")));
  // Released however the test ends, so that the server can stop.
  const std::shared_ptr<void> release(nullptr, [this](void*) { releaseBlocked(); });
  for (int i = 0; i < 3; ++i) {
    Client c;
    ASSERT_TRUE(c.connect(path));
    ASSERT_TRUE(c.send(hosttest::request(1, "quick")));
    auto answer = c.readAnswer(std::chrono::seconds(5));  // never, when one client can block the rest
    ASSERT_TRUE(answer) << i;
    EXPECT_EQ(answer->text("json"), "quick");
  }
  releaseBlocked();
  auto slow = blocked.readAnswer();
  ASSERT_TRUE(slow);
  EXPECT_EQ(slow->text("json"), "slow");
}

// The second request of one write is read only after the first is answered,
// and the answers come in order.
TEST_F(PipeServerTest, RequestsOfOneConnectionAreServedInOrder) {
  auto server = start(::geteuid());
  Client c;
  ASSERT_TRUE(c.connect(path));
  std::string both;
  for (int i = 0; i < 20; ++i) both += hosttest::request(1, std::to_string(i) + std::string(70000, 'a'));
  // More than the socket buffers hold: sent while the answers are read.
  std::thread sender([&] { EXPECT_TRUE(c.send(both)); });
  for (int i = 0; i < 20; ++i) {
    auto answer = c.readAnswer();
    ASSERT_TRUE(answer) << i;
    EXPECT_EQ(answer->text("json"), std::to_string(i) + std::string(70000, 'a'));
  }
  sender.join();
}

TEST_F(PipeServerTest, AFailingHandlerEndsOnlyItsConnection) {
  auto server = start(::geteuid());
  Client other;
  ASSERT_TRUE(other.connect(path));
  Client c;
  ASSERT_TRUE(c.connect(path));
  ASSERT_TRUE(c.send(hosttest::request(kFail, "")));
  EXPECT_TRUE(c.closedByHost());
  ASSERT_TRUE(c.connect(path));
  EXPECT_TRUE(c.call(1, ""));
  EXPECT_TRUE(other.call(1, ""));
}

TEST_F(PipeServerTest, StopEndsOpenConnectionsAndRemovesTheSocket) {
  auto server = start(::geteuid());
  Client idle, cut;
  ASSERT_TRUE(idle.connect(path));
  ASSERT_TRUE(idle.call(1, ""));
  ASSERT_TRUE(cut.connect(path));
  ASSERT_TRUE(cut.send(le64(0)));
  EXPECT_TRUE(server->stop(std::chrono::seconds(3)));
  EXPECT_TRUE(idle.closedByHost());
  EXPECT_TRUE(cut.closedByHost());
  EXPECT_NE(::access(path.c_str(), F_OK), 0);
}

std::size_t threadCount() {
  std::size_t count = 0;
  if (DIR* d = ::opendir("/proc/self/task")) {
    while (const dirent* e = ::readdir(d))
      if (e->d_name[0] != '.') ++count;
    ::closedir(d);
  }
  return count;
}

// Tasks that wait for each other all run: the pool grows past any count;
// threads idle past the timeout end.
TEST(WorkerPool, GrowsForEveryWaitingTaskAndShrinksWhenIdle) {
  const std::size_t before = threadCount();
  auto pool = makeWorkerPool({std::size_t{1} << 20, 0, std::chrono::milliseconds(50)});
  constexpr int kTasks = 50;
  std::mutex mutex;
  std::condition_variable cv;
  int arrived = 0;
  for (int i = 0; i < kTasks; ++i) {
    ASSERT_TRUE(pool->submit([&] {
      std::unique_lock<std::mutex> lock(mutex);
      ++arrived;
      cv.notify_all();
      cv.wait_for(lock, std::chrono::seconds(10), [&] { return arrived == kTasks; });
    }));
  }
  {
    std::unique_lock<std::mutex> lock(mutex);
    EXPECT_TRUE(cv.wait_for(lock, std::chrono::seconds(10), [&] { return arrived == kTasks; }));
  }
  for (int i = 0; i < 200 && threadCount() > before; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(20));
  EXPECT_EQ(threadCount(), before);
  // Retired threads are replaced as tasks come.
  std::atomic<bool> ran{false};
  ASSERT_TRUE(pool->submit([&] { ran = true; }));
  for (int i = 0; i < 500 && !ran; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  EXPECT_TRUE(pool->stop(std::chrono::seconds(3)));
  EXPECT_TRUE(ran.load());
}

}  // namespace
}  // namespace luahelm::server
