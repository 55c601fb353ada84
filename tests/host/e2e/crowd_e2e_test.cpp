// Many clients at once against the real binary: the ones that do nothing, or
// stop inside a frame, neither lock the others out nor cost memory.
#include <chrono>
#include <memory>
#include <thread>
#include <vector>

#include "host_fixture.h"

namespace hosttest {
namespace {

using CrowdTest = HostFixture;

const std::string kUpper = R"({"lib":"string","field":"upper","argc":1,"arg1value":"ab"})";
const std::string kUpperAnswer = object({R"("resc": 1)", R"("res0value": "AB")", R"("res0type": 4)"});

std::vector<std::unique_ptr<Client>> connectMany(const std::string& socket, int count) {
  std::vector<std::unique_ptr<Client>> clients;
  for (int i = 0; i < count; ++i) {
    clients.push_back(std::make_unique<Client>());
    EXPECT_TRUE(clients.back()->connect(socket)) << i;
  }
  return clients;
}

TEST_F(CrowdTest, IdleClientsDoNotKeepAnActiveOneWaiting) {
  const auto idle = connectMany(socket(), 64);
  for (int round = 0; round < 3; ++round) {
    Client active;
    ASSERT_TRUE(active.connect(socket()));
    const auto start = std::chrono::steady_clock::now();
    ASSERT_TRUE(active.send(request(2, kUpper)));
    auto answer = active.readAnswer(std::chrono::seconds(1));
    ASSERT_TRUE(answer) << "round " << round;
    EXPECT_EQ(answer->text("json"), kUpperAnswer);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(1));
  }
  // The idle ones are served as soon as they speak.
  for (auto& c : idle) EXPECT_EQ(c->json(2, kUpper), kUpperAnswer);
}

// Each announces the largest frame and sends only its header, or a little of
// the data: the host holds what arrived, not what was announced.
TEST_F(CrowdTest, AnnouncedFramesCostOnlyTheBytesSent) {
  const long before = host_->residentKib();
  ASSERT_GT(before, 0);
  const auto clients = connectMany(socket(), 32);
  const std::string header = le64(0) + le64(16 * 1024 * 1024);
  for (std::size_t i = 0; i < clients.size(); ++i)
    ASSERT_TRUE(clients[i]->send(i % 2 == 0 ? header : header + std::string(100000, 'x')));
  // Served while they wait: so their bytes have been taken in.
  EXPECT_EQ(json(2, kUpper), kUpperAnswer);
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  const long during = host_->residentKib();
  EXPECT_LT(during, 64 * 1024) << "resident KiB before " << before;
}

}  // namespace
}  // namespace hosttest
