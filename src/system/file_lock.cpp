// Opening and locking the lock files of the seed, of the exchange and of the output folder.
#include "system/file_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "system/user_name.h"

namespace {

bool OpenForReadingOnly(int fd) { return (fcntl(fd, F_GETFL) & O_ACCMODE) == O_RDONLY; }

}  // namespace

int OpenLockFile(const char* path, bool noFollow, int dirFd) {
  const int common = O_NONBLOCK | O_CLOEXEC | (noFollow ? O_NOFOLLOW : 0);
  // Read-write first: a network file system emulates the lock by a write lock, which needs a
  // descriptor open for writing. A file made here gets its mode whatever the file-creation
  // mask: a lock file that others may not write would keep them from locking it there.
  int fd = openat(dirFd, path, O_RDWR | O_CREAT | O_EXCL | common, 0666);
  if (fd >= 0) {
    fchmod(fd, 0666);  // a file system that refuses it keeps the mask's mode; the lock still works
    return fd;
  }
  if (errno == EEXIST) fd = openat(dirFd, path, O_RDWR | O_CREAT | common, 0666);
  if (fd < 0 && (errno == EACCES || errno == EPERM || errno == EROFS)) {
    const int err = errno;
    fd = openat(dirFd, path, O_RDONLY | common);
    if (fd < 0) errno = err;
  }
  return fd;
}

int OpenRegularLockFile(const char* path, bool* notRegular, int dirFd) {
  *notRegular = false;
  struct stat st;
  if (fstatat(dirFd, path, &st, AT_SYMLINK_NOFOLLOW) == 0 && !S_ISREG(st.st_mode)) {
    *notRegular = true;
    return -1;
  }
  const int fd = OpenLockFile(path, true, dirFd);
  if (fd < 0) {
    *notRegular = errno == ELOOP;  // a link made meanwhile
    return -1;
  }
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    close(fd);
    *notRegular = true;
    return -1;
  }
  return fd;
}

LockStatus LockOpenFile(int fd, const char* path, int* error, int dirFd) {
  if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
    const int err = errno;
    if (err == EWOULDBLOCK || err == EINTR) return LockStatus::Busy;
    *error = err;
    if (LockUnsupported(fd, err)) return LockStatus::Unsupported;
    return LockStatus::Failed;
  }
  if (!NamesOpenFile(fd, path, dirFd)) {
    flock(fd, LOCK_UN);
    return LockStatus::Moved;
  }
  return LockStatus::Held;
}

bool LockUnsupported(int fd, int error) {
  return error == ENOLCK || (error == EBADF && OpenForReadingOnly(fd));
}

std::string LockFailure(int fd, int error) {
  std::string text = std::strerror(error);
  struct stat st;
  if (error == EBADF && OpenForReadingOnly(fd) && fstat(fd, &st) == 0) {
    const std::string name = UserName(st.st_uid);
    std::string owner(name.size() + 128, '\0');
    owner.resize(std::snprintf(&owner[0], owner.size(),
                               "; the file could be opened for reading only: it belongs to user "
                               "%s and has mode %04o",
                               name.c_str(), static_cast<unsigned>(st.st_mode & 07777)));
    text += owner;
  }
  return text;
}

bool NamesOpenFile(int fd, const char* path, int dirFd) {
  struct stat held, now;
  return fstat(fd, &held) == 0 && fstatat(dirFd, path, &now, 0) == 0 &&
         held.st_dev == now.st_dev && held.st_ino == now.st_ino;
}

int LockFolderItself(const char* path, bool wait, bool* busy) {
  *busy = false;
  const int fd = open(path, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return -1;
  if (LockOpenFolder(fd, wait, busy)) return fd;
  close(fd);
  return -1;
}

bool LockOpenFolder(int fd, bool wait, bool* busy) {
  *busy = false;
  int rc;
  while ((rc = flock(fd, LOCK_EX | (wait ? 0 : LOCK_NB))) != 0 && errno == EINTR && wait) {
  }
  if (rc == 0) return true;
  *busy = errno == EWOULDBLOCK || errno == EINTR;
  return false;
}
