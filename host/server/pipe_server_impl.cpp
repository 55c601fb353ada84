#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <set>
#include <system_error>
#include <thread>

#include <fcntl.h>
#include <malloc.h>
#include <poll.h>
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

// How long a worker waits for the next bytes of its connection before it
// parks the connection with the event thread: a client that talks on is
// served without a hand-over, and one that falls silent costs no thread.
constexpr int kLingerMs = 20;
constexpr int kAcceptsPerTurn = 64;
constexpr int kEventsPerWait = 64;

bool peerIsAllowed(int fd, uid_t allowedUid) {
  ucred cred{};
  socklen_t len = sizeof cred;
  if (::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &cred, &len) != 0) return false;
  return cred.uid == allowedUid;
}

// One client. At any time either parked (in the event thread's wait set,
// armed for one event) or held by exactly one worker.
struct Connection {
  explicit Connection(int socket) : fd(socket) {}
  int fd;
  wire::FrameReader reader;  // the request read so far
  // An answer the client has not taken in yet: its pieces, the piece being
  // written (0 head, 1 data length, 2 data, 3 done) and the bytes of it written.
  wire::EncodedFrame answer;
  int piece = 3;
  std::size_t written = 0;
  std::size_t bytesMoved = 0;
  std::mutex owner;  // held by the worker serving it
};

