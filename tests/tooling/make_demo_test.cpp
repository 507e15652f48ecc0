// `make demo` builds the program alone, without the tests, and runs it on examples/demo.prm.
// The whole target runs here into a build folder of its own, with a stand-in for the compiler
// and the linker that records what it is asked to make: the real configuration and make rules
// decide what is built, in seconds instead of minutes.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <set>
#include <sstream>
#include <string>

#include "support/run_binary.h"

namespace {

namespace fs = std::filesystem;
using orvak_test::TempDir;

// Records "compile SOURCE" and leaves an empty object, or records "link OUTPUT" and leaves a
// program that records "run FOLDER ARGUMENTS" when started.
const char* kStandIn = R"(#!/bin/sh
log=LOG
out= src= prev=
for a in "$@"; do
  case $prev in -o) out=$a ;; -c) src=$a ;; esac
  prev=$a
done
if [ -n "$src" ]; then
  echo "compile $src" >>$log
  : >"$out"
else
  echo "link $out" >>$log
  printf '#!/bin/sh\necho "run $(pwd) $*" >>%s\n' $log >"$out"
  chmod +x "$out"
fi
)";

TEST(MakeDemo, BuildsTheProgramAloneAndRunsTheDemo) {
  TempDir dir;
  const std::string log = dir / "log";
  std::string standIn = kStandIn;
  standIn.replace(standIn.find("LOG"), 3, log);
  const std::string tool = dir.Write("stand-in", standIn);
  ASSERT_EQ(chmod(tool.c_str(), 0755), 0);
  const std::string build = dir / "build";
  const std::string source = ORVAK_SOURCE_DIR;

  orvak_test::RunOptions options;
  options.ErrToOut = true;
  options.TimeoutSeconds = 300;
  // A make that runs this test must not hand its job server or its variables down.
  const auto result = orvak_test::RunProgram(
      "/usr/bin/env",
      {"-u", "MAKEFLAGS", "-u", "MFLAGS", "-u", "MAKELEVEL", "make", "-C", source, "demo",
       "BUILD_DIR=" + build, "JOBS=2",
       "CMAKE_FLAGS=-DCMAKE_CXX_COMPILER_LAUNCHER=" + tool +
           " -DCMAKE_CXX_LINKER_LAUNCHER=" + tool},
      options);
  ASSERT_EQ(result.Status, 0) << result.Out;

  std::set<std::string> compiled, linked, runs;
  std::istringstream lines(orvak_test::ReadFile(log));
  for (std::string line; std::getline(lines, line);) {
    const auto blank = line.find(' ');
    const std::string kind = line.substr(0, blank), what = line.substr(blank + 1);
    (kind == "compile" ? compiled : kind == "link" ? linked : runs).insert(what);
  }
  // Every source of the program, and nothing else.
  std::set<std::string> program;
  for (const auto& entry : fs::recursive_directory_iterator(source + "/src"))
    if (entry.path().extension() == ".cpp") program.insert(entry.path().string());
  EXPECT_EQ(compiled, program);
  EXPECT_EQ(linked, std::set<std::string>{"orvak"});
  EXPECT_EQ(runs, std::set<std::string>{build + "/demo -o " + source + "/examples/demo.prm"});
  // The folder is set up without the tests: no test program, nothing that needs GoogleTest.
  EXPECT_FALSE(fs::exists(build + "/tests"));
  for (const auto& entry : fs::recursive_directory_iterator(build))
    EXPECT_NE(entry.path().filename().string().rfind("test_", 0), 0u) << entry.path();
}

}  // namespace
