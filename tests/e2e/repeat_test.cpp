// A run follows from its seed alone: the thread count, the allele-code width and seeding
// from a run's own seed backup must not change a byte of what it writes.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "e2e_util.h"

namespace {

using orvak_test::TempDir;

// Large enough that every pool has several work items per worker: 203 historical animals
// (25 items of 8 and a short one), 40 generations with new-allele marker and recurrent QTL
// mutation, two populations (the second by random union of gametes) in one pedigree with
// crossover records and genotypes with missing values and errors.
std::string Control(const std::string& extra, const std::string& seed, const std::string& folder) {
  return "seed = \"" + seed + "\";\n" + extra + R"(nrep = 2;
joint_pop;
h2 = 0.4;
qtlh2 = 0.2;
phvar = 2;

begin_hp;
  hg_size = 203 [0] 203 [40];
end_hp;

begin_pop = "base";
  ng = 2;
  begin_founder;
    male [n = 10, pop = "hp"];
    female [n = 30, pop = "hp"];
  end_founder;
  ls = 2 1 [0.3];
  begin_popoutput;
    genotype;
    crossover;
  end_popoutput;
end_pop;

begin_pop = "next";
  ng = 2;
  begin_founder;
    male [n = 5, pop = "base", gen = 2];
    female [n = 15, pop = "base", gen = 1];
  end_founder;
  ls = 3;
  md = rnd_ug;
  begin_popoutput;
    genotype /gen 0 2;
    crossover /gen 2;
  end_popoutput;
end_pop;

begin_genome;
  rmmg = 0.02 /rndg 2;
  rmge = 0.01;
  rqge = 0.01;
  mmutr = 0.0005;
  qmutr = 0.0005 /recurrent;
  begin_chr = 2;
    chrlen = 80;
    nmloci = 150;
    mpos = rnd;
    nma = all 2;
    maf = rnd;
    nqloci = 5;
    qpos = rnd;
    nqa = all 2;
    qaf = eql;
    qae = rndg 0.4;
  end_chr;
  begin_chr = 1;
    xchr;
    chrlen = 40;
    nmloci = 30;
    mpos = rnd;
    nma = all 2;
    maf = eql;
    nqloci = 2;
    qpos = rnd;
    nqa = all 2;
    qaf = eql;
    qae = rndg 0.4;
  end_chr;
end_genome;

begin_output;
  output_folder = ")" + folder + R"(";
  allele_effect;
  allele_label;
end_output;
)";
}

// The console block of the historical population of each replicate: generation rows with
// homozygosity, mutation and crossover counts, segregating loci and the QTL scale.
std::string HistoricalBlocks(const std::string& out) {
  std::string blocks;
  std::size_t at = 0;
  while ((at = out.find("Historical generations", at)) != std::string::npos) {
    const std::size_t end = out.find("Chr       Length", at);
    blocks += out.substr(at, end - at);
    at = end;
  }
  return blocks;
}

TEST(Repeat, ThreadCountChangesNothing) {
  std::vector<e2e::Run> runs;
  for (int threads : {1, 2, 7}) {
    SCOPED_TRACE(threads);
    TempDir dir;
    runs.push_back(e2e::RunControl(dir, "run.prm",
                                   Control("nthread = " + std::to_string(threads) + ";\n",
                                           "seed.txt", "out"),
                                   e2e::SeedFileText(20261212), "out"));
    ASSERT_EQ(runs.back().Result.Status, 0) << runs.back().Result.Out << runs.back().Result.Err;
    ASSERT_NE(runs.back().Result.Out.find("Max. no. threads                 : " +
                                          std::to_string(threads) + "\n"),
              std::string::npos);
  }
  const std::string hist = HistoricalBlocks(runs[0].Result.Out);
  ASSERT_NE(hist.find("No. marker mutation events"), std::string::npos);
  ASSERT_EQ(runs[0].Files.count("next_crosso_002.txt"), 1u);
  for (std::size_t k = 1; k < runs.size(); ++k) {
    SCOPED_TRACE(k == 1 ? "2 threads against 1" : "7 threads against 1");
    EXPECT_EQ(HistoricalBlocks(runs[k].Result.Out), hist);
    // The copies of the control files differ in their nthread line only.
    e2e::ExpectSameFiles(runs[0].Files, runs[k].Files, {"report.txt", "run.prm"});
  }
}

TEST(Repeat, SixteenBitCodesWriteWhatEightBitCodesWrite) {
  std::vector<e2e::Run> runs;
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"-o"}, std::vector<std::string>{"-16bit", "-o"}}) {
    TempDir dir;
    runs.push_back(e2e::RunControl(dir, "run.prm", Control("nthread = 3;\n", "seed.txt", "out"),
                                   e2e::SeedFileText(99), "out", args));
    ASSERT_EQ(runs.back().Result.Status, 0) << runs.back().Result.Out << runs.back().Result.Err;
  }
  ASSERT_NE(runs[1].Result.Out.find("(16-bit)"), std::string::npos);
  EXPECT_EQ(HistoricalBlocks(runs[0].Result.Out), HistoricalBlocks(runs[1].Result.Out));
  e2e::ExpectSameFiles(runs[0].Files, runs[1].Files);
}

TEST(Repeat, SeedBackupRepeatsTheRun) {
  TempDir dir;
  const std::string seed = e2e::SeedFileText(424242);
  // The user's file has its own first line and the words in a free layout; the backup is
  // written in the program's layout all the same.
  std::string loose = "my own seed words\n";
  for (unsigned long w : e2e::SeedWords(seed)) loose += std::to_string(w) + (w % 3 ? " " : "\n\t");
  loose += "\n";  // a seed file ends with a line end after its state
  const auto first = e2e::RunControl(dir, "first.prm", Control("nthread = 2;\n", "seed.txt", "one"),
                                     loose, "one");
  ASSERT_EQ(first.Result.Status, 0) << first.Result.Out << first.Result.Err;
  ASSERT_EQ(first.Files.count("seed"), 1u);
  const std::string& backup = first.Files.at("seed");
  // The backup holds the seed file's 624 words in the program's own layout: a first line,
  // then 78 lines of eight "%12lu" words, each word followed by a blank or a line end.
  EXPECT_EQ(backup, seed);
  EXPECT_EQ(e2e::SeedWords(backup), e2e::SeedWords(seed));
  EXPECT_EQ(std::count(backup.begin(), backup.end(), '\n'), 79);
  EXPECT_NE(first.Result.Out.find("Seed for random number generator : seed.txt\n"),
            std::string::npos);

  // A second run seeded from that backup writes the same files.
  const auto second = e2e::RunControl(dir, "second.prm",
                                      Control("nthread = 2;\n", "one/seed", "two"), "", "two");
  ASSERT_EQ(second.Result.Status, 0) << second.Result.Out << second.Result.Err;
  EXPECT_NE(second.Result.Out.find("Seed for random number generator : one/seed\n"),
            std::string::npos);
  auto a = first.Files, b = second.Files;
  a.erase("first.prm");
  b.erase("second.prm");
  e2e::ExpectSameFiles(a, b);
  EXPECT_EQ(HistoricalBlocks(first.Result.Out), HistoricalBlocks(second.Result.Out));
}

}  // namespace
