// A run whose output files cannot be written stops at the first failed write with the file's
// name and the system's reason, status 1, instead of ending normally over files cut short. A
// file-size limit makes the writes fail: the run must also survive the signal that such a
// limit sends by default.
#include <gtest/gtest.h>

#include <string>

#include "e2e_util.h"

namespace {

using orvak_test::TempDir;

// The small fixture with 2,000 markers and their genotype file, by far the largest output;
// the comment lines make the control file, copied into the output folder, larger than the
// seed backup.
std::string Control(bool longComment) {
  std::string text = orvak_test::ReadFile(ORVAK_FIXTURES "/minimal.prm");
  text.replace(text.find("nmloci = 20;"), 12, "nmloci = 2000;");
  text.insert(text.find("end_pop;"), "  begin_popoutput;\n    genotype;\n  end_popoutput;\n");
  text = "seed = \"seed.txt\";\n" + text;
  if (longComment)
    for (int i = 0; i < 100; ++i) text += "// " + std::string(96, '-') + "\n";
  return text;
}

struct LimitCase {
  long limit;        // bytes any file may grow to
  bool longComment;  // the control file is over 10,000 bytes
  const char* file;  // the first file to pass the limit, in the output folder
};

// Files in the order the run writes them: the report (about 900 bytes by the seed backup),
// the seed backup (8,138 bytes), the control-file copy, then the output files.
const LimitCase kLimitCases[] = {
    {500, false, "report.txt"},
    {4000, false, "seed"},
    {9000, true, "w.prm"},
    {100000, false, "p1_mrk_001.txt"},
};

}  // namespace

TEST(FailedWrite, FileSizeLimitStopsTheRunAtTheFirstFileOverIt) {
  for (const LimitCase& c : kLimitCases) {
    SCOPED_TRACE(c.file);
    TempDir dir;
    dir.Write("w.prm", Control(c.longComment));
    dir.Write("seed.txt", e2e::SeedFileText(20261212));
    orvak_test::RunOptions options;
    options.WorkDir = dir.Path();
    options.FileSizeLimit = c.limit;
    const orvak_test::RunResult r = orvak_test::RunOrvak({"-o", "w.prm"}, options);
    EXPECT_EQ(r.Status, 1);
    EXPECT_EQ(r.Err, std::string("Error - Could not write [r_w/") + c.file +
                         "]; File too large\nAborted.\n");
    EXPECT_EQ(r.Out.find("Completed"), std::string::npos);
    EXPECT_EQ(orvak_test::ReadFile(dir / "r_w/" + c.file).size(),
              static_cast<std::size_t>(c.limit));
  }
}
