// Opening and locking the lock files of the seed and of the output folder.
#include "foundation/file_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

int OpenLockFile(const char* path, bool noFollow) {
  const int common = O_NONBLOCK | O_CLOEXEC | (noFollow ? O_NOFOLLOW : 0);
  // Read-write first: a network file system emulates the lock by a write lock, which needs a
  // descriptor open for writing.
  int fd = open(path, O_RDWR | O_CREAT | common, 0666);
  if (fd < 0 && (errno == EACCES || errno == EPERM || errno == EROFS)) {
    const int err = errno;
    fd = open(path, O_RDONLY | common);
    if (fd < 0) errno = err;
  }
  return fd;
}

LockStatus LockOpenFile(int fd, const char* path, int* error) {
  if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
    const int err = errno;
    if (err == EWOULDBLOCK || err == EINTR) return LockStatus::Busy;
    *error = err;
    if (LockUnsupported(fd, err)) return LockStatus::Unsupported;
    return LockStatus::Failed;
  }
  if (!NamesOpenFile(fd, path)) {
    flock(fd, LOCK_UN);
    return LockStatus::Moved;
  }
  return LockStatus::Held;
}

bool LockUnsupported(int fd, int error) {
  return error == ENOLCK || (error == EBADF && (fcntl(fd, F_GETFL) & O_ACCMODE) == O_RDONLY);
}

bool NamesOpenFile(int fd, const char* path) {
  struct stat held, now;
  return fstat(fd, &held) == 0 && stat(path, &now) == 0 && held.st_dev == now.st_dev &&
         held.st_ino == now.st_ino;
}
