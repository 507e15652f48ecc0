// The lock on the external_bv exchange of a working directory.
#include "foundation/exchange_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "foundation/file_lock.h"
#include "foundation/globals.h"
#include "foundation/messages.h"
#include "foundation/print_warn.h"

const char* const kExchangeLockName = "external_bv.lck";

namespace {

// A file system without locks is said once a run, not at every exchange.
bool unlockedWarned = false;

}  // namespace

CExchangeLock::CExchangeLock() {
  // Opened without blocking, so that a FIFO under the name is refused rather than waited for;
  // close-on-exec, so that the user's command does not hold the lock.
  fd_ = OpenLockFile(kExchangeLockName, false);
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
    if (LockUnsupported(fd_, err)) {
      // Such file systems exist; the run goes on as it did before the exchange was locked.
      if (!unlockedWarned) {
        PW.Warn("%s - The lock [%s] is not available on this file system (%s); runs that share "
                "this working directory must not exchange external breeding values at the same "
                "time.\n",
                WarnTag, kExchangeLockName, std::strerror(err));
        ++NoWarn;
        unlockedWarned = true;
      }
      return;
    }
    close(fd_);
    Abort("Could not lock [%s]; %s\n", kExchangeLockName, std::strerror(err));
  }
}

CExchangeLock::~CExchangeLock() { close(fd_); }
