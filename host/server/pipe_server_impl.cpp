#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <system_error>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <malloc.h>
#include <sys/epoll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include "server/pipe_server.h"
#include "server/stack_thread.h"
#include "server/unix_listener.h"
#include "server/worker_pool.h"
#include "wire/frame_codec.h"
#include "wire/frame_reader.h"

namespace luahelm::server {
namespace {

// Pieces read from one connection before the others get their turn.
constexpr int kPiecesPerTurn = 16;
constexpr int kAcceptsPerTurn = 64;
constexpr int kEventsPerWait = 64;

bool peerIsAllowed(int fd, uid_t allowedUid) {
  ucred cred{};
  socklen_t len = sizeof cred;
  if (::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &cred, &len) != 0) return false;
  return cred.uid == allowedUid;
}

// What the event thread knows of one client. A connection is reading a
// request, waiting for its worker (out of the wait set, so that nothing more
// is read until the answer is out), or writing the answer.
struct Connection {
  enum class State { Reading, Serving, Writing };
  State state = State::Reading;
  wire::FrameReader reader;
  wire::EncodedFrame answer;
  int piece = 0;            // of the answer: 0 head, 1 data length, 2 data
  std::size_t written = 0;  // of that piece
  std::size_t bytesMoved = 0;
};

// A finished request: the answer, or none when the handler failed.
struct Finished {
  int fd;
  std::optional<wire::EncodedFrame> answer;
};

class PipeServerImpl final : public IPipeServer {
 public:
  PipeServerImpl(PipeServerConfig config, RequestFn onRequest)
      : config_(std::move(config)), onRequest_(std::move(onRequest)) {}

  ~PipeServerImpl() override {
    if (!stop(std::chrono::seconds(3))) {
      std::fputs("luahelm: a request did not end at shutdown\n", stderr);
      std::abort();
    }
  }

  void start() override {
    listenFd_ = listenOnUnixSocket(config_.socketPath);
    // Accepting in turns with the other connections: never wait in accept.
    const int flags = ::fcntl(listenFd_, F_GETFL);
    if (flags < 0 || ::fcntl(listenFd_, F_SETFL, flags | O_NONBLOCK) != 0) {
      const int err = errno;
      closeAll();
      ::unlink(config_.socketPath.c_str());
      throw std::system_error(err, std::generic_category(), "fcntl");
    }
    wakeFd_ = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    epollFd_ = ::epoll_create1(EPOLL_CLOEXEC);
    if (wakeFd_ < 0 || epollFd_ < 0 || !watch(listenFd_, EPOLLIN, EPOLL_CTL_ADD) ||
        !watch(wakeFd_, EPOLLIN, EPOLL_CTL_ADD)) {
      const int err = errno;
      closeAll();
      ::unlink(config_.socketPath.c_str());
      throw std::system_error(err, std::generic_category(), "epoll");
    }
    workers_ = makeWorkerPool({config_.workerStackBytes});
    started_ = true;
    eventThread_ = std::thread([this] { eventLoop(); });
  }

  bool stop(std::chrono::milliseconds timeout) override {
    if (!started_ || stopped_) return true;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      stopping_ = true;
    }
    wake();
    eventThread_.join();
    // The workers touch no socket: every connection can be closed at once.
    for (const auto& [fd, connection] : connections_) ::close(fd);
    connections_.clear();
    const bool ended = workers_->stop(timeout);
    if (!ended) return false;
    closeAll();
    ::unlink(config_.socketPath.c_str());
    stopped_ = true;
    return true;
  }

 private:
  bool watch(int fd, std::uint32_t events, int operation) {
    epoll_event event{};
    event.events = events;
    event.data.fd = fd;
    return ::epoll_ctl(epollFd_, operation, fd, &event) == 0;
  }

  void wake() {
    const std::uint64_t one = 1;
    [[maybe_unused]] const ssize_t n = ::write(wakeFd_, &one, sizeof one);
  }

  void closeAll() {
    for (int* fd : {&listenFd_, &wakeFd_, &epollFd_}) {
      if (*fd >= 0) ::close(*fd);
      *fd = -1;
    }
  }

