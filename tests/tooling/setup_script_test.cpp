// scripts/setup checks, for one make target, the packages that target needs and no others. It
// runs here with a PATH of stub commands only: stub compilers that lack chosen headers or the
// fuzzer runtime, an `id` that tells the user, and an `apt-get` that records its calls.
#include <gtest/gtest.h>

#include <unistd.h>

#include <sstream>
#include <string>

#include "support/new_file.h"
#include "support/run_binary.h"

namespace {

using orvak_test::TempDir;

// A stub takes the place of whatever entry bears its name, never writing through it: the
// links to the system's bash, mktemp and rm lie in the same folder.
void Executable(const TempDir& dir, const std::string& name, const std::string& body) {
  EXPECT_EQ(orvak_test::ReplaceWithNewFile(dir / name, "#!/bin/bash\n" + body, 0755), "");
}

// A stub folder holding `commands` (blank-separated names of cmake, make, g++, clang++); the
// compilers fail on any probe whose source or flags contain one of the words of `absent`.
void MakeStubs(const TempDir& dir, const std::string& commands, const std::string& absent,
               bool root) {
  for (const char* tool : {"bash", "mktemp", "rm"}) {
    const std::string real = std::string("/bin/") + tool;
    ASSERT_EQ(symlink(real.c_str(), (dir / tool).c_str()), 0) << real;
  }
  Executable(dir, "id", root ? "echo 0\n" : "echo 1000\n");
  Executable(dir, "apt-get", "echo \"$*\" >>" + dir.Path() + "/apt.log\n");
  std::string compiler = "input=$(</dev/stdin)\n";
  std::istringstream words(absent);
  for (std::string w; words >> w;)
    compiler += "case \"$* $input\" in *" + w + "*) exit 1 ;; esac\n";
  std::istringstream names(commands);
  for (std::string name; names >> name;) Executable(dir, name, compiler);
}

struct SetupCase {
  const char* what;
  const char* commands;  // on the PATH besides the shell's tools
  const char* absent;    // headers or flags the compilers fail on
  const char* target;
  bool root;
  int status;
  const char* missing;   // the packages named, in order; empty when nothing is missing
};

const SetupCase kSetupCases[] = {
    {"no clang", "cmake make g++", "", "demo", false, 0, ""},
    {"no clang", "cmake make g++", "", "test", false, 0, ""},
    {"no clang", "cmake make g++", "", "fuzz", false, 1, "clang libclang-rt-dev"},
    {"no clang", "cmake make g++", "", "all", false, 1, "clang libclang-rt-dev"},
    {"no GoogleTest", "cmake make g++ clang++", "gtest/", "demo", false, 0, ""},
    {"no GoogleTest", "cmake make g++ clang++", "gtest/", "fuzz", false, 0, ""},
    {"no GoogleTest", "cmake make g++ clang++", "gtest/", "test", false, 1, "libgtest-dev"},
    {"no fuzzer runtime", "cmake make g++ clang++", "=fuzzer", "test", false, 0, ""},
    {"no fuzzer runtime", "cmake make g++ clang++", "=fuzzer", "fuzz", false, 1, "libclang-rt-dev"},
    {"clang as the only compiler", "cmake make clang++", "", "demo", false, 0, ""},
    {"no Boost, no CMake", "make g++ clang++", "boost/", "demo", false, 1,
     "cmake libboost-thread-dev"},
    {"nothing", "", "", "demo", false, 1, "cmake make g++ libboost-thread-dev"},
    {"nothing", "", "", "test", false, 1, "cmake make g++ libboost-thread-dev libgtest-dev"},
    {"nothing", "", "", "fuzz", false, 1, "cmake make libboost-thread-dev clang libclang-rt-dev"},
    {"no GoogleTest, as root", "cmake make g++", "gtest/", "test", true, 0, "libgtest-dev"},
    {"nothing, as root", "", "", "demo", true, 0, "cmake make g++ libboost-thread-dev"},
};

TEST(SetupScript, ChecksWhatEachTargetNeedsAndInstallsOnlyAsRoot) {
  for (const SetupCase& c : kSetupCases) {
    SCOPED_TRACE(testing::Message() << c.what << ", target " << c.target
                                    << (c.root ? ", root" : ""));
    TempDir stubs;
    MakeStubs(stubs, c.commands, c.absent, c.root);
    orvak_test::RunOptions options;
    options.WorkDir = stubs.Path();
    const auto result = orvak_test::RunProgram(
        "/usr/bin/env", {"-i", "PATH=" + stubs.Path(), "TMPDIR=" + stubs.Path(),
                         std::string(ORVAK_SOURCE_DIR) + "/scripts/setup", c.target},
        options);
    EXPECT_EQ(result.Status, c.status) << result.Out << result.Err;
    const std::string missing = c.missing;
    const bool aptRan = orvak_test::FileExists(stubs / "apt.log");
    if (missing.empty()) {
      EXPECT_EQ(result.Out + result.Err, "");
      EXPECT_FALSE(aptRan);
    } else if (c.root) {
      EXPECT_EQ(result.Out, "Installing: " + missing + "\n");
      ASSERT_TRUE(aptRan);
      EXPECT_EQ(orvak_test::ReadFile(stubs / "apt.log"),
                "update -qq\ninstall -y -qq " + missing + "\n");
    } else {
      EXPECT_EQ(result.Err, "Missing packages. Please run as root:\n"
                            "  apt-get update && apt-get install -y " + missing + "\n");
      EXPECT_FALSE(aptRan);
    }
  }
}

TEST(SetupScript, RefusesAnUnknownTarget) {
  TempDir stubs;
  MakeStubs(stubs, "cmake make g++ clang++", "", true);
  const auto result = orvak_test::RunProgram(
      "/usr/bin/env",
      {"-i", "PATH=" + stubs.Path(), std::string(ORVAK_SOURCE_DIR) + "/scripts/setup", "bench"});
  EXPECT_EQ(result.Status, 2);
  EXPECT_EQ(result.Err, "usage: scripts/setup [demo|test|fuzz|all]\n");
  EXPECT_FALSE(orvak_test::FileExists(stubs / "apt.log"));
}

}  // namespace
