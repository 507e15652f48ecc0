// The end of a run: the completion line reaches the console only after the report, which holds
// it too, was closed without a failure.
#include <dirent.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <climits>
#include <string>

#include <gtest/gtest.h>

#include "app/run_driver.h"
#include "foundation/globals.h"
#include "support/run_binary.h"
#include "system/checked_file.h"

namespace {

// A descriptor whose close reports a delayed write error, as a network file system or a full
// disk may do after every write was taken; -1 for none.
std::atomic<int> failingClose{-1};

// The descriptor open on `path`, or -1.
int DescriptorOf(const std::string& path) {
  int found = -1;
  if (DIR* d = opendir("/proc/self/fd")) {
    while (dirent* e = readdir(d)) {
      char target[PATH_MAX];
      const std::string link = std::string("/proc/self/fd/") + e->d_name;
      const ssize_t n = readlink(link.c_str(), target, sizeof target - 1);
      if (n > 0 && std::string(target, static_cast<std::size_t>(n)) == path)
        found = std::atoi(e->d_name);
    }
    closedir(d);
  }
  return found;
}

}  // namespace

// Every close in this test program: the system's, except that the one descriptor fails.
extern "C" int close(int fd) {
  const long rc = syscall(SYS_close, fd);
  if (fd == failingClose.load()) {
    errno = EIO;
    return -1;
  }
  return static_cast<int>(rc);
}

TEST(RunFinish, CompletionLineFollowsTheCloseOfTheReport) {
  struct Case {
    const char* what;
    bool closeFails;
    int warnings;
    int status;
    std::string out;  // the console
    std::string err;
  };
  const Case cases[] = {
      {"a report that closes", false, 0, 0, "Completed normally.\n", ""},
      {"a report that closes, with warnings", false, 2, 0, "Completed (2 warnings!).\n", ""},
      {"a delayed write error at the close", true, 2, 1, "",
       "Error - Could not write [report.txt]; Input/output error\nAborted.\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    orvak_test::TempDir dir;
    orvak_test::RunOptions opt;
    opt.WorkDir = dir.Path();
    const orvak_test::RunResult r = orvak_test::RunInChild(
        [&] {
          IsTerminal = false;
          ErrorTag = "Error";
          NoWarn = c.warnings;
          rptfp = CheckedFopen("report.txt", "w");
          std::fputs("the run\n", rptfp);
          if (c.closeFails) failingClose = DescriptorOf(dir / "report.txt");
          FinishRun();
          return 0;
        },
        opt);
    EXPECT_EQ(r.Status, c.status);
    EXPECT_EQ(r.Out, c.out);
    EXPECT_EQ(r.Err, c.err);
    // The line is in the report whether or not its close failed.
    const std::string line =
        c.warnings == 0 ? "Completed normally.\n" : "Completed (2 warnings!).\n";
    EXPECT_EQ(orvak_test::ReadFile(dir / "report.txt"), "the run\n" + line);
  }
}
