// Files opened through CheckedFopen, in any mode, are closed on exec: a command the run starts
// must not inherit the report, a data file or a file the run reads.
#include <fcntl.h>

#include <cstdio>

#include <gtest/gtest.h>

#include "support/run_binary.h"
#include "system/checked_file.h"

using namespace orvak_test;

TEST(CheckedFile, EveryModeOpensAFileClosedOnExec) {
  TempDir dir;
  dir.Write("f.txt", "x\n");
  const std::string path = dir / "f.txt";
  for (const char* mode : {"r", "rb", "r+", "w", "wb", "a", "ab", "w+", "a+"}) {
    SCOPED_TRACE(mode);
    FILE* f = CheckedFopen(path.c_str(), mode);
    ASSERT_NE(f, nullptr);
    EXPECT_NE(fcntl(fileno(f), F_GETFD) & FD_CLOEXEC, 0);
    std::fclose(f);
  }
  FILE* f = CheckedFopenRegular(path.c_str(), "a");
  ASSERT_NE(f, nullptr);
  EXPECT_NE(fcntl(fileno(f), F_GETFD) & FD_CLOEXEC, 0);
  std::fclose(f);
}