enum class Step { Again, Park, Close };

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
    wakeFd_ = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    epollFd_ = ::epoll_create1(EPOLL_CLOEXEC);
    // Accepting in turns with the rest: never wait in accept.
    const int flags = ::fcntl(listenFd_, F_GETFL);
    if (wakeFd_ < 0 || epollFd_ < 0 || flags < 0 || ::fcntl(listenFd_, F_SETFL, flags | O_NONBLOCK) != 0 ||
        !watch(listenFd_, nullptr, EPOLLIN, EPOLL_CTL_ADD) || !watch(wakeFd_, &wakeFd_, EPOLLIN, EPOLL_CTL_ADD)) {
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
      // Wakes the workers that wait on or write to a client.
      for (Connection* c : connections_) ::shutdown(c->fd, SHUT_RDWR);
    }
    const std::uint64_t one = 1;
    [[maybe_unused]] const ssize_t n = ::write(wakeFd_, &one, sizeof one);
    eventThread_.join();
    if (!workers_->stop(timeout)) return false;
    for (Connection* c : connections_) {
      ::close(c->fd);
      delete c;
    }
    connections_.clear();
    closeAll();
    ::unlink(config_.socketPath.c_str());
    stopped_ = true;
    return true;
  }

 private:
  bool watch(int fd, void* tag, std::uint32_t events, int operation) {
    epoll_event event{};
    event.events = events;
    event.data.ptr = tag;
    return ::epoll_ctl(epollFd_, operation, fd, &event) == 0;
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
        void* tag = events[i].data.ptr;
        if (tag == &wakeFd_) return;  // only stop writes it
        if (tag == nullptr) {
          acceptClients();
          continue;
        }
        // Armed for one event: from here the connection is the worker's.
        auto* c = static_cast<Connection*>(tag);
        if (!workers_->submit([this, c] { serve(*c); })) closeConnection(c);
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
      if (!peerIsAllowed(fd, config_.allowedUid)) {
        ::close(fd);
        continue;
      }
      auto* c = new Connection(fd);
      {
        std::lock_guard<std::mutex> lock(mutex_);
        connections_.insert(c);
      }
      if (!park(*c, EPOLLIN, EPOLL_CTL_ADD)) closeConnection(c);
    }
  }

  bool park(Connection& c, std::uint32_t events, int operation) {
    return watch(c.fd, &c, events | EPOLLONESHOT, operation);
  }

  // On a worker: requests one after another while the client keeps talking.
  void serve(Connection& c) {
    // The wait set already orders the workers that hold a connection in turn;
    // the lock, never contended, says so to the thread sanitizer too.
    std::unique_lock<std::mutex> hold(c.owner);
    Step step = Step::Again;
    while (step == Step::Again) step = c.piece < 3 ? writeAnswer(c) : readRequest(c);
    const std::uint32_t awaited = c.piece < 3 ? EPOLLOUT : EPOLLIN;
    hold.unlock();
    // Once parked, the connection may at once be another worker's.
    if (step == Step::Park && park(c, awaited, EPOLL_CTL_MOD)) return;
    closeConnection(&c);
  }

  // Reads what arrives, never past the end of the request, and serves it.
  Step readRequest(Connection& c) {
    for (;;) {
      const ssize_t n = ::recv(c.fd, pieceBuffer(), c.reader.wanted(), 0);
      if (n < 0 && errno == EINTR) continue;
      if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
        if (!awaitBytes(c.fd, POLLIN)) return Step::Park;
        continue;
      }
      if (n <= 0) return Step::Close;
      c.bytesMoved += static_cast<std::size_t>(n);
      const auto result = c.reader.feed(pieceBuffer(), static_cast<std::size_t>(n));
      if (!result) continue;
      if (*result != wire::ReadResult::Message) return Step::Close;
      return runRequest(c, c.reader.take()) ? Step::Again : Step::Close;
    }
  }

  bool runRequest(Connection& c, const wire::Message& request) {
    bool served = true;
    try {
      wire::Message response;
      onRequest_(request, response);
      c.answer = wire::encodeMessage(response);
      c.piece = 0;
      c.written = 0;
    } catch (...) {
      served = false;
    }
    // A deep call must not keep its stack pages for the life of the worker.
    releaseUnusedStack();
    return served;
  }

  // Writes the answer in pieces of at most 64 KiB.
  Step writeAnswer(Connection& c) {
    const std::string* pieces[] = {&c.answer.head, &c.answer.dataLength, &c.answer.data};
    while (c.piece < 3) {
      const std::string& piece = *pieces[c.piece];
      if (c.written == piece.size()) {
        ++c.piece;
        c.written = 0;
        continue;
      }
      const std::size_t size = std::min(wire::kMaxPieceBytes, piece.size() - c.written);
      const ssize_t n = ::send(c.fd, piece.data() + c.written, size, MSG_NOSIGNAL);
      if (n < 0 && errno == EINTR) continue;
      if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
        if (!awaitBytes(c.fd, POLLOUT)) return Step::Park;
        continue;
      }
      if (n <= 0) return Step::Close;
      c.written += static_cast<std::size_t>(n);
      c.bytesMoved += static_cast<std::size_t>(n);
    }
    c.answer = {};
    return Step::Again;
  }

  // Whether the socket becomes ready within the linger time.
  static bool awaitBytes(int fd, short events) {
    pollfd p{fd, events, 0};
    int r;
    do r = ::poll(&p, 1, kLingerMs);
    while (r < 0 && errno == EINTR);
    return r > 0;
  }

  void closeConnection(Connection* c) {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      // At stop, stop closes what is left.
      if (stopping_) return;
      connections_.erase(c);
    }
    ::close(c->fd);  // leaves the wait set with it
    const std::size_t moved = c->bytesMoved;
    delete c;
    // The client's buffers are all freed by now; without this the pages of
    // large ones would stay with the process after the client has gone.
    if (config_.trimAfterBytes != 0 && moved >= config_.trimAfterBytes) ::malloc_trim(0);
  }

  // Each worker reads into its own piece buffer.
  static char* pieceBuffer() {
    thread_local std::unique_ptr<char[]> buffer(new char[wire::kMaxPieceBytes]);
    return buffer.get();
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

  std::mutex mutex_;  // guards what follows
  bool stopping_ = false;
  std::set<Connection*> connections_;  // every open one, so that stop can end them
};

}  // namespace

std::unique_ptr<IPipeServer> makePipeServer(PipeServerConfig config, RequestFn onRequest) {
  return std::make_unique<PipeServerImpl>(std::move(config), std::move(onRequest));
}

}  // namespace luahelm::server
