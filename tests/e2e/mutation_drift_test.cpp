// Drift against recurrent mutation in the historical population, read from the program's own
// console rows, against the equilibrium of the two-allele model.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "e2e_util.h"

namespace {

using orvak_test::TempDir;

// Twenty unlinked-enough chromosomes of 50 bi-allelic markers each, starting at equal
// frequencies, 100 animals (50 of each sex) for 300 generations, three replicates.
std::string Control(double rate) {
  char mut[64];
  std::snprintf(mut, sizeof mut, "  mmutr = %g /recurrent;\n", rate);
  return std::string(R"(seed = "seed.txt";
nthread = 3;
nrep = 3;
h2 = 0.3;
qtlh2 = 0.1;
phvar = 1;

begin_hp;
  hg_size = 100 [0] 100 [300];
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
)") + mut + R"(  begin_chr = 20;
    chrlen = 100;
    nmloci = 50;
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
end_output;
)";
}

// Expected homozygosity of an animal's two genes at equilibrium. Before mutation two genes
// from parents of a population of N are identical with 1/(2N) + (1 - 1/(2N)) F; each gene
// then switches to the other allele with probability u, which keeps identity with
// (1 - u)^2 + u^2 and creates it from difference with 2u(1 - u).
double Equilibrium(int n, double u) {
  const double a = (1 - 2 * u) * (1 - 2 * u);
  const double c = 1.0 / (2 * n);
  return (2 * u * (1 - u) + a * c) / (1 - a * (1 - c));
}

// Mean marker homozygosity of the console rows at generation `from` and later, over all
// replicates.
double MeanLateHomozygosity(const std::string& out, int from, int* rows) {
  double sum = 0;
  *rows = 0;
  std::size_t at = 0;
  while ((at = out.find('\n', at)) != std::string::npos) {
    ++at;
    int gen;
    char size[16], males[16], females[16];
    double mrk, qtl;
    char mark;
    if (std::sscanf(out.c_str() + at, "%c%d %15s %15s %15s %lf %lf", &mark, &gen, size, males,
                    females, &mrk, &qtl) != 7 || (mark != '*' && mark != ' '))
      continue;
    if (gen < from) continue;
    sum += mrk;
    ++*rows;
  }
  return *rows ? sum / *rows : 0;
}

TEST(MutationDrift, MarkerHomozygosityReachesItsEquilibrium) {
  const double u = 0.005;
  const double want = Equilibrium(100, u);  // 0.5988; the approximation (4Nu+1)/(8Nu+1) = 0.6
  // Half the rate would settle near 0.666 and no mutation would drift towards 1.
  ASSERT_NEAR(want, 0.5988, 5e-4);
  ASSERT_GT(Equilibrium(100, u / 2) - want, 0.06);

  TempDir dir;
  const auto run = e2e::RunControl(dir, "drift.prm", Control(u), e2e::SeedFileText(31337), "out");
  ASSERT_EQ(run.Result.Status, 0) << run.Result.Out << run.Result.Err;
  // Rows every 31 generations and the last one; from generation 150 the start (0.5, a
  // distance of 0.1 shrinking by 2.5 % a generation) has faded below 0.003.
  int rows = 0;
  const double got = MeanLateHomozygosity(run.Result.Out, 150, &rows);
  ASSERT_EQ(rows, 3 * 6) << run.Result.Out;
  EXPECT_NEAR(got, want, 0.015);
  // Events per replicate: a Poisson number with mean rate x 2 slots x 1000 markers for each
  // of the 100 animals of generations 0 to 300 (generation 0 mutates too): 301,000, sd 549.
  const auto counts = e2e::LinesStartingWith(run.Result.Out, "No. marker mutation events  : ");
  ASSERT_EQ(counts.size(), 3u);
  for (const std::string& line : counts) {
    std::string digits;
    for (char ch : line.substr(30))
      if (ch >= '0' && ch <= '9') digits += ch;
    EXPECT_NEAR(std::stod(digits), 301 * 100 * 2000 * u, 5 * std::sqrt(301 * 100 * 2000 * u))
        << line;
  }
  // Recurrent mutation never runs out of codes.
  EXPECT_EQ(run.Result.Err, "");
}

}  // namespace
