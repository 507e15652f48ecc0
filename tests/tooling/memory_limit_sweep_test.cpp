// bench/memory_limit_sweep -f finds the lowest address-space limit for the user's own control
// file, as the manual says, and keeps away from an output folder the user named by absolute
// path, which every run of the sweep would clear.
#include <gtest/gtest.h>

#include <string>

#include "support/run_binary.h"

namespace {

using namespace orvak_test;
using std::string;

const char kSmall[] =
    "nrep = 1;\nnthread = 1;\nh2 = 0.3;\nqtlh2 = 0.1;\nphvar = 1;\n"
    "begin_hp;\n  hg_size = 40 [0] 40 [1];\nend_hp;\n"
    "begin_pop = \"p1\";\n  ng = 1;\n  begin_founder;\n    male [n = 4, pop = \"hp\"];\n"
    "    female [n = 8, pop = \"hp\"];\n  end_founder;\n  ls = 4;\nend_pop;\n"
    "begin_genome;\n  begin_chr = 1;\n    chrlen = 100;\n    nmloci = 10;\n    mpos = rnd;\n"
    "    nma = all 2;\n    maf = eql;\n    nqloci = 2;\n    qpos = rnd;\n    nqa = all 2;\n"
    "    qaf = eql;\n    qae = rnd;\n  end_chr;\nend_genome;\n";

TEST(MemoryLimitSweep, SweepsTheUsersOwnControlFile) {
  if (Sanitized()) GTEST_SKIP() << "the sanitizers need the address space";
  const struct {
    const char* what;
    string control;
    int status;
    const char* shows;
  } cases[] = {
      {"a small design", kSmall, 0, "every higher limit up to "},
      // The runs are of this file: its error is the one shown.
      {"a file with an error", string(kSmall) + "nrep = 2;\n", 2,
       "the unlimited run failed:\nLine 32 : Error - Statement is not valid"},
      // "T" stands for the test's folder: a sweep that took the path would still write there.
      {"an output folder by absolute path", "output_folder = \"T/mine\";\n" + string(kSmall), 2,
       "run.prm names its output folder by absolute path; give it a relative one\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    string control = c.control;
    if (control.rfind("output_folder = \"T/", 0) == 0) control.replace(17, 1, dir.Path());
    dir.Write("run.prm", control);
    RunOptions opt;
    opt.WorkDir = dir.Path();
    opt.ErrToOut = true;
    opt.TimeoutSeconds = 300;
    const RunResult r = RunProgram(string(ORVAK_SOURCE_DIR) + "/bench/memory_limit_sweep",
                                   {"-f", "run.prm", ORVAK_BIN}, opt);
    EXPECT_EQ(r.Status, c.status) << r.Out;
    EXPECT_NE(r.Out.find(c.shows), string::npos) << r.Out;
    if (c.status == 0) {
      EXPECT_EQ(r.Out.rfind("design: run.prm\n", 0), 0u) << r.Out;
      EXPECT_NE(r.Out.find("lowest passing limit: "), string::npos) << r.Out;
    }
  }
}

}  // namespace
