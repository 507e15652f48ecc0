// The manual's figures for missing genotypes and genotyping errors: rates are probabilities per
// genotype, so an animal's share varies around them, and the statistics file's percentages are
// of the genotypes of all animals of the generation, the missing ones included, whichever sexes
// are written.
#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>
#include <string>
#include <vector>

#include "support/run_binary.h"
#include "support/seed_text.h"

namespace {

using orvak_test::ReadFile;
using std::string;

constexpr int kMarkers = 1000;

// 100 males and 100 females from the historical population, the founders' marker genotypes
// written for males only; `rates` are genome statements.
string ControlFile(const string& rates) {
  return "seed = \"my_seed\";\nnrep = 1;\nh2 = 0.3;\nqtlh2 = 0.1;\nphvar = 1;\n"
         "begin_hp;\n  hg_size = 200 [0] 200 [5];\nend_hp;\n"
         "begin_pop = \"p\";\n  ng = 1;\n  begin_founder;\n    male [n = 100, pop = \"hp\"];\n"
         "    female [n = 100, pop = \"hp\"];\n  end_founder;\n  ls = 1;\n"
         "  begin_popoutput;\n    stat;\n    genotype /gen 0 /male;\n  end_popoutput;\nend_pop;\n"
         "begin_genome;\n" + rates +
         "  begin_chr = 1;\n    chrlen = 100;\n    nmloci = " + std::to_string(kMarkers) +
         ";\n    mpos = rnd;\n    nma = all 2;\n    maf = eql;\n    nqloci = 2;\n"
         "    qpos = rnd;\n    nqa = all 2;\n    qaf = eql;\n    qae = rnd;\n  end_chr;\n"
         "end_genome;\n";
}

// The genotype lines of a marker file: an animal's allele pairs.
std::vector<std::vector<int>> Genotypes(const string& text) {
  std::istringstream in(text);
  string line;
  std::getline(in, line);  // header
  std::vector<std::vector<int>> animals;
  while (std::getline(in, line)) {
    std::istringstream fields(line);
    int id = 0;
    fields >> id;
    std::vector<int> alleles;
    for (int a; fields >> a;) alleles.push_back(a);
    animals.push_back(alleles);
  }
  return animals;
}

// The generation-0 figure of a statistics table headed `title`.
double StatFigure(const string& stat, const string& title) {
  const std::size_t at = stat.find(title);
  if (at == string::npos) return -1;
  std::istringstream in(stat.substr(at));
  string line;
  std::getline(in, line);  // title
  std::getline(in, line);  // column heads
  int gen = -1;
  double percent = -1;
  in >> gen >> percent;
  return gen == 0 ? percent : -1;
}

}  // namespace

TEST(Manual, GenotypingErrorsArePerGenotypeAndCountedOverEveryAnimalsGenotypes) {
  // Two runs from one seed, with and without missing genotypes and errors: the founders'
  // genotypes are drawn before any is written, so the run without gives the true ones.
  orvak_test::TempDir dir;
  dir.Write("my_seed", orvak_test::SeedText(3000));
  dir.Write("true.prm", ControlFile(""));
  dir.Write("spoilt.prm", ControlFile("  rmmg = 0.1;\n  rmge = 0.03;\n"));
  orvak_test::RunOptions opt;
  opt.WorkDir = dir.Path();
  for (const char* run : {"true.prm", "spoilt.prm"}) {
    const orvak_test::RunResult r = orvak_test::RunOrvak({run}, opt);
    ASSERT_EQ(r.Status, 0) << run << ": " << r.Err;
  }
  const auto truth = Genotypes(ReadFile(dir / "r_true/p_mrk_001.txt"));
  const auto written = Genotypes(ReadFile(dir / "r_spoilt/p_mrk_001.txt"));
  ASSERT_EQ(truth.size(), 100u);  // the males
  ASSERT_EQ(written.size(), truth.size());

  long missing = 0, wrong = 0;
  std::vector<double> shares;  // each animal's share of wrong genotypes among those not missing
  for (std::size_t i = 0; i < truth.size(); ++i) {
    ASSERT_EQ(truth[i].size(), 2u * kMarkers);
    ASSERT_EQ(written[i].size(), truth[i].size());
    int miss = 0, err = 0;
    for (int m = 0; m < kMarkers; ++m) {
      const int p = written[i][2 * m], q = written[i][2 * m + 1];
      const int tp = truth[i][2 * m], tq = truth[i][2 * m + 1];
      if (p == 0 && q == 0)
        ++miss;
      else if (std::min(p, q) != std::min(tp, tq) || std::max(p, q) != std::max(tp, tq))
        ++err;
    }
    missing += miss;
    wrong += err;
    shares.push_back(100.0 * err / (kMarkers - miss));
  }
  const double all = 100.0 * kMarkers;
  // Per genotype: 10 % missing, 3 % of the others wrong.
  EXPECT_NEAR(missing / all, 0.10, 0.005);
  EXPECT_NEAR(static_cast<double>(wrong) / (all - missing), 0.03, 0.002);
  // "About nine animals in ten between 2 and 4 %, a few fewer or more."
  const long within =
      std::count_if(shares.begin(), shares.end(), [](double s) { return s >= 2 && s <= 4; });
  EXPECT_GE(within, 85);
  EXPECT_LE(within, 99);
  const auto range = std::minmax_element(shares.begin(), shares.end());
  EXPECT_LT(*range.first, 2.5);
  EXPECT_GT(*range.second, 3.5);

  // "About 10 % missing and 2.7 % wrong" of the genotypes written.
  EXPECT_NEAR(100.0 * wrong / all, 2.7, 0.2);
  // The statistics file: percentages of the genotypes of all 200 animals, missing included,
  // though only the males' are written: half the shares of the written genotypes.
  const string stat = ReadFile(dir / "r_spoilt/p_stat_001.txt");
  const double everyAnimal = 2 * all;
  EXPECT_NEAR(StatFigure(stat, "Percentage of missing genotypes"), 100.0 * missing / everyAnimal,
              1e-6);
  EXPECT_NEAR(StatFigure(stat, "Percentage of genotyping errors"), 100.0 * wrong / everyAnimal,
              1e-6);
}
