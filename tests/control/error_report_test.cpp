// What the user sees for a control file with errors: for every marked token the line and
// message, the source line as written and a caret, then the two closing lines, status 1, and
// nothing created. The file-level cases run the built program; the last ones call PrintError.
#include <gtest/gtest.h>

#include <dirent.h>

#include <climits>
#include <string>
#include <vector>

#include "reader_harness.h"
#include "support/run_binary.h"

using reader_test::Closing;
using reader_test::ControlFile;
using reader_test::CTempDir;
using reader_test::RunPlainInChild;
using reader_test::SParts;

namespace {

// One reported token: a range message (the caller's "\n" then gives an empty line) or a
// catalogue text.
struct SReport {
  int line;
  const char* message;
  bool ranged;
  int column;
};

std::string SourceLine(const std::string& text, int line) {
  size_t at = 0;
  for (int k = 1; k < line; ++k) at = text.find('\n', at) + 1;
  return text.substr(at, text.find('\n', at) - at);
}

std::string Expected(const std::string& text, const std::vector<SReport>& reports) {
  std::string out;
  for (const SReport& r : reports) {
    out += "Line " + std::to_string(r.line) + " : ";
    out += r.ranged ? std::string("Error - ") + r.message + "\n\n" : std::string(r.message) + "\n";
    out += SourceLine(text, r.line) + "\n" + std::string(r.column - 1, ' ') + "^\n";
  }
  return out + Closing();
}

std::vector<std::string> Entries(const std::string& dir) {
  std::vector<std::string> out;
  if (DIR* d = opendir(dir.c_str())) {
    while (dirent* e = readdir(d))
      if (std::string(e->d_name) != "." && std::string(e->d_name) != "..")
        out.emplace_back(e->d_name);
    closedir(d);
  }
  return out;
}

// Runs the program on the control file in a fresh folder; the run must stop before it
// creates anything (no output folder, no report).
std::string RunReport(const std::string& text, int* status) {
  orvak_test::TempDir dir;
  dir.Write("bad.prm", text);
  orvak_test::RunOptions opt;
  opt.WorkDir = dir.Path();
  opt.TimeoutSeconds = 30;
  const auto r = orvak_test::RunOrvak({"bad.prm"}, opt);
  EXPECT_EQ(Entries(dir.Path()), std::vector<std::string>{"bad.prm"});
  *status = r.Status;
  return r.Err;
}

// The process's own ending after the closing lines.
void ExpectEndsAborted(const std::string& err, const std::string& want) {
  ASSERT_GE(err.size(), want.size()) << err;
  EXPECT_EQ(err.substr(0, want.size()), want);
  EXPECT_EQ(err.substr(want.size(), 8), "Aborted.");
}

SParts WithGlobal(const std::string& s) {
  SParts p;
  p.Global = s;
  return p;
}

}  // namespace

TEST(ErrorReport, ShowsLineMessageSourceAndCaret) {
  const std::string text =
      "nrep = 1;\n"
      "h2 = 0.3; qtlh2 = 0.1;\n"
      "phvar = 1;\n"
      "nthread = 500;\n";
  int status = 0;
  const std::string err = RunReport(text, &status);
  EXPECT_EQ(status, 1);
  ExpectEndsAborted(err,
                    "Line 4 : Error - The specified value must be an integer between 1 and 200\n"
                    "\n"
                    "nthread = 500;\n"
                    "          ^\n"
                    "Error(s) detected in the control file!\n"
                    "Error - There may be more errors.\n");
}

