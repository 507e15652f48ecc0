// A file rewritten through a temporary file and a rename.
#include "foundation/replace_file.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>

#include "foundation/messages.h"

bool ReplaceFile(const char* path, mode_t mode, const std::function<void(FILE*)>& write) {
  std::string target = path;
  struct stat st;
  if (lstat(path, &st) == 0 && S_ISLNK(st.st_mode)) {
    char* real = realpath(path, nullptr);
    if (!real) return false;
    target = real;
    std::free(real);
  }
  std::string temp = target + ".XXXXXX";
  const int fd = mkstemp(&temp[0]);
  if (fd < 0) return false;
  int err = 0;
  FILE* fp = fdopen(fd, "w");
  if (!fp) {
    err = errno;
    close(fd);
  } else {
    errno = 0;
    write(fp);
    if (std::fflush(fp) != 0 || std::ferror(fp) || fchmod(fd, mode) != 0 || fsync(fd) != 0)
      err = errno ? errno : EIO;
    if (std::fclose(fp) != 0 && err == 0) err = errno;
  }
  if (err == 0 && std::rename(temp.c_str(), target.c_str()) != 0) err = errno;
  if (err != 0) {
    unlink(temp.c_str());
    Abort("Could not write [%s]; %s\n", path, std::strerror(err));
  }
  return true;
}
