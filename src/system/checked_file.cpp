// Output files whose writes and close are checked at the system call.
#include "system/checked_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <mutex>
#include <set>
#include <string>

#include "foundation/globals.h"
#include "foundation/messages.h"

namespace {

struct SCheckedFile {
  int Fd;
  std::string Path;
  FILE* Stream;
  bool Failed;  // a write or the close failed: later writes are dropped without a word
};

// The files open now. The stream owns its record, but the C library's list of streams is not
// where a leak checker looks: a file still open when the process ends must not count as lost.
// The set is never destroyed, as the process exit still flushes open files after destructors.
std::mutex openMutex;
std::set<SCheckedFile*>& OpenFiles() {
  static auto* files = new std::set<SCheckedFile*>;
  return *files;
}

void Remember(SCheckedFile* f) {
  std::lock_guard<std::mutex> lock(openMutex);
  OpenFiles().insert(f);
}

void Forget(SCheckedFile* f) {
  {
    std::lock_guard<std::mutex> lock(openMutex);
    OpenFiles().erase(f);
  }
  delete f;
}

// Set by the first failure: the run is stopping, and the process exit, which flushes the open
// files, may meet more failures that add nothing to the first message.
std::atomic<bool> stopping{false};

// Stops the run for the first failure. When the report itself failed, the message goes to
// standard error only. (A failure while a stop for another reason ends the process ends it at
// once, without a second message: Abort is not entered twice.)
void Fail(SCheckedFile* f, int err) {
  f->Failed = true;
  if (stopping.exchange(true)) return;
  if (rptfp == f->Stream) rptfp = nullptr;
  Abort("Could not write [%s]; %s\n", f->Path.c_str(), std::strerror(err));
}

ssize_t WriteChecked(void* cookie, const char* buf, size_t size) {
  auto* f = static_cast<SCheckedFile*>(cookie);
  if (f->Failed) return -1;
  size_t done = 0;
  while (done < size) {
    ssize_t n = ::write(f->Fd, buf + done, size - done);
    if (n > 0) {
      done += static_cast<size_t>(n);
    } else if (n < 0 && errno == EINTR) {
      continue;
    } else {
      Fail(f, n < 0 ? errno : EIO);
      return -1;
    }
  }
  return static_cast<ssize_t>(size);
}

int SeekChecked(void* cookie, off64_t* pos, int whence) {
  off_t at = ::lseek(static_cast<SCheckedFile*>(cookie)->Fd, static_cast<off_t>(*pos), whence);
  if (at < 0) return -1;
  *pos = at;
  return 0;
}

// A delayed write error (a network file system, a full disk) may only show at the close.
int CloseChecked(void* cookie) {
  auto* f = static_cast<SCheckedFile*>(cookie);
  int rc = ::close(f->Fd);
  if (rc != 0 && errno != EINTR && !f->Failed) Fail(f, errno);
  const bool failed = f->Failed;
  Forget(f);
  return failed ? -1 : 0;
}

// O_ flags for a write-only mode ("w" or "a", "b" ignored); -1 for any other mode.
int WriteOnlyFlags(const char* mode) {
  int flags;
  if (mode[0] == 'w')
    flags = O_WRONLY | O_CREAT | O_TRUNC;
  else if (mode[0] == 'a')
    flags = O_WRONLY | O_CREAT | O_APPEND;
  else
    return -1;
  for (const char* p = mode + 1; *p; ++p)
    if (*p != 'b') return -1;
  return flags;
}

// Wraps an open descriptor in a checked stream; closes it and returns null when that fails.
FILE* WrapChecked(int fd, const char* path, const char* mode) {
  auto* f = new SCheckedFile{fd, path, nullptr, false};
  cookie_io_functions_t io{nullptr, WriteChecked, SeekChecked, CloseChecked};
  FILE* stream = fopencookie(f, mode[0] == 'w' ? "w" : "a", io);
  if (!stream) {
    int err = errno;
    ::close(fd);
    delete f;
    errno = err;
    return nullptr;
  }
  f->Stream = stream;
  Remember(f);
  return stream;
}

}  // namespace

FILE* CheckedFopen(const char* path, const char* mode) {
  const int flags = WriteOnlyFlags(mode);
  if (flags < 0) return std::fopen(path, (std::string(mode) + "e").c_str());
  return CheckedFopenAt(AT_FDCWD, path, path, mode);
}

FILE* CheckedFopenAt(int dirFd, const char* name, const char* path, const char* mode) {
  const int flags = WriteOnlyFlags(mode);
  if (flags < 0) {
    errno = EINVAL;
    return nullptr;
  }
  int fd = ::openat(dirFd, name, flags | O_CLOEXEC, 0666);
  if (fd < 0) return nullptr;
  return WrapChecked(fd, path, mode);
}

FILE* CheckedFopenRegular(const char* path, const char* mode) {
  const int flags = WriteOnlyFlags(mode);
  if (flags < 0) {
    errno = EINVAL;
    return nullptr;
  }
  // Not blocking: a FIFO without a reader fails at once (ENXIO) instead of waiting for one.
  // Nothing is truncated before the file is known to be a regular one.
  int fd = ::open(path, (flags & ~O_TRUNC) | O_NONBLOCK | O_CLOEXEC, 0666);
  if (fd < 0) {
    if (errno == ENXIO) errno = 0;
    return nullptr;
  }
  struct stat st;
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    errno = 0;
    return nullptr;
  }
  if ((flags & O_TRUNC) && ftruncate(fd, 0) != 0) {
    int err = errno;
    ::close(fd);
    errno = err;
    return nullptr;
  }
  fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  return WrapChecked(fd, path, mode);
}
