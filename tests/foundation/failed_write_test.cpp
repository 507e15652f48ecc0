// Files opened for writing through Myfopen stop the run at their first failed write, whichever
// way the bytes leave: formatted writes, large blocks, the block buffer's dump, a flush or the
// close. A full device (a node of the test's own that writes as /dev/full does) and a
// file-size limit give the two usual reasons.
#include <signal.h>
#include <sys/stat.h>

#include <cstdio>
#include <functional>
#include <string>

#include <gtest/gtest.h>

#include "foundation/globals.h"
#include "foundation/messages.h"
#include "foundation/write_buffer.h"
#include "support/device_node.h"
#include "support/run_binary.h"
#include "system/output_folder.h"

using namespace orvak_test;

namespace {

struct WriteCase {
  const char* name;
  const char* mode;
  std::function<void(FILE*)> write;  // must fail somewhere, the close included
};

const std::string kLine(200, 'x');

const WriteCase kWriteCases[] = {
    {"formatted lines, then a flush", "w",
     [](FILE* fp) {
       std::fprintf(fp, "%s %d\n", kLine.c_str(), 1);
       std::fflush(fp);
     }},
    {"a short text found at the close", "w",
     [](FILE* fp) {
       std::fputs("x\n", fp);
       std::fclose(fp);
     }},
    {"one block larger than the stream's buffer", "w",
     [](FILE* fp) {
       const std::string block(100000, 'b');
       std::fwrite(block.data(), 1, block.size(), fp);
     }},
    {"the block buffer's dump", "w",
     [](FILE* fp) {
       CWriteBuffer buf;
       buf.Out = fp;
       buf.Write("%s\n", kLine.c_str());
       buf.Dump();
       std::fflush(fp);
     }},
    {"appending", "a",
     [](FILE* fp) {
       std::fputs("x\n", fp);
       std::fclose(fp);
     }},
};

}  // namespace

TEST(FailedWrite, FullDeviceStopsTheRunNamingTheFile) {
  TempDir dir;
  const std::string full = dir / "full";
  if (const std::string why = MakeDeviceNode(full, Device::Full); !why.empty())
    GTEST_SKIP() << why;
  for (const WriteCase& c : kWriteCases) {
    SCOPED_TRACE(c.name);
    RunResult r = RunInChild([&] {
      ErrorTag = "Error";
      c.write(Myfopen(full.c_str(), c.mode));
      std::puts("not stopped");
      return 0;
    });
    EXPECT_EQ(r.Status, 1);
    EXPECT_EQ(r.Err, "Error - Could not write [" + full +
                         "]; No space left on device\nAborted.\n");
    EXPECT_EQ(r.Out, "");
  }
  struct stat st;
  EXPECT_TRUE(lstat(full.c_str(), &st) == 0 && S_ISCHR(st.st_mode));
}

// The report itself past a file-size limit: the message goes to standard error once, the
// report keeps what fitted, nothing tries to add the message to the report, and the console
// does not show the text the report could not take.
TEST(FailedWrite, ReportPastSizeLimitStopsWithoutWritingToItself) {
  TempDir dir;
  const std::string report = dir / "report.txt";
  RunOptions options;
  options.FileSizeLimit = 100;
  RunResult r = RunInChild(
      [&] {
        signal(SIGXFSZ, SIG_IGN);
        ErrorTag = "Error";
        rptfp = Myfopen(report.c_str(), "w");
        Info("%s\n", std::string(60, 'a').c_str());
        Info("%s\n", std::string(60, 'b').c_str());
        Info("not stopped\n");
        return 0;
      },
      options);
  EXPECT_EQ(r.Status, 1);
  EXPECT_EQ(r.Err, "Error - Could not write [" + report + "]; File too large\nAborted.\n");
  EXPECT_EQ(r.Out, std::string(60, 'a') + "\n");
  EXPECT_EQ(ReadFile(report), std::string(60, 'a') + "\n" + std::string(39, 'b'));
}
