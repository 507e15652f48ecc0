// The control-file manual names every keyword the grammar accepts, so that a statement or an
// option added to the language cannot stay undocumented; its smallest complete file and the
// figures it gives for comparison with theory, checked by runs.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "app/logo.h"
#include "control/lex.h"
#include "system/console_command.h"
#include "system/console_command_parts.h"
#include "support/markdown.h"
#include "support/run_binary.h"
#include "support/seed_text.h"

namespace {

std::string ManualText() {
  std::ifstream file(std::string(ORVAK_SOURCE_DIR) + "/docs/control-file.md");
  std::stringstream text;
  text << file.rdbuf();
  return text.str();
}

// Every terminal of the grammar text that is a word (statement keywords, option and value
// words), leaving out the value tests (string, inte_..., nume_...) and punctuation.
std::set<std::string> GrammarWords() {
  CLex lex;
  lex.MakeUpGramBuf();
  const std::string grammar = lex.Grammar;
  static const std::regex kTerminal("\\{([^{}<%]+)\\}");
  static const std::regex kWord("[a-z][a-z0-9_]*");
  std::set<std::string> words;
  for (std::sregex_iterator it(grammar.begin(), grammar.end(), kTerminal), end; it != end; ++it) {
    const std::string body = it->str(1);
    if (!std::regex_match(body, kWord) || body == "string") continue;
    if (body.rfind("inte_", 0) == 0 || body.rfind("nume_", 0) == 0) continue;
    words.insert(body);
  }
  return words;
}

// The words written as code in a Markdown text: inside `...` spans and fenced blocks (which
// may be indented under a list item).
std::set<std::string> CodeWords(const std::string& markdown) {
  std::string code;
  orvak_test::ForEachMarkdownLine(markdown, [&code](const std::string& line, bool fenced) {
    if (fenced) {
      code += line + "\n";
      return;
    }
    static const std::regex kSpan("`([^`]+)`");
    for (std::sregex_iterator it(line.begin(), line.end(), kSpan), end; it != end; ++it)
      code += it->str(1) + "\n";
  });
  std::set<std::string> words;
  static const std::regex kWord("[a-z][a-z0-9_]*");
  for (std::sregex_iterator it(code.begin(), code.end(), kWord), end; it != end; ++it)
    words.insert(it->str());
  return words;
}

// The manual's smallest complete control file; "" when it cannot be found.
std::string SmallestCompleteFile() {
  const std::string manual = ManualText();
  const std::size_t intro = manual.find("The smallest complete file:\n\n```\n");
  if (intro == std::string::npos) return "";
  const std::size_t start = manual.find('\n', manual.find("```", intro)) + 1;
  return manual.substr(start, manual.find("```", start) - start);
}

}  // namespace

TEST(Manual, NamesEveryKeywordOfTheGrammarAsCode) {
  const std::set<std::string> keywords = GrammarWords();
  // Statement keywords of every section and a few option words, as a check on the extraction.
  for (const char* known : {"nrep", "begin_hp", "hg_size", "begin_pop", "ebv_est", "mnp_female",
                            "sire_miss_rate_g", "begin_chr", "ascert_bias", "cld", "mq",
                            "monitor_hp_homo", "freq", "end_output"})
    EXPECT_EQ(keywords.count(known), 1u) << known;

  const std::string manual = ManualText();
  ASSERT_FALSE(manual.empty()) << "docs/control-file.md cannot be read";
  const std::set<std::string> documented = CodeWords(manual);

  std::string missing;
  for (const std::string& word : keywords)
    if (!documented.count(word)) missing += " " + word;
  EXPECT_EQ(missing, "") << "keywords of the grammar that the manual does not show as code";
  // The quoted population name of a founder line that takes the historical population.
  EXPECT_NE(manual.find("pop = \"hp\""), std::string::npos);
}

TEST(Manual, SmallestCompleteFileRunsWithoutWarnings) {
  // A first example that warns in some runs and not in others (too few newborns of one sex)
  // leaves a reader unsure whether the file is right. Seeded runs make the check repeatable.
  const std::string example = SmallestCompleteFile();
  ASSERT_FALSE(example.empty());
  for (unsigned long first = 1000; first <= 12000; first += 1000) {
    SCOPED_TRACE("seed words from " + std::to_string(first));
    orvak_test::TempDir dir;
    dir.Write("my_seed", orvak_test::SeedText(first));
    dir.Write("small.prm", "seed = \"my_seed\";\n" + example);
    orvak_test::RunOptions opt;
    opt.WorkDir = dir.Path();
    const orvak_test::RunResult r = orvak_test::RunOrvak({"small.prm"}, opt);
    EXPECT_EQ(r.Status, 0) << r.Err;
    EXPECT_EQ(r.Err, "");
    EXPECT_EQ(r.Out.find("Warning"), std::string::npos) << r.Out;
    EXPECT_NE(r.Out.find("Completed normally."), std::string::npos);
  }
}


