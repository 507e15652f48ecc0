// The built program on control files with errors: every marked token reported on standard
// error, then the closing lines; status 1 and no output folder.
#include <gtest/gtest.h>

#include <dirent.h>

#include <string>
#include <vector>

#include "reader_harness.h"
#include "support/run_binary.h"

using orvak_test::RunOrvak;
using orvak_test::TempDir;

namespace {

std::vector<std::string> Entries(const std::string& dir) {
  std::vector<std::string> out;
  if (DIR* d = opendir(dir.c_str())) {
    while (dirent* e = readdir(d))
      if (std::string(e->d_name) != "." && std::string(e->d_name) != "..") out.emplace_back(e->d_name);
    closedir(d);
  }
  return out;
}

}  // namespace

TEST(ReaderEndToEnd, ReportsErrorsAndStopsBeforeTheRun) {
  struct Case {
    const char* name;
    std::string text;
    std::string err;
  };
  reader_test::SParts twice;
  twice.Global = "nrep = 1; h2 = 0.3; qtlh2 = 0.1; phvar = 1; nrep = 2;";
  reader_test::SParts trailing;
  trailing.Output = "begin_output; end_output; stat;";
  const Case cases[] = {
      {"range message",
       "nrep = 1; h2 = 0.3; qtlh2 = 0.1; phvar = 1;\nnthread = 0;\n",
       "Line 2 : Error - The specified value must be an integer between 1 and 200\n"
       "\n"
       "nthread = 0;\n"
       "          ^\n"},
      {"statement given twice", reader_test::ControlFile(twice),
       "Line 1 : Error - Statement is not valid or it is used out of proper order\n"
       "nrep = 1; h2 = 0.3; qtlh2 = 0.1; phvar = 1; nrep = 2;\n"
       "                                            ^\n"},
      {"statement after the output section", reader_test::ControlFile(trailing),
       "Line 11 : Error - Statement is not valid or it is used out of proper order\n"
       "begin_output; end_output; stat;\n"
       "                          ^\n"},
      {"file ending before the genome",
       "nrep = 1; h2 = 0.3; qtlh2 = 0.1; phvar = 1;\n",
       "Line 1 : Error - The control file ends before all required sections and statements are "
       "given\n"
       "nrep = 1; h2 = 0.3; qtlh2 = 0.1; phvar = 1;\n"
       "                                           ^\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    dir.Write("bad.prm", c.text);
    orvak_test::RunOptions opt;
    opt.WorkDir = dir.Path();
    const auto r = RunOrvak({"bad.prm"}, opt);
    EXPECT_EQ(r.Status, 1);
    const std::string want = c.err + reader_test::Closing() + "Aborted.";
    EXPECT_EQ(r.Err.substr(0, want.size()), want);
    EXPECT_EQ(Entries(dir.Path()), std::vector<std::string>{"bad.prm"});
  }
}