TEST(ErrorReport, OneCasePerErrorCodeAndRangeMessage) {
  struct Case {
    const char* name;
    SParts parts;
    std::vector<SReport> reports;
  };
  auto global = WithGlobal;
  auto pop = [](const std::string& s) {
    SParts p;
    p.Pop = s;
    return p;
  };
  auto founders = [](const std::string& s) {
    SParts p;
    p.Founders = s;
    return p;
  };
  auto chrom = [](const std::string& s) {
    SParts p;
    p.Chrom = s;
    return p;
  };
  auto output = [](const std::string& s) {
    SParts p;
    p.Output = s;
    return p;
  };
  const Case cases[] = {
      {"integer range (4)", global("nrep = abc; h2 = 0.3; qtlh2 = 0.1; phvar = 1;"),
       {{1, "The specified value must be an integer between 1 and 20000", true, 8}}},
      {"numeric range (23)", global("nrep = 1; h2 = 2; qtlh2 = 0.1; phvar = 1;"),
       {{1, "The specified value must be a numeric between 0 and 1", true, 16}}},
      {"numeric range in %g form (4 at ld nmrk)",
       pop("begin_popoutput; ld /nmrk 100; end_popoutput;"),
       {{5, "The specified value must be a numeric between 500 and 1e+07", true, 27}}},
      {"string (2)", global("title = abc; nrep = 1; h2 = 0.3; qtlh2 = 0.1; phvar = 1;"),
       {{1, "The variable must be a string", true, 9}}},
      {"expecting '=' (5)", global("nrep 1; h2 = 0.3; qtlh2 = 0.1; phvar = 1;"),
       {{1, "Error - Expecting '='", false, 6}}},
      {"missing ';' (7)", global("nrep = 1 h2 = 0.3; qtlh2 = 0.1; phvar = 1;"),
       {{1, "Error - Missing ';' before this statement", false, 10}}},
      {"statement given twice (24)",
       global("nrep = 1; h2 = 0.3; qtlh2 = 0.1; phvar = 1; h2 = 0.2;"),
       {{1, "Error - Statement is not valid or it is used out of proper order", false, 45}}},
      {"illegal word (25)", pop("md = best;"), {{5, "Error - Illegal statement", false, 6}}},
      {"cld m m (25 on the second m)", chrom("cld = m m;"),
       {{8, "Error - Illegal statement", false, 68}}},
      {"parse error (1)", founders("begin_founder; male n = 5, pop = \"hp\"]; end_founder;"),
       {{4, "Parse error", false, 21}}},
      {"system without ';' (1)",
       global("nrep = 1; h2 = 0.3; qtlh2 = 0.1; phvar = 1; system = \"ls\" /nrep"),
       {{2, "Parse error", false, 1}}},
      {"statement after the end of the output section (17)",
       output("begin_output; end_output; hp_stat;"),
       {{11, "Error - Statement is not valid or it is used out of proper order", false, 27}}},
      {"unfinished output section after the genome (17)", output("begin_output;"),
       {{11, "Error - Statement is not valid or it is used out of proper order", false, 1}}},
      {"unknown statement after the genome (24)", output("foo;"),
       {{11, "Error - Statement is not valid or it is used out of proper order", false, 1}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string text = ControlFile(c.parts);
    int status = 0;
    const std::string err = RunReport(text, &status);
    EXPECT_EQ(status, 1);
    ExpectEndsAborted(err, Expected(text, c.reports));
  }
}

TEST(ErrorReport, WholeFileErrors) {
  struct Case {
    const char* name;
    std::string text;
    std::string want;
  };
  const Case cases[] = {
      {"section out of order, caret in column 1",
       "nrep = 1; h2 = 0.3; qtlh2 = 0.1; phvar = 1;\n"
       "begin_pop = \"p\";\n",
       "Line 2 : Error - Statement is not valid or it is used out of proper order\n"
       "begin_pop = \"p\";\n"
       "^\n"},
      {"file ends inside a statement",
       "nrep = 1; h2 = 0.3; qtlh2 = 0.1;\n"
       "phvar = 1\n",
       "Line 2 : Error - Statement is not valid or it is used out of proper order\n"
       "phvar = 1\n"
       "^\n"},
      {"file ends before a required section",
       "nrep = 1; h2 = 0.3; qtlh2 = 0.1; phvar = 1;\n"
       "begin_hp; hg_size = 100 [0]; end_hp;\n",
       "Line 2 : Error - The control file ends before all required sections and statements are "
       "given\n"
       "begin_hp; hg_size = 100 [0]; end_hp;\n"
       "                                    ^\n"},
      {"empty file", "// only a comment\n", "Error - The control file holds no statements.\n"},
      // An escape sequence in the file never reaches the terminal raw; the caret stays under
      // the token.
      {"control characters in caret notation",
       "nrep = 1; title = \"\033[2J\aRed\"  h2 = 0.3;\n",
       "Line 1 : Error - Missing ';' before this statement\n"
       "nrep = 1; title = \"^[[2J^GRed\"  h2 = 0.3;\n" +
           std::string(32, ' ') + "^\n"},
      // Two- and three-byte UTF-8 characters take one column each.
      {"UTF-8 text before the token",
       "nrep = 1; title = \"F\xc3\xbcr K\xc3\xbche \xe2\x82\xac\"  h2 = 0.3;\n",
       "Line 1 : Error - Missing ';' before this statement\n"
       "nrep = 1; title = \"F\xc3\xbcr K\xc3\xbche \xe2\x82\xac\"  h2 = 0.3;\n" +
           std::string(32, ' ') + "^\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    int status = 0;
    const std::string err = RunReport(c.text, &status);
    EXPECT_EQ(status, 1);
    ExpectEndsAborted(err, c.want + Closing());
  }
}

// A file that ends right after a repeated item has no token left for the statement's ';'.
TEST(ErrorReport, FileEndingAfterARepeatedItem) {
  int status = 0;
  const std::string err = RunReport(
      "nrep = 1; h2 = 0.3; qtlh2 = 0.1; phvar = 1;\n"
      "begin_hp; hg_size = 100 [0]\n",
      &status);
  EXPECT_EQ(status, 1);
  ExpectEndsAborted(err, "Error - ; cannot be found in parameter file!\n");
}

TEST(ErrorReport, PrintErrorDirectly) {
  CTempDir dir;
  std::string longLine;
  for (int k = 0; k < 1500; ++k) longLine += "x ";
  const std::string path = dir.Write("c.prm", "a = 1;\n" + longLine + "b;\n");
  // Code -1 reports and counts nothing.
  {
    const auto r = RunPlainInChild([&] {
      auto m = reader_test::ReadAndMatch(path);
      m.Lex->NoErr = 0;
      m.Lex->PrintError(m.Lex->Head, true, false, -1, "\n");
      if (m.Lex->NoErr != 0) std::_Exit(3);
    });
    EXPECT_EQ(r.Status, 0);
  }
  // A catalogue message on a very long line: the line is shown whole, the caret under the
  // token, the limit appended by the caller's format, and the fatal flag stops the run.
  {
    const auto r = RunPlainInChild([&] {
      auto m = reader_test::ReadAndMatch(path);
      SCom* b = m.Lex->Head;
      while (std::string(b->Text) != "b") b = b->Next;
      b->ErrPattern = nullptr;
      m.Lex->PrintError(b, true, true, 52, " %d\n", 255);
    });
    EXPECT_EQ(r.Status, 1);
    ExpectEndsAborted(r.Err.substr(r.Err.find("Line 2")),
                      "Line 2 : Error - Number of alleles cannot be larger than 255\n" +
                          longLine + "b;\n" + std::string(3000, ' ') + "^\n" +
                          Closing());
  }
  // The error count saturates instead of wrapping.
  {
    const auto r = RunPlainInChild([&] {
      auto m = reader_test::ReadAndMatch(path);
      m.Lex->NoErr = ULONG_MAX;
      m.Lex->PrintError(m.Lex->Head, false, false, 1, "\n");
      if (m.Lex->NoErr != ULONG_MAX) std::_Exit(3);
    });
    EXPECT_EQ(r.Status, 0);
  }
}

TEST(ErrorReport, EveryMarkedTokenIsReportedInFileOrder) {
  CTempDir dir;
  const std::string path = dir.Write("m.prm", "nrep = 1;\nh2 = x y;\n");
  const auto r = RunPlainInChild([&] {
    auto m = reader_test::ReadAndMatch(path);
    for (SCom* t = m.Lex->Head; t; t = t->Next) {
      t->ErrCode = 0;
      t->ErrPattern = nullptr;
      if (t->Line == 2 && (std::string(t->Text) == "y" || std::string(t->Text) == "x"))
        t->ErrCode = 25;
    }
    m.Lex->NoErr = 0;
    reader_test::ReportMarks(m);
  });
  EXPECT_EQ(r.Status, 1);
  ExpectEndsAborted(r.Err.substr(r.Err.find("Line 2")),
                    "Line 2 : Error - Illegal statement\n"
                    "h2 = x y;\n"
                    "     ^\n"
                    "Line 2 : Error - Illegal statement\n"
                    "h2 = x y;\n"
                    "       ^\n" +
                        Closing());
}
