#include "support/new_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace orvak_test {

std::string MakeNewFile(const std::string& path, const std::string& content, mode_t mode,
                        uid_t uid, gid_t gid) {
  const int fd =
      open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd < 0) return "cannot make " + path + ": " + std::strerror(errno);
  const char* step = nullptr;
  for (std::size_t done = 0; done < content.size() && !step;) {
    const ssize_t n = write(fd, content.data() + done, content.size() - done);
    if (n > 0)
      done += static_cast<std::size_t>(n);
    else if (n < 0 && errno != EINTR)
      step = "write";
  }
  if (!step && (uid != static_cast<uid_t>(-1) || gid != static_cast<gid_t>(-1)) &&
      fchown(fd, uid, gid) != 0)
    step = "fchown";
  if (!step && fchmod(fd, mode) != 0) step = "fchmod";
  const std::string why = step ? std::string(step) + " " + path + ": " + std::strerror(errno) : "";
  if (close(fd) != 0 && why.empty()) {
    const std::string closing = "close " + path + ": " + std::strerror(errno);
    unlink(path.c_str());
    return closing;
  }
  if (!why.empty()) unlink(path.c_str());
  return why;
}

std::string ReplaceWithNewFile(const std::string& path, const std::string& content,
                               mode_t mode) {
  const std::string fresh = path + ".new";
  if (std::string why = MakeNewFile(fresh, content, mode); !why.empty()) return why;
  if (std::rename(fresh.c_str(), path.c_str()) != 0) {
    const std::string why = "cannot rename " + fresh + " to " + path + ": " + std::strerror(errno);
    unlink(fresh.c_str());
    return why;
  }
  return "";
}

}  // namespace orvak_test
