// The lock on the external_bv exchange of a working directory.
#include "foundation/exchange_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "foundation/messages.h"

const char* const kExchangeLockName = "external_bv.lck";

CExchangeLock::CExchangeLock() {
  // Opened without blocking, so that a FIFO under the name is refused rather than waited for;
  // close-on-exec, so that the user's command does not hold the lock.
  fd_ = open(kExchangeLockName, O_RDWR | O_CREAT | O_NONBLOCK | O_CLOEXEC, 0666);
  if (fd_ < 0) Abort("Could not open [%s]; %s\n", kExchangeLockName, std::strerror(errno));
  struct stat st;
  if (fstat(fd_, &st) != 0 || !S_ISREG(st.st_mode)) {
    close(fd_);
    Abort("Could not open [%s]; it is not a regular file\n", kExchangeLockName);
  }
  // The kernel's lock goes with the process, so a run that was killed holds nothing.
  while (flock(fd_, LOCK_EX) != 0) {
    if (errno == EINTR) continue;
    const int err = errno;
    close(fd_);
    Abort("Could not lock [%s]; %s\n", kExchangeLockName, std::strerror(err));
  }
}

CExchangeLock::~CExchangeLock() { close(fd_); }
