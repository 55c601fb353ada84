#include "compiler/output_file.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <optional>

#include "common/file_system.h"
#include "compiler/driver_io.h"

namespace kelv::compiler {

namespace {

// Keeps the name of the file of its own within the system's bound on a name.
constexpr std::size_t kMaxTemporaryStem = 200;
constexpr int kNameAttempts = 100;

std::atomic<unsigned> temporaryCounter{0};

// The files of their own that exist now, so that a run ended by a signal (an interrupt at the
// terminal, a build tool's kill) leaves none behind. Their texts are never freed: a handler may be
// reading one on another thread.
constexpr int kMaxTemporaries = 8;
std::atomic<const char*> liveTemporaries[kMaxTemporaries];
// A name taken out of its live slot stays here until the slot's next name retires it: a signal
// handler on another thread may still be reading it.
std::atomic<const char*> retiredTemporaries[kMaxTemporaries];

extern "C" void removeTemporariesAndDie(int signal) {
  for (auto& slot : liveTemporaries)
    if (const char* name = slot.load()) ::unlink(name);
  ::signal(signal, SIG_DFL);
  ::raise(signal);
}

constexpr int kCleanupSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};

void installSignalCleanup() {
  static const bool installed = [] {
    for (int signal : kCleanupSignals) {
      struct sigaction action {};
      // A signal the run was started to ignore stays ignored.
      if (::sigaction(signal, nullptr, &action) == 0 && action.sa_handler == SIG_IGN) continue;
      action = {};
      action.sa_handler = removeTemporariesAndDie;
      sigemptyset(&action.sa_mask);
      ::sigaction(signal, &action, nullptr);
    }
    return true;
  }();
  (void)installed;
}

// The slot the name went into, or -1 when all are taken (the file is then only removed normally).
int registerTemporary(const std::string& name) {
  const char* text = ::strdup(name.c_str());
  for (int i = 0; text && i < kMaxTemporaries; ++i) {
    const char* empty = nullptr;
    if (liveTemporaries[i].compare_exchange_strong(empty, text)) return i;
  }
  std::free(const_cast<char*>(text));
  return -1;
}

void unregisterTemporary(int slot) {
  if (slot < 0) return;
  const char* name = liveTemporaries[slot].exchange(nullptr);
  std::free(const_cast<char*>(retiredTemporaries[slot].exchange(name)));
}

std::string folderOf(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

int openRetrying(const std::string& path, int flags, mode_t mode = 0) {
  int fd;
  do fd = ::open(path.c_str(), flags | O_CLOEXEC | O_NOCTTY, mode);
  while (fd < 0 && errno == EINTR);
  return fd;
}

// Opens the target for writing without emptying it: the test that the file may be written.
bool mayWrite(const std::string& path) {
  const int fd = openRetrying(path, O_WRONLY);
  if (fd < 0) return false;
  ::close(fd);
  return true;
}

// Holds the cleanup signals back for its lifetime: one arriving between a file's creation and
// its registration would otherwise leave the file behind.
class SignalsHeld {
 public:
  SignalsHeld() {
    sigset_t held;
    sigemptyset(&held);
    for (int signal : kCleanupSignals) sigaddset(&held, signal);
    ::pthread_sigmask(SIG_BLOCK, &held, &previous_);
  }
  ~SignalsHeld() { ::pthread_sigmask(SIG_SETMASK, &previous_, nullptr); }
  SignalsHeld(const SignalsHeld&) = delete;
  SignalsHeld& operator=(const SignalsHeld&) = delete;

 private:
  sigset_t previous_;
};

// Hidden, and without a source extension, so that no listing of the folder takes it for an input;
// unique per process and run, and created exclusively, so that concurrent runs never share one.
// Registered for the signal cleanup before any signal can see it exist.
int createTemporary(const std::string& target, std::string& name, int& slot) {
  installSignalCleanup();
  const SignalsHeld held;
  const std::string stem = common::fileName(target).substr(0, kMaxTemporaryStem);
  for (int attempt = 0; attempt < kNameAttempts; ++attempt) {
    name = folderOf(target) + "/." + stem + "." + std::to_string(::getpid()) + "." +
           std::to_string(temporaryCounter++) + ".tmp";
    // Made as any new file is: the mode comes from the umask.
    const int fd = openRetrying(name, O_WRONLY | O_CREAT | O_EXCL, 0666);
    if (fd >= 0) slot = registerTemporary(name);
    if (fd >= 0 || errno != EEXIST) return fd;
  }
  errno = EEXIST;
  return -1;
}

bool writeAll(int fd, const std::string& text) {
  for (std::size_t done = 0; done < text.size();) {
    const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return false;
    done += static_cast<std::size_t>(n);
  }
  return true;
}

class OutputFileImpl final : public IOutputFile {
 public:
  // `temporary` empty: the target is written in place.
  // `slot`: where the temporary is registered for the signal cleanup, or -1.
  OutputFileImpl(std::string path, std::string target, std::string temporary, int fd, int slot)
      : path_(std::move(path)),
        target_(std::move(target)),
        folder_(folderOf(target_)),
        temporary_(std::move(temporary)),
        fd_(fd),
        slot_(slot) {}

  ~OutputFileImpl() override {
    if (fd_ >= 0) ::close(fd_);
    unregisterTemporary(slot_);
    if (!temporary_.empty() && !committed_) ::unlink(temporary_.c_str());
  }

  bool write(const std::string& text) override {
    if (temporary_.empty()) {
      fd_ = openRetrying(target_, O_WRONLY | O_TRUNC);
      if (fd_ < 0) {
        printCannotOpenForWriting(path_);
        return false;
      }
    }
    // Devices and pipes have nothing to flush to a disk.
    const bool written = writeAll(fd_, text) && (temporary_.empty() || ::fsync(fd_) == 0);
    const int error = errno;
    const bool closed = ::close(fd_) == 0;
    fd_ = -1;
    if (!written || !closed) {
      printCannotOpenForWriting(path_, written ? errno : error);
      return false;
    }
    written_ = true;
    return true;
  }

  bool commit() override {
    if (!written_) return false;
    if (temporary_.empty() || committed_) return true;
    if (::rename(temporary_.c_str(), target_.c_str()) != 0) {
      printCannotOpenForWriting(path_, errno);
      return false;
    }
    // From here its name is the target's: a late signal must not remove it.
    unregisterTemporary(slot_);
    slot_ = -1;
    committed_ = true;
    return true;
  }

  const std::string& folder() const override { return folder_; }

 private:
  std::string path_;    // as the user named it, for messages
  std::string target_;  // links followed: what is replaced
  std::string folder_;
  std::string temporary_;
  int fd_;
  int slot_;  // in the list a signal cleans up
  bool written_ = false;
  bool committed_ = false;
};

// The target to replace, links followed; empty when the path leads to something that cannot be
// replaced by renaming (no regular file, or a link of the system's own that names no path).
std::optional<std::string> replaceableTarget(const std::string& path, const struct stat* existing) {
  const std::string target = common::followLinks(path);
  if (!existing) return target;
  struct stat info;
  if (!S_ISREG(existing->st_mode) || ::stat(target.c_str(), &info) != 0 || info.st_dev != existing->st_dev ||
      info.st_ino != existing->st_ino)
    return std::nullopt;
  return target;
}

}  // namespace

std::unique_ptr<IOutputFile> openOutputFile(const std::string& path) {
  // A path ending in "/" names a folder, never a file to be made.
  struct stat existing;
  const bool exists = ::stat(path.c_str(), &existing) == 0;
  if (path.empty() || path.back() == '/' || (exists && S_ISDIR(existing.st_mode)) || (!exists && errno != ENOENT)) {
    printCannotOpenForWriting(path);
    return nullptr;
  }
  const auto target = replaceableTarget(path, exists ? &existing : nullptr);
  if (!target) {
    if (!mayWrite(path)) {
      printCannotOpenForWriting(path);
      return nullptr;
    }
    return std::make_unique<OutputFileImpl>(path, path, "", -1, -1);
  }
  if (exists && !mayWrite(*target)) {
    printCannotOpenForWriting(path);
    return nullptr;
  }
  std::string temporary;
  int slot = -1;
  const int fd = createTemporary(*target, temporary, slot);
  if (fd < 0) {
    printCannotOpenForWriting(path);
    return nullptr;
  }
  if (exists) {
    // The replacement keeps the owner and the permissions the file had, as writing into it would;
    // only a privileged run can give a file away, and otherwise the owner is this user already.
    [[maybe_unused]] const int owned = ::fchown(fd, existing.st_uid, existing.st_gid);
    [[maybe_unused]] const int moded = ::fchmod(fd, existing.st_mode & 0777);
  }
  return std::make_unique<OutputFileImpl>(path, *target, temporary, fd, slot);
}

bool commitOutputs(const std::vector<IOutputFile*>& outputs) {
  if (outputs.empty()) return true;
  // Without the lock (a folder that cannot be opened or locked) the renames still happen, each whole.
  const int folder = openRetrying(outputs.front()->folder(), O_RDONLY | O_DIRECTORY);
  if (folder >= 0) {
    while (::flock(folder, LOCK_EX) != 0 && errno == EINTR) {
    }
  }
  bool committed = true;
  for (IOutputFile* output : outputs) {
    if (!output->commit()) {
      committed = false;
      break;
    }
  }
  if (folder >= 0) ::close(folder);
  return committed;
}

}  // namespace kelv::compiler
