// Preloaded into the program by tests (LD_PRELOAD) to stand for file systems whose locks differ
// from a local disk's. ORVAK_TEST_FLOCK chooses: "none" refuses every lock with ENOLCK, as a
// file system without locks does; "nfs" refuses a lock on a file open read-only with EBADF, as
// a network file system does that emulates flock by a write lock. Otherwise locks are left to
// the system. ORVAK_TEST_FSYNC=folder makes fsync of a folder fail with EIO, as a disk that
// failed under it would, and ORVAK_TEST_FSYNC=file the fsync of a regular file.
#include <dlfcn.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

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

extern "C" int fsync(int fd) {
  using Fsync = int (*)(int);
  static const Fsync real = reinterpret_cast<Fsync>(dlsym(RTLD_NEXT, "fsync"));
  const char* mode = std::getenv("ORVAK_TEST_FSYNC");
  struct stat st;
  if (mode && fstat(fd, &st) == 0 &&
      ((std::strcmp(mode, "folder") == 0 && S_ISDIR(st.st_mode)) ||
       (std::strcmp(mode, "file") == 0 && S_ISREG(st.st_mode)))) {
    errno = EIO;
    return -1;
  }
  return real(fd);
}
