// The lock on the external_bv exchange of a working directory.
#include "system/exchange_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "foundation/globals.h"
#include "foundation/messages.h"
#include "foundation/print_warn.h"
#include "system/file_lock.h"
#include "system/output_folder.h"
#include "system/replace_file.h"
#include "system/user_name.h"

const char* const kExchangeLockName = "external_bv.lck";

namespace {

// A file system without locks is said once a run, not at every exchange.
bool unlockedWarned = false;

// Opens the lock file or stops the run. Opened without blocking, so that a FIFO under the name
// is refused rather than waited for; close-on-exec, so that the user's command does not hold
// the lock.
int OpenExchangeLock() {
  bool notRegular = false;
  const int fd = OpenRegularLockFile(kExchangeLockName, &notRegular);
  if (notRegular) Abort("Could not open [%s]; it is not a regular file\n", kExchangeLockName);
  if (fd < 0) Abort("Could not open [%s]; %s\n", kExchangeLockName, std::strerror(errno));
  return fd;
}

// Whether another process holds the lock file `path` (of an output folder): a brief attempt
// at it fails.
bool HeldByAnother(const char* path) {
  const int fd = open(path, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return false;
  const bool held = flock(fd, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK;
  close(fd);  // lets go of a lock taken here
  return held;
}

// Stops the run when the file `name` of the exchange in the working directory could not be
// replaced or removed there. A folder cannot be replaced by a file; in a folder with the sticky
// bit (/tmp) only the file's owner, the folder's owner and the superuser may replace or remove
// a file.
void RefuseUnreplaceable(const char* name) {
  struct stat st;
  if (lstat(name, &st) != 0) return;
  if (S_ISDIR(st.st_mode))
    Abort("Could not replace [%s]; it is a folder. The external_bv command exchanges data.tmp "
          "and my_bv.txt with the run in the working directory.\n",
          name);
  const std::string keeper = ExchangeFileKeeper(name);
  if (!keeper.empty())
    Abort("Could not replace [%s]; it belongs to user %s, and in this working directory (a "
          "folder with the sticky bit) only its owner may replace it. The external_bv command "
          "exchanges data.tmp and my_bv.txt with the run in the working directory.\n",
          name, keeper.c_str());
}

}  // namespace

std::string ExchangeFileKeeper(const char* name) {
  // Both names are replaced or removed as they stand, a symbolic link included.
  SReplaceHow asItStands;
  asItStands.FollowLink = false;
  uid_t owner = 0;
  return StickyFolderKeeps(name, &owner, asItStands) ? UserName(owner) : "";
}

void RefuseUnusableExchange() {
  if (access(".", W_OK | X_OK) != 0) {
    const int err = errno;
    Abort("Could not write into the working directory [%s]; %s. The external_bv command "
          "exchanges data.tmp and my_bv.txt with the run there.\n",
          WorkingDirectoryShown().c_str(), std::strerror(err));
  }
  close(OpenExchangeLock());
  RefuseUnreplaceable("data.tmp");
  RefuseUnreplaceable("my_bv.txt");
}

CExchangeLock::CExchangeLock() : fd_(-1), folderFd_(-1), held_(false) {
  // The folder's lock holds even when the lock file is removed meanwhile. The kernel's locks go
  // with the process, so a run that was killed holds nothing.
  bool busy = false;
  folderFd_ = LockFolderItself(".", false, &busy);
  // A working directory that is the output folder of a running run stays locked for that whole
  // run: waiting for it could wait for ever (that run's command may be this run). The lock
  // file alone then keeps the exchanges apart.
  if (busy && !HeldByAnother(kFolderLockName)) folderFd_ = LockFolderItself(".", true, &busy);
  for (;;) {
    fd_ = OpenExchangeLock();
    if (flock(fd_, LOCK_EX) == 0) {
      held_ = NamesOpenFile(fd_, kExchangeLockName);
      if (held_) return;
      close(fd_);  // removed or replaced while this run waited: lock the file now named
      continue;
    }
    const int err = errno;
    if (err == EINTR) {
      close(fd_);
      continue;
    }
    if (!LockUnsupported(fd_, err)) {
      close(fd_);
      Abort("Could not lock [%s]; %s\n", kExchangeLockName, std::strerror(err));
    }
    // Such file systems exist; the run goes on as it did before the exchange was locked.
    if (folderFd_ < 0 && !unlockedWarned) {
      PW.Warn("%s - The lock [%s] is not available on this file system (%s); runs that share "
              "this working directory must not exchange external breeding values at the same "
              "time.\n",
              WarnTag, kExchangeLockName, LockFailure(fd_, err).c_str());
      ++NoWarn;
      unlockedWarned = true;
    }
    return;
  }
}

void CExchangeLock::Confirm() const {
  if (held_ && !NamesOpenFile(fd_, kExchangeLockName))
    Abort("The lock [%s] was removed or replaced while this run held it; another run may have "
          "exchanged external breeding values at the same time. Do not remove the lock files of "
          "running runs.\n",
          kExchangeLockName);
}

CExchangeLock::~CExchangeLock() {
  close(fd_);
  if (folderFd_ >= 0) close(folderFd_);
}

std::vector<int> CExchangeLock::Descriptors() const {
  std::vector<int> fds;
  if (held_) fds.push_back(fd_);
  if (folderFd_ >= 0) fds.push_back(folderFd_);
  return fds;
}
