// Whole runs as a user makes them: a control file with two recent populations, the second
// founded from the first, and small odd control files that must still run to the end.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

#include "e2e_util.h"

namespace {

using orvak_test::TempDir;

// p1 is founded from the historical population, p2 from p1's last generation; both write
// genotypes and crossovers, and the genome has an X chromosome. Litters of 4 leave enough
// progeny of each sex to replace every parent.
const char* const kTwoPops = R"(seed = "seed.txt";
nthread = 3;
nrep = 1;
h2 = 0.3;
qtlh2 = 0.1;
phvar = 1;

begin_hp;
  hg_size = 60 [0] 60 [8];
end_hp;

begin_pop = "p1";
  ng = 3;
  begin_founder;
    male [n = 6, pop = "hp"];
    female [n = 12, pop = "hp"];
  end_founder;
  ls = 4;
  begin_popoutput;
    genotype /gen 0 3;
    crossover;
  end_popoutput;
end_pop;

begin_pop = "p2";
  ng = 2;
  begin_founder;
    male [n = 4, pop = "p1", gen = 3];
    female [n = 8, pop = "p1", gen = 3];
  end_founder;
  ls = 4;
  begin_popoutput;
    genotype /snp_code;
    crossover;
  end_popoutput;
end_pop;

begin_genome;
  begin_chr = 1;
    chrlen = 100;
    nmloci = 30;
    mpos = rnd;
    nma = all 2;
    maf = eql;
    nqloci = 3;
    qpos = rnd;
    nqa = all 2;
    qaf = eql;
    qae = rnd;
  end_chr;
  begin_chr = 1;
    xchr;
    chrlen = 50;
    nmloci = 10;
    mpos = rnd;
    nma = all 2;
    maf = eql;
    nqloci = 1;
    qpos = rnd;
    nqa = all 2;
    qaf = eql;
    qae = rnd;
  end_chr;
end_genome;

begin_output;
  output_folder = "out";
  allele_effect;
end_output;
)";

std::string Progress(int g, int size) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "G%-5d Size=%-7d\n", g, size);
  return buf;
}

// Pedigree rows "id\tsire\tdam\tsex" in file order.
std::vector<std::vector<std::string>> PedigreeRows(const std::string& text) {
  std::vector<std::vector<std::string>> rows;
  std::istringstream in(text);
  std::string line;
  std::getline(in, line);
  while (std::getline(in, line)) {
    std::vector<std::string> cols;
    std::istringstream ls(line);
    std::string c;
    while (std::getline(ls, c, '\t')) cols.push_back(c);
    rows.push_back(cols);
  }
  return rows;
}

TEST(Pipeline, TwoPopulationsRunThroughEveryGeneration) {
  TempDir dir;
  const auto run = e2e::RunControl(dir, "two.prm", kTwoPops, e2e::SeedFileText(5489), "out");
  ASSERT_EQ(run.Result.Status, 0) << run.Result.Err;
  EXPECT_EQ(run.Result.Err, "");
  const std::string& out = run.Result.Out;

  // The population headings and their progress lines, in order: 6 sires and 12 dams in p1,
  // 4 sires and 8 dams in p2, litters of 4.
  std::string expected = "Population \"p1\"";
  std::size_t at = out.find(expected);
  ASSERT_NE(at, std::string::npos) << out;
  for (const std::string& line :
       {Progress(0, 18), Progress(1, 48), Progress(2, 48), Progress(3, 48),
        std::string("Population \"p2\""), Progress(0, 12), Progress(1, 32), Progress(2, 32)}) {
    const std::size_t next = out.find(line, at);
    ASSERT_NE(next, std::string::npos) << "missing or out of order: " << line << "\n" << out;
    at = next;
  }
  EXPECT_EQ(out.find(Progress(4, 48)), std::string::npos);
  EXPECT_EQ(out.substr(out.size() - 20), "Completed normally.\n");

  for (const char* name : {"report.txt", "seed", "two.prm", "pedigree_001.txt",
                           "effect_qtl_001.txt", "p1_mrk_001.txt", "p1_qtl_001.txt",
                           "p1_crosso_001.txt", "p2_mrk_001.txt", "p2_qtl_001.txt",
                           "p2_crosso_001.txt"})
    EXPECT_TRUE(run.Files.count(name)) << name;
  EXPECT_EQ(run.Files.at("two.prm"), kTwoPops);

  // The pedigree lists every founder taken from the historical population and every animal
  // born in either population once, in ascending order; founders of p2 are p1's animals.
  const auto rows = PedigreeRows(run.Files.at("pedigree_001.txt"));
  ASSERT_EQ(rows.size(), 18u + 3 * 48 + 2 * 32);
  int males = 0;
  for (std::size_t i = 0; i < rows.size(); ++i) {
    ASSERT_EQ(rows[i].size(), 4u);
    EXPECT_EQ(rows[i][0], std::to_string(i + 1));
    if (i < 18) {
      EXPECT_EQ(rows[i][1], "0");
      EXPECT_EQ(rows[i][2], "0");
      males += rows[i][3] == "M";
    } else {
      EXPECT_LT(std::stoi(rows[i][1]), static_cast<int>(i + 1));
      EXPECT_LT(std::stoi(rows[i][2]), static_cast<int>(i + 1));
      EXPECT_NE(rows[i][1], "0");
    }
  }
  EXPECT_EQ(males, 6);

  // Generation 0 and 3 of p1 are written: a header and 18 + 48 animals.
  const std::string& geno = run.Files.at("p1_mrk_001.txt");
  EXPECT_EQ(geno.compare(0, 8, "ID      "), 0);
  EXPECT_EQ(std::count(geno.begin(), geno.end(), '\n'), 1 + 18 + 48);
  // p2 writes every generation with one-digit codes per marker: 40 markers per line.
  std::istringstream snp(run.Files.at("p2_mrk_001.txt"));
  std::string line;
  std::getline(snp, line);
  int animals = 0;
  while (std::getline(snp, line)) {
    ++animals;
    ASSERT_EQ(line.size(), 8u + 40u) << line;
  }
  EXPECT_EQ(animals, 12 + 32 + 32);
}

