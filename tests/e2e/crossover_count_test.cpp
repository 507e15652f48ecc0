// Crossover totals of the historical population against the map: a gamete takes crossovers
// only on a coin of 0.5, then a Poisson number with mean length x map scale / 100 x the
// crossover multiplier on every chromosome that holds loci; a sire's X takes none.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "e2e_util.h"

namespace {

using orvak_test::TempDir;

const char* const kControl = R"(seed = "seed.txt";
nthread = 4;
nrep = 1;
h2 = 0.3;
qtlh2 = 0.1;
phvar = 1;

begin_hp;
  hg_size = 200 [0] 200 [50];
end_hp;

begin_pop = "p";
  ng = 0;
  begin_founder;
    male [n = 2, pop = "hp"];
    female [n = 2, pop = "hp"];
  end_founder;
  ls = 1;
end_pop;

begin_genome;
  mean_crossover = 2;
  begin_chr = 1;
    chrlen = 100;
    male_map_scale = 0.5;
    female_map_scale = 1.5;
    nmloci = 20;
    mpos = rnd;
    nma = all 2;
    maf = eql;
    nqloci = 2;
    qpos = rnd;
    nqa = all 2;
    qaf = eql;
    qae = rnd;
  end_chr;
  begin_chr = 1;
    chrlen = 60;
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
  begin_chr = 1;
    chrlen = 100;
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
end_genome;

begin_output;
  output_folder = "out";
end_output;
)";

// The number after the label on the console, without its thousands separators.
double Count(const std::string& out, const std::string& label) {
  const auto lines = e2e::LinesStartingWith(out, label);
  if (lines.size() != 1) return -1;
  std::string digits;
  for (char c : lines[0].substr(label.size()))
    if (c >= '0' && c <= '9') digits += c;
  return std::stod(digits);
}

// Mean and variance of one gamete's crossovers on a chromosome of Poisson mean m behind a
// coin of 0.5: 0.5 m and 0.5 (m + m^2) - (0.5 m)^2.
struct Moments {
  double Mean = 0, Var = 0;
  void Add(double m) {
    Mean += 0.5 * m;
    Var += 0.5 * (m + m * m) - 0.25 * m * m;
  }
};

TEST(CrossoverCount, HistoricalTotalsFollowTheMap) {
  TempDir dir;
  const auto run = e2e::RunControl(dir, "co.prm", kControl, e2e::SeedFileText(161803), "out");
  ASSERT_EQ(run.Result.Status, 0) << run.Result.Out << run.Result.Err;

  const double meioses = 50 * 200;  // one sire and one dam gamete per animal of generations 1..50
  Moments sire, dam;
  sire.Add(2 * 100 * 0.5 / 100);  // first chromosome, male map
  sire.Add(2 * 60 / 100.0);
  dam.Add(2 * 100 * 1.5 / 100);   // first chromosome, female map
  dam.Add(2 * 60 / 100.0);
  dam.Add(2 * 50 / 100.0);        // the X recombines in dams only; the empty chromosome never
  const struct {
    const char* label;
    Moments m;
  } kinds[] = {{"No. paternal crossovers     : ", sire}, {"No. maternal crossovers     : ", dam}};
  for (const auto& k : kinds) {
    SCOPED_TRACE(k.label);
    const double want = meioses * k.m.Mean;  // 11000 and 26000
    const double sd = std::sqrt(meioses * k.m.Var);
    // Four standard deviations: below 5 % of the total, while a missing coin, a missed map
    // scale, a sire's X or the empty chromosome counted would move it by 20 % or more.
    EXPECT_NEAR(Count(run.Result.Out, k.label), want, 4 * sd);
  }
}

}  // namespace