  void eventLoop() {
    epoll_event events[kEventsPerWait];
    for (;;) {
      const int n = ::epoll_wait(epollFd_, events, kEventsPerWait, -1);
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) return;
      for (int i = 0; i < n; ++i) {
        const int fd = events[i].data.fd;
        if (fd == wakeFd_) {
          std::uint64_t count;
          [[maybe_unused]] const ssize_t r = ::read(wakeFd_, &count, sizeof count);
          if (!takeFinished()) return;
        } else if (fd == listenFd_) {
          acceptClients();
        } else {
          auto it = connections_.find(fd);
          if (it == connections_.end()) continue;
          if (it->second.state == Connection::State::Reading) readRequest(fd, it->second);
          else if (it->second.state == Connection::State::Writing) writeAnswer(fd, it->second);
        }
      }
    }
  }

  void acceptClients() {
    for (int i = 0; i < kAcceptsPerTurn; ++i) {
      const int fd = ::accept4(listenFd_, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
      if (fd < 0) {
        // Out of descriptors: back off instead of spinning.
        if (errno == EMFILE || errno == ENFILE || errno == ENOBUFS || errno == ENOMEM)
          std::this_thread::sleep_for(std::chrono::milliseconds(10));
        return;
      }
      if (!peerIsAllowed(fd, config_.allowedUid) || !watch(fd, EPOLLIN, EPOLL_CTL_ADD)) {
        ::close(fd);
        continue;
      }
      connections_.emplace(fd, Connection());
    }
  }

  // Reads what has arrived, never past the end of the request: the next one
  // waits in the socket until this one is answered.
  void readRequest(int fd, Connection& connection) {
    for (int i = 0; i < kPiecesPerTurn; ++i) {
      const ssize_t n = ::recv(fd, piece_, connection.reader.wanted(), 0);
      if (n < 0 && errno == EINTR) continue;
      if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return;
      if (n <= 0) return closeConnection(fd);
      connection.bytesMoved += static_cast<std::size_t>(n);
      const auto result = connection.reader.feed(piece_, static_cast<std::size_t>(n));
      if (!result) continue;
      if (*result != wire::ReadResult::Message) return closeConnection(fd);
      ::epoll_ctl(epollFd_, EPOLL_CTL_DEL, fd, nullptr);
      connection.state = Connection::State::Serving;
      auto request = std::make_shared<wire::Message>(connection.reader.take());
      if (!workers_->submit([this, fd, request] { serve(fd, *request); })) closeConnection(fd);
      return;
    }
  }

  // On a worker thread.
  void serve(int fd, const wire::Message& request) {
    Finished finished{fd, std::nullopt};
    try {
      wire::Message response;
      onRequest_(request, response);
      finished.answer = wire::encodeMessage(response);
    } catch (...) {
    }
    // A deep call must not keep its stack pages for the life of the worker.
    releaseUnusedStack();
    {
      std::lock_guard<std::mutex> lock(mutex_);
      finished_.push_back(std::move(finished));
    }
    wake();
  }

  // False when the server is stopping.
  bool takeFinished() {
    std::deque<Finished> done;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      if (stopping_) return false;
      done.swap(finished_);
    }
    for (Finished& f : done) {
      auto it = connections_.find(f.fd);
      if (it == connections_.end()) continue;
      if (!f.answer) {
        closeConnection(f.fd);
        continue;
      }
      Connection& connection = it->second;
      connection.answer = std::move(*f.answer);
      connection.piece = 0;
      connection.written = 0;
      connection.state = Connection::State::Writing;
      writeAnswer(f.fd, connection, true);
    }
    return true;
  }

  // `fresh`: the connection is out of the wait set, as while it was served.
  void writeAnswer(int fd, Connection& connection, bool fresh = false) {
    const std::string* pieces[] = {&connection.answer.head, &connection.answer.dataLength, &connection.answer.data};
    while (connection.piece < 3) {
      const std::string& piece = *pieces[connection.piece];
      if (connection.written == piece.size()) {
        ++connection.piece;
        connection.written = 0;
        continue;
      }
      const std::size_t size = std::min(wire::kMaxPieceBytes, piece.size() - connection.written);
      const ssize_t n = ::send(fd, piece.data() + connection.written, size, MSG_NOSIGNAL | MSG_DONTWAIT);
      if (n < 0 && errno == EINTR) continue;
      if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
        if (fresh && !watch(fd, EPOLLOUT, EPOLL_CTL_ADD)) closeConnection(fd);
        return;
      }
      if (n <= 0) return closeConnection(fd);
      connection.written += static_cast<std::size_t>(n);
      connection.bytesMoved += static_cast<std::size_t>(n);
    }
    connection.answer = {};
    connection.state = Connection::State::Reading;
    if (!watch(fd, EPOLLIN, fresh ? EPOLL_CTL_ADD : EPOLL_CTL_MOD)) closeConnection(fd);
  }

  void closeConnection(int fd) {
    auto it = connections_.find(fd);
    const std::size_t moved = it->second.bytesMoved;
    connections_.erase(it);
    ::epoll_ctl(epollFd_, EPOLL_CTL_DEL, fd, nullptr);
    ::close(fd);
    // The client's buffers are all freed by now; without this the pages of
    // large ones would stay with the process after the client has gone.
    if (config_.trimAfterBytes != 0 && moved >= config_.trimAfterBytes) ::malloc_trim(0);
  }

  PipeServerConfig config_;
  RequestFn onRequest_;
  int listenFd_ = -1;
  int wakeFd_ = -1;
  int epollFd_ = -1;
  bool started_ = false;
  bool stopped_ = false;
  std::thread eventThread_;
  std::unique_ptr<IWorkerPool> workers_;
  // Only the event thread touches the connections (and stop, after it ended).
  std::map<int, Connection> connections_;
  char piece_[wire::kMaxPieceBytes];

  std::mutex mutex_;  // guards what follows
  bool stopping_ = false;
  std::deque<Finished> finished_;
};

}  // namespace

std::unique_ptr<IPipeServer> makePipeServer(PipeServerConfig config, RequestFn onRequest) {
  return std::make_unique<PipeServerImpl>(std::move(config), std::move(onRequest));
}

}  // namespace luahelm::server
