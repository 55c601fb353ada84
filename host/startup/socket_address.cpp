/*
 * Chooses the per-user socket directory, prepares it and builds the socket paths inside it.
 * Choosing and building touch no files; the directory must be prepared before anything is created
 * in it.
 */
#include "startup/socket_address.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <stdexcept>

#include <sys/stat.h>
#include <unistd.h>

namespace luahelm::startup {

std::string socketDirectory() {
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  if (runtime != nullptr && *runtime != '\0') return std::string(runtime) + "/luahelm";
  return "/tmp/luahelm-" + std::to_string(::geteuid());
}

void prepareSocketDirectory(const std::string& dir) {
  // A directory left by an earlier run is fine here; the checks below decide whether it can be
  // used.
  if (::mkdir(dir.c_str(), 0700) != 0 && errno != EEXIST) throw std::runtime_error(dir + ": " + std::strerror(errno));
  struct stat st {};
  if (::lstat(dir.c_str(), &st) != 0) throw std::runtime_error(dir + ": " + std::strerror(errno));
  // A directory of someone else (or a link to one) in /tmp must not be used.
  if (!S_ISDIR(st.st_mode) || st.st_uid != ::geteuid())
    throw std::runtime_error(dir + ": not a directory owned by this user");
  // An existing directory may have other permissions, and the umask can take bits away from
  // mkdir's mode.
  if ((st.st_mode & 0777) != 0700 && ::chmod(dir.c_str(), 0700) != 0)
    throw std::runtime_error(dir + ": " + std::strerror(errno));
}

std::string socketPath(const std::string& dir, const std::string& pipeName) { return dir + "/" + pipeName; }

}  // namespace luahelm::startup
