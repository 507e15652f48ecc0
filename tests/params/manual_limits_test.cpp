// Every limit the manual states is the program's: each value is read at its limit and one step
// past it, and the step past gets the message the manual gives for it.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

#include "foundation/globals.h"
#include "param_harness.h"
#include "sim/sim_class.h"
#include "support/read_control.h"
#include "support/run_binary.h"

using param_test::SFile;

namespace {

// What the program does with a control file up to the end of its translation, in a child
// process: read it, match the grammar and report the refused tokens as the entry does, then
// translate the statements. Status 0 when everything was taken.
orvak_test::RunResult ReadAndTranslate(const std::string& text) {
  param_test::CTempDir dir;
  const std::string path = dir.Write("limit.prm", text);
  return orvak_test::RunInChild([&path] {
    ErrorTag = "Error";
    WarnTag = "Warning";
    IsTerminal = false;
    orvak_test::SMatched m = orvak_test::ReadAndMatch(path);
    orvak_test::ReportMarks(m);
    SimClass<unsigned char> sim;
    sim.RetrieveParam(m.Lex.get());
    return 0;
  });
}

std::string ManualText() {
  std::ifstream file(std::string(ORVAK_SOURCE_DIR) + "/docs/control-file.md");
  std::stringstream text;
  text << file.rdbuf();
  return text.str();
}

// Runs of blanks and line ends as one blank: the manual wraps its lines.
std::string Flat(const std::string& text) {
  std::string flat;
  for (char c : text) {
    const bool blank = c == ' ' || c == '\n';
    if (blank && !flat.empty() && flat.back() == ' ') continue;
    flat.push_back(blank ? ' ' : c);
  }
  return flat;
}

// The line of the manual's index of statements for `keyword`.
std::string IndexRow(const std::string& manual, const std::string& keyword) {
  const std::size_t at = manual.find("\n| [`" + keyword + "`");
  if (at == std::string::npos) return "";
  return manual.substr(at + 1, manual.find('\n', at + 1) - at - 1);
}

// The base control file (one population "p1" of 2 generations, one chromosome), with the
// statement under test written into its section or in place of one of its statements.
enum class ESection { Global, Hp, Pop, PopOutput, Genome, Chrom, Output };

std::string WithStatement(ESection section, const std::string& replaces, const std::string& stmt) {
  SFile f;
  f.Pops = "begin_pop = \"p1\";\nng = 2;\nbegin_founder;\nmale [n = 10, pop = \"hp\"];\n"
           "female [n = 20, pop = \"hp\"];\nend_founder;\nls = 2;\n";
  const std::string added = replaces.empty() ? stmt : "";
  switch (section) {
    case ESection::Global: f.Global += added; break;
    case ESection::Hp: f.Hp += added; break;
    case ESection::Pop: f.Pops += added; break;
    case ESection::PopOutput: f.Pops += "begin_popoutput;\n" + added + "end_popoutput;\n"; break;
    case ESection::Genome: f.Genome += added; break;
    case ESection::Chrom: f.Chroms.insert(f.Chroms.find("end_chr;"), added); break;
    case ESection::Output: f.Output += added; break;
  }
  f.Pops += "end_pop;\n";
  std::string text = f.Text();
  // Or the statement takes the place of one the base file has.
  if (!replaces.empty()) text.replace(text.find(replaces), replaces.size(), stmt);
  return text;
}

std::string IntRange(long lo, long hi) {
  return "The specified value must be an integer between " + std::to_string(lo) + " and " +
         std::to_string(hi);
}

std::string NumRange(double lo, double hi) {
  char text[120];
  std::snprintf(text, sizeof text, "The specified value must be a numeric between %g and %g", lo,
                hi);
  return text;
}

std::string Quoted(const std::string& keyword, std::size_t n, char c) {
  return keyword + " = \"" + std::string(n, c) + "\";\n";
}

struct SLimit {
  const char* Keyword;    // the statement's row in the manual's index
  const char* IndexText;  // what that row says of the limit
  ESection Section;
  std::string Replaces;   // the base file's statement it replaces; empty: added
  std::string At, Past;   // the statement at the limit and one step past it
  std::string Message;    // what the step past gets
  bool Stated;            // the manual quotes that message itself, not only the range
};

TEST(ManualLimits, EachLimitHoldsAtItsValueAndGivesTheStatedMessageOnePast) {
  using S = ESection;
  const std::string ls = "ls = 2;\n", ng = "ng = 2;\n", hg = "hg_size = 100 [0] 100 [10];\n";
  const SLimit limits[] = {
      // Lengths of texts.
      {"title", "at most 1000 characters", S::Global, "", Quoted("title", 1000, 't'),
       Quoted("title", 1001, 't'), "Error - Title is too long", true},
      {"seed", "at most 500 characters", S::Global, "", Quoted("seed", 500, 's'),
       Quoted("seed", 501, 's'), "Error - Path is too big", true},
      // The base file's global section has four lines: the statement is on line 5.
      {"system", "at most 1997 characters", S::Global, "", Quoted("system", 1997, 'x'),
       Quoted("system", 1998, 'x'),
       "Error - Line 5 : a token that starts in column 10 is longer than 1999 characters.", true},
      {"output_folder", "at most 498 characters", S::Output, "", Quoted("output_folder", 498, 'd'),
       Quoted("output_folder", 499, 'd'), "Error - Path is too big", true},
      {"ebv_est", "command: at most 500 characters", S::Pop, "",
       "ebv_est = external_bv \"" + std::string(500, 'c') + "\";\n",
       "ebv_est = external_bv \"" + std::string(501, 'c') + "\";\n",
       "Error - Path is too big", true},
      {"begin_pop", "name: at most 20 characters", S::Pop, "begin_pop = \"p1\";\n",
       Quoted("begin_pop", 20, 'n'), Quoted("begin_pop", 21, 'n'),
       "Error - Population name cannot be longer than 20 characters", true},
      // Ranges the grammar reports.
      {"nrep", "n: 1 to 20000", S::Global, "nrep = 1;\n", "nrep = 20000;\n", "nrep = 20001;\n",
       IntRange(1, 20000), true},
      {"nthread", "n: 1 to 200", S::Global, "", "nthread = 200;\n", "nthread = 201;\n",
       IntRange(1, 200), false},
      {"h2", "x: 0 to 1", S::Global, "h2 = 0.3;\n", "h2 = 1;\n", "h2 = 1.01;\n", NumRange(0, 1),
       false},
      {"phvar", "x: 0.001 to 10000000", S::Global, "phvar = 2;\n", "phvar = 10000000;\n",
       "phvar = 10000001;\n", NumRange(0, 1e7), true},
      {"hg_size", "s: 2 to 100000", S::Hp, hg, "hg_size = 2 [0];\n", "hg_size = 1 [0];\n",
       IntRange(2, 100000), false},
      {"hg_size", "g: 0 to 150000", S::Hp, hg, "hg_size = 20 [0] 20 [150000];\n",
       "hg_size = 20 [0] 20 [150001];\n", IntRange(0, 150000), false},
      {"nmfhg", "m: 1 to 100000", S::Hp, "", "nmfhg = 1;\n", "nmfhg = 0;\n", IntRange(1, 100000),
       false},
      {"ng", "n: 0 to 2000", S::Pop, ng, "ng = 2000;\n", "ng = 2001;\n", IntRange(0, 2000), false},
      {"ls", "s: 1 to 1000", S::Pop, ls, "ls = 1000;\n", "ls = 1001;\n", IntRange(1, 1000), false},
      {"pmp", "x: 0 to 1", S::Pop, "", "pmp = 1;\n", "pmp = 1.1;\n", NumRange(0, 1), false},
      {"ebv_est", "`mnp_male`, `mnp_female`: 0 to 1000", S::Pop, "",
       "ebv_est = approx /mnp_male 1000;\n", "ebv_est = approx /mnp_male 1001;\n",
       IntRange(0, 1000), false},
      {"sr", "r: 0 to 1", S::Pop, "", "sr = 1;\n", "sr = 1.1;\n", NumRange(0, 1), false},
      {"allele_freq", "k: 2 to 100", S::PopOutput, "", "allele_freq /mafbin 100;\n",
       "allele_freq /mafbin 101;\n", IntRange(2, 100), false},
      {"ld", "x: 0.001 to 0.499", S::PopOutput, "", "ld /maft 0.499;\n", "ld /maft 0.5;\n",
       NumRange(0.001, 0.499), false},
      {"ld", "n: 500 to 10000000", S::PopOutput, "", "ld /nmrk 500;\n", "ld /nmrk 499;\n",
       NumRange(500, 1e7), false},
      {"ld", "d: 0.1 to 100 cM", S::PopOutput, "", "ld /max_distance 100;\n",
       "ld /max_distance 100.5;\n", NumRange(0.1, 100), false},
      {"mean_crossover", "x: 0 to 5", S::Genome, "", "mean_crossover = 5;\n",
       "mean_crossover = 5.1;\n", NumRange(0, 5), false},
      {"interference", "d: 0.01 to 500 cM", S::Genome, "", "interference = 0.01;\n",
       "interference = 0.009;\n", NumRange(0.01, 500), false},
      {"mmutr", "x: 0 to 0.01", S::Genome, "", "mmutr = 0.01;\n", "mmutr = 0.011;\n",
       NumRange(0, 0.01), false},
      {"rmmg", "x: 0 to 0.5", S::Genome, "", "rmmg = 0.5;\n", "rmmg = 0.51;\n", NumRange(0, 0.5),
       false},
      {"rmge", "x: 0 to 0.2", S::Genome, "", "rmge = 0.2;\n", "rmge = 0.21;\n", NumRange(0, 0.2),
       false},
      {"select_seg_loci", "n: 1 to 5000000", S::Genome, "", "select_seg_loci /nmrk 5000000;\n",
       "select_seg_loci /nmrk 5000001;\n", IntRange(1, 5000000), false},
      {"male_map_scale", "x: 0 to 5", S::Chrom, "", "male_map_scale = 5;\n",
       "male_map_scale = 5.1;\n", NumRange(0, 5), false},
      {"qae", "s: 0.00001 to 10", S::Chrom, "qae = rnd;\n", "qae = rndg 10;\n",
       "qae = rndg 10.1;\n", NumRange(0.00001, 10), false},
      // Ranges that report the grammar's message instead.
      {"monitor_hp_homo", "n: 1 to 10000", S::Output, "", "monitor_hp_homo /freq 10000;\n",
       "monitor_hp_homo /freq 10001;\n",
       "Error - Statement is not valid or it is used out of proper order", true},
      {"sr", "c: -1 to 5", S::Pop, "", "sr = 0.5 5;\n", "sr = 0.5 5.1;\n",
       "Error - Missing ';' before this statement", true},
      // A growth of -1 leaves no sires after the first generation: one generation only.
      {"sr", "c: -1 to 5", S::Pop, ng, "ng = 1;\nsr = 0.5 -1;\n", "ng = 1;\nsr = 0.5 -1.1;\n",
       "Error - Missing ';' before this statement", true},
      // Limits checked after the grammar.
      {"phvar", "x: 0.001 to 10000000", S::Global, "phvar = 2;\n", "phvar = 0.001;\n",
       "phvar = 0.0009;\n", "Error - Phenotypic variance cannot be very small", true},
      {"nma", "n: 1 to 255", S::Chrom, "nma = all 2;\n", "nma = all 255;\n", "nma = all 256;\n",
       "Error - Number of alleles cannot be larger than 255", true},
  };
  const std::string manual = ManualText();
  const std::string flat = Flat(manual);
  for (const SLimit& l : limits) {
    SCOPED_TRACE(l.Past);
    const std::string row = IndexRow(manual, l.Keyword);
    EXPECT_NE(row.find(l.IndexText), std::string::npos)
        << "the manual's index row of " << l.Keyword << " does not say \"" << l.IndexText
        << "\":\n" << row;
    if (l.Stated) {
      EXPECT_NE(flat.find(l.Message), std::string::npos)
          << "the manual does not state \"" << l.Message << "\"";
    }
    const auto atLimit = ReadAndTranslate(WithStatement(l.Section, l.Replaces, l.At));
    EXPECT_EQ(atLimit.Status, 0) << "at the limit:\n" << atLimit.Err;
    const auto pastLimit = ReadAndTranslate(WithStatement(l.Section, l.Replaces, l.Past));
    EXPECT_EQ(pastLimit.Status, 1);
    EXPECT_NE(pastLimit.Err.find(l.Message), std::string::npos)
        << "one past the limit, wanted \"" << l.Message << "\", got:\n" << pastLimit.Err;
  }
}

}  // namespace