// Small control files at the edges of what the language allows. Each must end normally.
struct OddCase {
  const char* what;
  const char* pops;     // population blocks
  std::string genome;   // chromosome blocks
  const char* global;   // extra global statements
  const char* output;   // output-section statements
  std::vector<std::string> args;
};

const char* const kOnePop = R"(begin_pop = "a";
  ng = 2;
  begin_founder;
    male [n = 3, pop = "hp"];
    female [n = 6, pop = "hp"];
  end_founder;
  ls = 4;
  begin_popoutput;
    genotype;
    crossover;
  end_popoutput;
end_pop;
)";

const char* const kOneChr = R"(begin_chr = 1;
    chrlen = 40;
    nmloci = 8;
    mpos = rnd;
    nma = all 2;
    maf = eql;
    nqloci = 2;
    qpos = rnd;
    nqa = all 2;
    qaf = eql;
    qae = rnd;
  end_chr;
)";

std::string OddControl(const OddCase& c) {
  const bool threads = std::string(c.global).find("nthread") != std::string::npos;
  return std::string("seed = \"seed.txt\";\n") + (threads ? "" : "nthread = 2;\n") + c.global +
         "h2 = 0.3;\nqtlh2 = 0.1;\nphvar = 1;\nbegin_hp;\n  hg_size = 40 [0] 40 [4];\nend_hp;\n" +
         c.pops + "begin_genome;\n" + c.genome +
         "end_genome;\nbegin_output;\n  output_folder = \"out\";\n" + c.output + "end_output;\n";
}

