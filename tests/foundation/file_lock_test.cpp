// The lock files of the seed and of the output folder between processes: a lock taken on a
// file that its name no longer stands for guards nothing, however the name was replaced.
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <functional>
#include <string>

#include <gtest/gtest.h>

#include "support/run_binary.h"
#include "system/file_lock.h"

using orvak_test::TempDir;
using std::string;

namespace {

// A child process that holds the lock on `path` until it is told to let go (a byte on the
// pipe) or killed.
struct Holder {
  pid_t Pid = -1;
  int Release = -1;  // write end: a byte lets go

  explicit Holder(const string& path) {
    int go[2], ready[2];
    if (pipe(go) != 0 || pipe(ready) != 0) return;
    Pid = fork();
    if (Pid == 0) {
      const int fd = OpenLockFile(path.c_str(), false);
      int err = 0;
      const bool held = fd >= 0 && LockOpenFile(fd, path.c_str(), &err) == LockStatus::Held;
      char c = held ? 'y' : 'n';
      if (write(ready[1], &c, 1) != 1 || !held) _exit(2);
      _exit(read(go[0], &c, 1) == 1 ? 0 : 3);
    }
    close(go[0]);
    close(ready[1]);
    Release = go[1];
    char c = 'n';
    if (read(ready[0], &c, 1) != 1 || c != 'y') Pid = -1;
    close(ready[0]);
  }
  // Lets go and waits for the process; true when it held the lock all along.
  bool LetGo() {
    char c = 'g';
    const bool sent = write(Release, &c, 1) == 1;
    close(Release);
    int status = 0;
    return sent && waitpid(Pid, &status, 0) == Pid && WIFEXITED(status) &&
           WEXITSTATUS(status) == 0;
  }
};

TEST(FileLock, ALockOnAReplacedFileIsNotTaken) {
  // One process holds "x.lck"; another opened the same file and waits for it. The name is then
  // removed, renamed over or made anew, and the holder lets go: the waiter's lock is on a file
  // that no longer is "x.lck", so it must not count, while the file now under the name can be
  // locked by one process only.
  struct Case {
    const char* what;
    std::function<int(const TempDir&)> replace;
  };
  const Case cases[] = {
      {"removed", [](const TempDir& d) { return unlink((d / "x.lck").c_str()); }},
      {"removed and made anew",
       [](const TempDir& d) {
         return unlink((d / "x.lck").c_str()) != 0 ? -1
                                                   : close(open((d / "x.lck").c_str(),
                                                                O_CREAT | O_WRONLY, 0600));
       }},
      {"another file renamed over it",
       [](const TempDir& d) {
         d.Write("other", "");
         return rename((d / "other").c_str(), (d / "x.lck").c_str());
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    const string path = dir / "x.lck";
    Holder holder(path);
    ASSERT_GT(holder.Pid, 0);

    const int waiter = OpenLockFile(path.c_str(), false);
    ASSERT_GE(waiter, 0);
    int err = 0;
    EXPECT_EQ(LockOpenFile(waiter, path.c_str(), &err), LockStatus::Busy);
    ASSERT_EQ(c.replace(dir), 0);
    ASSERT_TRUE(holder.LetGo());
    EXPECT_EQ(LockOpenFile(waiter, path.c_str(), &err), LockStatus::Moved);
    close(waiter);

    // The next attempt opens the file now under the name; a second holder of it is refused.
    const int fresh = OpenLockFile(path.c_str(), false);
    ASSERT_GE(fresh, 0);
    EXPECT_EQ(LockOpenFile(fresh, path.c_str(), &err), LockStatus::Held);
    const pid_t second = fork();
    if (second == 0) {
      const int fd = OpenLockFile(path.c_str(), false);
      int e = 0;
      _exit(fd >= 0 && LockOpenFile(fd, path.c_str(), &e) == LockStatus::Busy ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(waitpid(second, &status, 0), second);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "two holders of one lock";
    close(fresh);
  }
}

}  // namespace