TEST(Manual, RecurrentTwoAlleleMutationSettlesAtTheHeterozygosityItGives) {
  // 50 animals with u = 0.005 (4Nu = 1): 4Nu / (1 + 8Nu) = 1/3, where new alleles would settle
  // at 4Nu / (1 + 4Nu) = 1/2. The mean over generations 200 to 800 of 2000 markers stays within
  // 0.01 of 0.34 from seed to seed (observed heterozygosity runs about 1/(2N) above).
  orvak_test::TempDir dir;
  dir.Write("my_seed", orvak_test::SeedText(1000));
  dir.Write("mut.prm",
            "seed = \"my_seed\";\nnrep = 1;\nh2 = 0.3;\nqtlh2 = 0.1;\nphvar = 1;\n"
            "begin_hp;\n  hg_size = 50 [0] 50 [800];\nend_hp;\n"
            "begin_pop = \"p1\";\n  ng = 1;\n  begin_founder;\n    male [n = 5, pop = \"hp\"];\n"
            "    female [n = 10, pop = \"hp\"];\n  end_founder;\n  ls = 2;\nend_pop;\n"
            "begin_genome;\n  mmutr = 0.005 /recurrent;\n  qmutr = 0.005 /recurrent;\n"
            "  begin_chr = 10;\n    chrlen = 100;\n"
            "    nmloci = 200;  mpos = rnd;  nma = all 2;  maf = eql;\n"
            "    nqloci = 2;  qpos = rnd;  nqa = all 2;  qaf = eql;  qae = rnd;\n"
            "  end_chr;\nend_genome;\n"
            "begin_output;\n  monitor_hp_homo /freq 10;\nend_output;\n");
  orvak_test::RunOptions opt;
  opt.WorkDir = dir.Path();
  const orvak_test::RunResult r = orvak_test::RunOrvak({"mut.prm"}, opt);
  ASSERT_EQ(r.Status, 0) << r.Err;
  std::istringstream table(orvak_test::ReadFile(dir / "r_mut/hp_homo_mrk_001.txt"));
  std::string header;
  std::getline(table, header);
  int gen = 0, n = 0;
  double homo = 0, sum = 0;
  while (table >> gen >> homo)
    if (gen >= 200) {
      sum += homo;
      ++n;
    }
  ASSERT_EQ(n, 61);
  EXPECT_NEAR(1 - sum / n, 1.0 / 3, 0.02);
}

TEST(Manual, OutputsThatDrawRandomNumbersChangeASeededRunAndNoOthers) {
  // Two runs from one seed whose control files differ in the outputs named; the pedigrees of
  // both replicates show whether the draws of the breeding programme moved. 200 markers on
  // 10 cM are more than the default LD sample of 100.
  struct Case {
    const char* what;
    std::string outA, outB;  // the population's output statements
    std::string genome;      // genome-wide statements of both
    std::string runWide;     // run-wide output statements of the second
    bool sameRep1, sameRep2;
  };
  const std::string rmmg = "rmmg = 0.02;\n";
  const Case cases[] = {
      {"outputs that draw nothing", "", "stat; data; allele_freq; crossover; ld /nmrk 500;", "",
       "hp_stat; monitor_hp_homo; linkage_map; allele_effect; allele_label;", true, true},
      {"a missing-genotype rate without genotypes", "", "", rmmg, "", true, true},
      {"genotype added", "", "genotype;", "", "", false, false},
      {"genotypes of one more generation", "genotype /gen 1;", "genotype /gen 1 2 /male;", "",
       "", true, true},
      {"genotypes of one more generation with missing genotypes", "genotype /gen 1;",
       "genotype /gen 1 2;", rmmg, "", true, false},
      {"genotypes in one file", "genotype /snp_code;", "genotype /seq;",
       "mmutr = 0 /recurrent;\nqmutr = 0 /recurrent;\n", "", false, false},
      {"ld with more markers than its sample", "", "ld;", "", "", false, false},
      {"data with missing parents", "data;", "data /sire_miss_rate 0.2;", "", "", true, false},
  };
  auto file = [](const std::string& out, const std::string& genome, const std::string& runWide) {
    return "seed = \"my_seed\";\nnrep = 2;\nh2 = 0.3;\nqtlh2 = 0.1;\nphvar = 1;\n"
           "begin_hp;\n  hg_size = 100 [0] 100 [20];\nend_hp;\n"
           "begin_pop = \"p1\";\n  ng = 2;\n  begin_founder;\n    male [n = 10, pop = \"hp\"];\n"
           "    female [n = 40, pop = \"hp\"];\n  end_founder;\n  ls = 4;\n"
           "  begin_popoutput;\n    " + out + "\n  end_popoutput;\nend_pop;\n"
           "begin_genome;\n" + genome +
           "  begin_chr = 1;\n    chrlen = 10;\n"
           "    nmloci = 200;  mpos = rnd;  nma = all 2;  maf = eql;\n"
           "    nqloci = 5;  qpos = rnd;  nqa = all 2;  qaf = eql;  qae = rnd;\n"
           "  end_chr;\nend_genome;\n" +
           (runWide.empty() ? "" : "begin_output;\n  " + runWide + "\nend_output;\n");
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    orvak_test::TempDir dir;
    dir.Write("my_seed", orvak_test::SeedText(1000));
    dir.Write("a.prm", file(c.outA, c.genome, ""));
    dir.Write("b.prm", file(c.outB, c.genome, c.runWide));
    orvak_test::RunOptions opt;
    opt.WorkDir = dir.Path();
    for (const char* prm : {"a.prm", "b.prm"}) {
      const orvak_test::RunResult r = orvak_test::RunOrvak({prm}, opt);
      ASSERT_EQ(r.Status, 0) << prm << "\n" << r.Err;
    }
    for (const int rep : {1, 2}) {
      const std::string name = "/pedigree_00" + std::to_string(rep) + ".txt";
      const bool same = orvak_test::ReadFile(dir / ("r_a" + name)) ==
                        orvak_test::ReadFile(dir / ("r_b" + name));
      EXPECT_EQ(same, rep == 1 ? c.sameRep1 : c.sameRep2) << "replicate " << rep;
    }
  }
}