TEST(Pipeline, OddControlFilesRunToTheEnd) {
  const OddCase cases[] = {
      {"zero generations",
       R"(begin_pop = "z";
  ng = 0;
  begin_founder;
    male [n = 3, pop = "hp"];
    female [n = 5, pop = "hp"];
  end_founder;
  ls = 2;
  begin_popoutput;
    genotype;
    crossover;
  end_popoutput;
end_pop;
)",
       kOneChr, "nrep = 1;\n", "", {"-o"}},
      {"an X chromosome only",
       kOnePop,
       R"(begin_chr = 1;
    xchr;
    chrlen = 30;
    nmloci = 6;
    mpos = rnd;
    nma = all 2;
    maf = eql;
    nqloci = 1;
    qpos = rnd;
    nqa = all 2;
    qaf = eql;
    qae = rnd;
  end_chr;
)",
       "nrep = 1;\n", "", {"-o"}},
      {"attach_rep over three replicates", kOnePop, kOneChr, "nrep = 3;\n",
       "  attach_rep;\n  allele_effect;\n", {"-o"}},
      {"many replicates", kOnePop, kOneChr, "nrep = 12;\n", "", {"-o"}},
      {"16-bit codes with new alleles", kOnePop, kOneChr, "nrep = 1;\n", "  allele_label;\n",
       {"-o", "-16bit"}},
      {"a chromosome without loci", kOnePop,
       R"(begin_chr = 1;
    chrlen = 20;
    nmloci = 0;
    mpos = rnd;
    nma = all 2;
    maf = eql;
    nqloci = 0;
    qpos = rnd;
    nqa = all 2;
    qaf = eql;
    qae = rnd;
  end_chr;
)" + std::string(kOneChr), "nrep = 1;\n", "", {"-o"}},
      {"more threads than animals", kOnePop, kOneChr, "nrep = 2;\nnthread = 200;\n", "", {"-o"}},
      {"litter-size classes and a fixed male share",
       R"(begin_pop = "a";
  ng = 3;
  begin_founder;
    male [n = 3, pop = "hp"];
    female [n = 6, pop = "hp"];
  end_founder;
  ls = 4 3 [0.3] 5 [0.2];
  pmp = 0.5 /fix;
  begin_popoutput;
    genotype /seq;
  end_popoutput;
end_pop;
)",
       kOneChr, "nrep = 1;\n", "", {"-o"}},
      {"founders from a population without generations and from two sources, joint pedigree",
       R"(begin_pop = "a";
  ng = 0;
  begin_founder;
    male [n = 3, pop = "hp"];
    female [n = 6, pop = "hp"];
  end_founder;
  ls = 2;
end_pop;
begin_pop = "b";
  ng = 2;
  begin_founder;
    male [n = 2, pop = "a", gen = 0];
    female [n = 4, pop = "a", gen = 0];
    male [n = 2, pop = "hp"];
  end_founder;
  ls = 6;
  begin_popoutput;
    crossover;
    genotype;
  end_popoutput;
end_pop;
begin_pop = "c";
  ng = 1;
  begin_founder;
    male [n = 2, pop = "b", gen = 2];
    female [n = 2, pop = "b", gen = 1];
  end_founder;
  ls = 2;
end_pop;
)",
       kOneChr, "nrep = 2;\njoint_pop;\n", "", {"-o"}},
  };
  for (const OddCase& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    std::string control = OddControl(c);
    if (std::string(c.what).find("new alleles") != std::string::npos)
      control.replace(control.find("begin_genome;\n"), 14, "begin_genome;\n  mmutr = 0.005;\n");
    const auto run = e2e::RunControl(dir, "odd.prm", control, e2e::SeedFileText(7), "out", c.args);
    EXPECT_EQ(run.Result.Status, 0) << run.Result.Out << run.Result.Err;
    EXPECT_NE(run.Result.Out.find("Completed normally.\n"), std::string::npos) << run.Result.Out;
    EXPECT_TRUE(run.Files.count("report.txt"));
  }
}

}  // namespace

namespace {

// A chromosome with complete linkage disequilibrium asked for in the first historical
// generation must still carry real allele codes (1..n) in every animal.
TEST(Pipeline, CompleteLinkageDisequilibriumKeepsRealAlleleCodes) {
  std::string chr = kOneChr;
  chr.insert(chr.find("  end_chr;"), "    cld = mq;\n");
  const OddCase c{"cld", kOnePop, chr, "nrep = 1;\n", "", {"-o"}};
  TempDir dir;
  const auto run = e2e::RunControl(dir, "cld.prm", OddControl(c), e2e::SeedFileText(11), "out");
  ASSERT_EQ(run.Result.Status, 0) << run.Result.Out << run.Result.Err;
  for (const char* name : {"a_mrk_001.txt", "a_qtl_001.txt"}) {
    SCOPED_TRACE(name);
    std::istringstream in(run.Files.at(name));
    std::string line;
    std::getline(in, line);
    while (std::getline(in, line)) {
      std::istringstream codes(line);
      int id, code;
      codes >> id;
      while (codes >> code) ASSERT_GE(code, 1) << line;
    }
  }
}

}  // namespace

namespace {

// The user command runs after every replicate; here it writes "nrep.txt", which the run reads
// back and obeys: five planned replicates become two, with one warning.
TEST(Pipeline, UserCommandShortensTheRunThroughNrepFile) {
  const OddCase c{"system", kOnePop, kOneChr,
                  "nrep = 5;\nsystem = \"echo 2 > out/nrep.txt\";\n", "", {"-o"}};
  TempDir dir;
  const auto run = e2e::RunControl(dir, "sys.prm", OddControl(c), e2e::SeedFileText(5), "out");
  ASSERT_EQ(run.Result.Status, 0) << run.Result.Out << run.Result.Err;
  EXPECT_EQ(run.Result.Err,
            "Warning - The number of replicates is adjusted to 2 from 5 by the user.\n");
  EXPECT_EQ(e2e::LinesStartingWith(run.Result.Out, "System command : echo 2 > out/nrep.txt").size(),
            2u);
  EXPECT_EQ(run.Result.Out.substr(run.Result.Out.size() - 25), "Completed (1 warnings!).\n");
  EXPECT_TRUE(run.Files.count("a_mrk_002.txt"));
  EXPECT_FALSE(run.Files.count("a_mrk_003.txt"));
}

}  // namespace
