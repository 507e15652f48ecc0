// Preloaded into the program by tests (LD_PRELOAD) to stand for file systems whose locks differ
// from a local disk's. ORVAK_TEST_FLOCK chooses: "none" refuses every lock with ENOLCK, as a
// file system without locks does; "nfs" refuses a lock on a file open read-only with EBADF, as
// a network file system does that emulates flock by a write lock. Otherwise locks are left to
// the system.
#include <dlfcn.h>
#include <fcntl.h>
#include <sys/file.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

extern "C" int flock(int fd, int operation) {
  using Flock = int (*)(int, int);
  static const Flock real = reinterpret_cast<Flock>(dlsym(RTLD_NEXT, "flock"));
  const char* mode = std::getenv("ORVAK_TEST_FLOCK");
  if (mode && std::strcmp(mode, "none") == 0) {
    errno = ENOLCK;
    return -1;
  }
  if (mode && std::strcmp(mode, "nfs") == 0 && (operation & (LOCK_EX | LOCK_SH)) &&
      (fcntl(fd, F_GETFL) & O_ACCMODE) == O_RDONLY) {
    errno = EBADF;
    return -1;
  }
  return real(fd, operation);
}