TEST(Manual, OnlyAnEightBitRunWritesTheNoticeIntoItsReport) {
  // The manual says so, and that the banner names the width; both runs show the notice on the
  // console.
  const std::string manual = std::regex_replace(ManualText(), std::regex("\\s+"), " ");
  EXPECT_NE(manual.find("a `-16bit` run writes none"), std::string::npos);
  EXPECT_NE(manual.find("a `-16bit` run shows it on the console only"), std::string::npos);
  orvak_test::TempDir dir;
  dir.Write("my_seed", orvak_test::SeedText(1000));
  const std::string example = SmallestCompleteFile();
  ASSERT_FALSE(example.empty());
  for (const bool wide : {false, true}) {
    SCOPED_TRACE(wide ? "-16bit" : "8-bit");
    const std::string name = wide ? "wide" : "narrow";
    dir.Write(name + ".prm", "seed = \"my_seed\";\n" + example);
    orvak_test::RunOptions opt;
    opt.WorkDir = dir.Path();
    std::vector<std::string> args = {name + ".prm"};
    if (wide) args.push_back("-16bit");
    const orvak_test::RunResult r = orvak_test::RunOrvak(args, opt);
    ASSERT_EQ(r.Status, 0) << r.Err;
    EXPECT_NE(r.Out.find(TheDisclaimer), std::string::npos);
    const std::string report = orvak_test::ReadFile(dir / ("r_" + name + "/report.txt"));
    // The notice follows the date on the first line, or is nowhere in the report.
    const std::string afterDate = report.substr(report.find('\n') + 1);
    EXPECT_EQ(afterDate.compare(0, std::strlen(TheDisclaimer), TheDisclaimer) == 0, !wide);
    EXPECT_EQ(report.find(TheDisclaimer) == std::string::npos, wide);
    EXPECT_NE(report.find(wide ? "(16-bit)" : "(8-bit)"), std::string::npos);
  }
}

namespace {

// The manual's figures for what an external_bv command leaves behind are the run's: how long it
// waits for programs that were sent SIGKILL, and how many that could not be ended it names; and
// its watcher's name.
TEST(Manual, GivesTheRunsBoundsForWhatAnExternalBvCommandLeaves) {
  const std::string manual = ManualText();
  const struct {
    const char* Claim;  // a regular expression whose first group is the figure
    int Value;
  } cases[] = {
      {"the run waits for their end, at most ([0-9]+) seconds", kEndWaitSeconds},
      {"past ([0-9]+) such programs at one evaluation", console_command::SReply::kMaxLeft},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Claim);
    std::string flat = manual;
    for (char& ch : flat)
      if (ch == '\n') ch = ' ';
    std::smatch m;
    ASSERT_TRUE(std::regex_search(flat, m, std::regex(c.Claim)));
    EXPECT_EQ(std::stoi(m[1]), c.Value);
  }
  // And the watcher as ps shows it.
  EXPECT_NE(manual.find(std::string("`") + console_command::kWatcherName + " " +
                        console_command::kWatcherFlag + " N`"),
            std::string::npos);
}

}  // namespace
