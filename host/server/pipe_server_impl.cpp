#include <cerrno>
#include <condition_variable>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <mutex>
#include <set>
#include <thread>
#include <vector>

#include <malloc.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include "server/pipe_server.h"
#include "server/stack_thread.h"
#include "server/unix_listener.h"
#include "wire/fd_stream.h"
#include "wire/frame_codec.h"

namespace luahelm::server {
namespace {

bool peerIsAllowed(int fd, uid_t allowedUid) {
  ucred cred{};
  socklen_t len = sizeof cred;
  if (::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &cred, &len) != 0) return false;
  return cred.uid == allowedUid;
}

class PipeServerImpl final : public IPipeServer {
 public:
  PipeServerImpl(PipeServerConfig config, RequestFn onRequest)
      : config_(std::move(config)), onRequest_(std::move(onRequest)) {
    if (config_.maxConnections == 0) config_.maxConnections = 1;
  }

  ~PipeServerImpl() override {
    if (!stop(std::chrono::seconds(3))) {
      std::fputs("luahelm: a request did not end at shutdown\n", stderr);
      std::abort();
    }
  }

  void start() override {
    listenFd_ = listenOnUnixSocket(config_.socketPath);
    wakeFd_ = ::eventfd(0, EFD_CLOEXEC);
    if (wakeFd_ < 0) {
      const int err = errno;
      ::close(listenFd_);
      ::unlink(config_.socketPath.c_str());
      throw std::system_error(err, std::generic_category(), "eventfd");
    }
    started_ = true;
    acceptThread_ = std::thread([this] { acceptLoop(); });
  }

  bool stop(std::chrono::milliseconds timeout) override {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      if (!started_ || stopped_) return true;
      stopping_ = true;
      for (int fd : active_) ::shutdown(fd, SHUT_RDWR);
    }
    cv_.notify_all();
    const std::uint64_t one = 1;
    [[maybe_unused]] const ssize_t n = ::write(wakeFd_, &one, sizeof one);
    acceptThread_.join();

    std::unique_lock<std::mutex> lock(mutex_);
    if (!cv_.wait_for(lock, timeout, [this] { return liveWorkers_ == 0; })) {
      for (StackThread& t : workers_) t.detach();
      return false;
    }
    lock.unlock();
    for (StackThread& t : workers_) t.join();
    workers_.clear();
    for (int fd : pending_) ::close(fd);
    pending_.clear();
    ::close(listenFd_);
    ::close(wakeFd_);
    ::unlink(config_.socketPath.c_str());
    stopped_ = true;
    return true;
  }

 private:
  void acceptLoop() {
    for (;;) {
      {
        std::unique_lock<std::mutex> lock(mutex_);
        cv_.wait(lock, [this] { return stopping_ || busy_ < config_.maxConnections; });
        if (stopping_) return;
      }
      pollfd fds[2] = {{listenFd_, POLLIN, 0}, {wakeFd_, POLLIN, 0}};
      if (::poll(fds, 2, -1) < 0) {
        if (errno == EINTR) continue;
        return;
      }
      if (fds[1].revents != 0) return;
      const int fd = ::accept4(listenFd_, nullptr, nullptr, SOCK_CLOEXEC);
      if (fd < 0) {
        // Out of descriptors: back off instead of spinning.
        if (errno == EMFILE || errno == ENFILE || errno == ENOBUFS || errno == ENOMEM)
          std::this_thread::sleep_for(std::chrono::milliseconds(10));
        continue;
      }
      if (!peerIsAllowed(fd, config_.allowedUid)) {
        ::close(fd);
        continue;
      }
      {
        std::lock_guard<std::mutex> lock(mutex_);
        if (stopping_) {
          ::close(fd);
          return;
        }
        pending_.push_back(fd);
        active_.insert(fd);
        ++busy_;
        if (pending_.size() > idleWorkers_ && workers_.size() < config_.maxConnections) startWorker();
      }
      cv_.notify_all();
    }
  }

  // Called with the lock held. Without a new thread the connection waits for
  // a worker that exists; with none at all it is closed.
  void startWorker() {
    try {
      workers_.emplace_back(config_.workerStackBytes, [this] { workerLoop(); });
      ++liveWorkers_;
    } catch (const std::system_error&) {
      if (!workers_.empty()) return;
      const int fd = pending_.back();
      pending_.pop_back();
      active_.erase(fd);
      ::close(fd);
      --busy_;
    }
  }

  void workerLoop() {
    std::unique_lock<std::mutex> lock(mutex_);
    for (;;) {
      ++idleWorkers_;
      cv_.wait(lock, [this] { return stopping_ || !pending_.empty(); });
      --idleWorkers_;
      if (stopping_) break;
      const int fd = pending_.front();
      pending_.pop_front();
      lock.unlock();
      serveConnection(fd);
      lock.lock();
      active_.erase(fd);
      ::close(fd);
      --busy_;
      cv_.notify_all();
    }
    --liveWorkers_;
    cv_.notify_all();
  }

  // One request after another until the client ends the connection, a frame
  // breaks the rules, the transport fails or the handler fails.
  void serveConnection(int fd) {
    wire::FdStream stream(fd);
    while (serveRequest(stream)) {
    }
    // The client's buffers are all freed by now; without this the pages of
    // large ones would stay with the process after the client has gone.
    if (config_.trimAfterBytes != 0 && stream.bytesMoved() >= config_.trimAfterBytes) ::malloc_trim(0);
  }

  // False when the connection is to end.
  bool serveRequest(wire::FdStream& stream) {
    wire::Message request;
    if (wire::readRequest(stream, request) != wire::ReadResult::Message) return false;
    wire::Message response;
    bool served = true;
    try {
      onRequest_(request, response);
    } catch (...) {
      served = false;
    }
    // A deep call must not keep its stack pages for the life of the worker.
    releaseUnusedStack();
    return served && wire::writeMessage(stream, response);
  }

  PipeServerConfig config_;
  RequestFn onRequest_;
  int listenFd_ = -1;
  int wakeFd_ = -1;
  std::thread acceptThread_;

  std::mutex mutex_;
  std::condition_variable cv_;
  bool started_ = false;
  bool stopping_ = false;
  bool stopped_ = false;
  std::vector<StackThread> workers_;
  std::deque<int> pending_;
  std::set<int> active_;  // accepted and not yet closed, so stop can cut them
  std::size_t busy_ = 0;
  std::size_t idleWorkers_ = 0;
  std::size_t liveWorkers_ = 0;
};

}  // namespace

std::unique_ptr<IPipeServer> makePipeServer(PipeServerConfig config, RequestFn onRequest) {
  return std::make_unique<PipeServerImpl>(std::move(config), std::move(onRequest));
}

}  // namespace luahelm::server
