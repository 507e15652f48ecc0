// Whole runs with the statistics outputs: the data file with hidden parents, the statistics file
// and "stat_rep.txt", the same bytes for any thread count and for 16-bit allele codes.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/run_binary.h"

namespace {

using orvak_test::TempDir;

std::string Control(int threads, int nrep, const std::string& popExtra = "",
                    const std::string& outExtra = "") {
  return "seed = \"seed.txt\";\nnthread = " + std::to_string(threads) +
         ";\nnrep = " + std::to_string(nrep) + R"(;
no_male_rec;
h2 = 0.3;
qtlh2 = 0.1;
phvar = 1;

begin_hp;
  hg_size = 60 [0] 60 [10];
end_hp;

begin_pop = "p";
  ng = 2;
  begin_founder;
    male [n = 4, pop = "hp"];
    female [n = 10, pop = "hp"];
  end_founder;
  ls = 3 2 [0.5];
)" + popExtra + R"(  begin_popoutput;
    data /sire_miss_rate 0.1 /dam_miss_rate 0.2;
    stat;
)" + outExtra + R"(  end_popoutput;
end_pop;

begin_genome;
  begin_chr = 2;
    chrlen = 50;
    nmloci = 20;
    mpos = rnd;
    nma = all 2;
    maf = eql;
    nqloci = 3;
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

struct Files {
  orvak_test::RunResult Result;
  std::map<std::string, std::string> Out;
};

Files RunIt(int threads, int nrep, bool sixteen, const std::string& popExtra = "",
            const std::string& outExtra = "") {
  TempDir dir;
  const std::string seed = std::string(ORVAK_SOURCE_DIR) + "/tests/golden/seed.txt";
  dir.Write("seed.txt", orvak_test::ReadFile(seed));
  dir.Write("run.prm", Control(threads, nrep, popExtra, outExtra));
  orvak_test::RunOptions opt;
  opt.WorkDir = dir.Path();
  std::vector<std::string> args = {"-o", "run.prm"};
  if (sixteen) args.insert(args.begin(), "-16bit");
  Files f;
  f.Result = orvak_test::RunOrvak(args, opt);
  for (const char* name : {"p_data_001.txt", "p_data_002.txt", "p_stat_001.txt",
                           "p_stat_002.txt", "p_stat_003.txt", "stat_rep.txt"}) {
    const std::string path = dir / ("out/" + std::string(name));
    if (orvak_test::FileExists(path)) f.Out[name] = orvak_test::ReadFile(path);
  }
  return f;
}

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> out;
  size_t at = 0;
  for (size_t nl; (nl = text.find('\n', at)) != std::string::npos; at = nl + 1)
    out.push_back(text.substr(at, nl - at));
  return out;
}

TEST(StatisticsRun, FilesOfTwoReplicates) {
  const Files run = RunIt(2, 2, false);
  ASSERT_EQ(run.Result.Status, 0) << run.Result.Out << run.Result.Err;
  ASSERT_EQ(run.Out.size(), 5u);

  // Data file: header with the hidden-parent columns; per generation the rounded share of
  // hidden parents; founders keep unknown parents and males show no phenotype.
  const std::vector<std::string> data = Lines(run.Out.at("p_data_001.txt"));
  ASSERT_GT(data.size(), 15u);
  EXPECT_EQ(data[0],
            "Progeny Sire    Dam     Sire*   Dam*    Sex  G   NMPrg NFPrg F        Homo     "
            "Phen      Res       Polygene  QTL      ");
  std::map<int, int> size, hiddenSires, hiddenDams;
  for (size_t i = 1; i < data.size(); ++i) {
    int id, sire, dam, sireShown, damShown, gen;
    char sex;
    ASSERT_EQ(std::sscanf(data[i].c_str(), "%d %d %d %d %d %c %d", &id, &sire, &dam, &sireShown,
                          &damShown, &sex, &gen),
              7)
        << data[i];
    size[gen] += 1;
    if (gen == 0) {
      EXPECT_EQ(sire + dam + sireShown + damShown, 0);
    } else {
      EXPECT_TRUE(sireShown == sire || sireShown == 0);
      EXPECT_TRUE(damShown == dam || damShown == 0);
      hiddenSires[gen] += sireShown == 0;
      hiddenDams[gen] += damShown == 0;
    }
    if (sex == 'M') {
      EXPECT_NE(data[i].find("       --- "), std::string::npos) << data[i];
    }
  }
  ASSERT_EQ(size[0], 14);
  for (int g = 1; g <= 2; ++g) {
    SCOPED_TRACE(g);
    const double n = size[g];
    EXPECT_EQ(hiddenSires[g], static_cast<int>(0.1 * n + 0.5));
    EXPECT_EQ(hiddenDams[g], static_cast<int>(0.2 * n + 0.5));
  }

  // Statistics file: the structure table agrees with the data file, and the phenotype tables
  // are those of the females.
  const std::string& stat = run.Out.at("p_stat_001.txt");
  EXPECT_NE(stat.find(" Phenotype (females) "), std::string::npos);
  EXPECT_NE(stat.find(" Litter size distribution "), std::string::npos);
  EXPECT_EQ(stat.find("nan"), std::string::npos);
  for (int g = 0; g <= 2; ++g) {
    char want[32];
    std::snprintf(want, sizeof want, "\n%-7d %8d ", g, size[g]);
    EXPECT_NE(stat.find(want), std::string::npos) << want;
  }

  // Replicate 2 starts its rows afresh: its homozygosity, phenotype and QTL tables agree with
  // the means and SDs of its data file (written with six decimals).
  struct Column {
    std::map<int, std::vector<double>> byGen;
  } homo, phen, qtl;
  const std::vector<std::string> data2 = Lines(run.Out.at("p_data_002.txt"));
  for (size_t i = 1; i < data2.size(); ++i) {
    int id, sire, dam, sireShown, damShown, gen, nm, nf;
    char sex;
    double f, h, q, pol, res;
    char ph[32];
    ASSERT_EQ(std::sscanf(data2[i].c_str(), "%d %d %d %d %d %c %d %d %d %lf %lf %31s %lf %lf %lf",
                          &id, &sire, &dam, &sireShown, &damShown, &sex, &gen, &nm, &nf, &f, &h,
                          ph, &res, &pol, &q),
              15)
        << data2[i];
    homo.byGen[gen].push_back(h);
    qtl.byGen[gen].push_back(q);
    if (std::string(ph) != "---") phen.byGen[gen].push_back(std::atof(ph));
  }
  const std::string& stat2 = run.Out.at("p_stat_002.txt");
  auto table = [&](const std::string& title, int g) {
    const size_t at = stat2.find("\n" + std::to_string(g) + " ", stat2.find(title));
    double mean = 0, sd = 0;
    EXPECT_EQ(std::sscanf(stat2.c_str() + at, "%*d %lf %lf", &mean, &sd), 2) << title;
    return std::make_pair(mean, sd);
  };
  for (int g = 0; g <= 2; ++g) {
    SCOPED_TRACE(g);
    const struct {
      const char* title;
      const std::vector<double>& v;
    } cols[] = {{" Homozygosity ", homo.byGen[g]},
                {" Phenotype (females) ", phen.byGen[g]},
                {" QTL ", qtl.byGen[g]}};
    for (const auto& c : cols) {
      SCOPED_TRACE(c.title);
      ASSERT_GT(c.v.size(), 1u);
      double m = 0, ss = 0;
      for (double x : c.v) m += x;
      m /= c.v.size();
      for (double x : c.v) ss += (x - m) * (x - m);
      const auto got = table(c.title, g);
      EXPECT_NEAR(got.first, m, 2e-6);
      EXPECT_NEAR(got.second, std::sqrt(ss / (c.v.size() - 1)), 1e-5);
    }
  }

  const std::string& rep = run.Out.at("stat_rep.txt");
  EXPECT_EQ(rep.substr(0, 17), "No. replicates: 2");
  EXPECT_NE(rep.find(" Population \"p\" "), std::string::npos);
  EXPECT_NE(rep.find(" Residual (females) "), std::string::npos);
  EXPECT_EQ(rep.find("nan"), std::string::npos);
}

// With breeding values and LD statistics the files gain their tables, and no value is NaN.
TEST(StatisticsRun, BreedingValuesAndLinkageDisequilibrium) {
  const Files run = RunIt(2, 3, false, "  ebv_est = blup;\n", "    ld /max_distance 10;\n");
  ASSERT_EQ(run.Result.Status, 0) << run.Result.Out << run.Result.Err;
  const std::string& stat = run.Out.at("p_stat_003.txt");
  for (const char* title : {" EBV ", " accuracy of EBV "})
    EXPECT_NE(stat.find(title), std::string::npos) << title;
  const std::string& rep = run.Out.at("stat_rep.txt");
  EXPECT_EQ(rep.substr(0, 17), "No. replicates: 3");
  for (const char* title :
       {" EBV ", " r(EBV,TBV)_Sire ", " No marker pairs for each bin (LD decay) ",
        " Mean X2' (LD decay) ", "Generation 2\nBin\n[0,.05)  "})
    EXPECT_NE(rep.find(title), std::string::npos) << title;
  EXPECT_EQ(rep.find("nan"), std::string::npos);
  EXPECT_EQ(stat.find("nan"), std::string::npos);
}

TEST(StatisticsRun, OneReplicateWritesNoStatisticsOverReplicates) {
  const Files run = RunIt(1, 1, false);
  ASSERT_EQ(run.Result.Status, 0) << run.Result.Out << run.Result.Err;
  EXPECT_EQ(run.Out.count("stat_rep.txt"), 0u);
  EXPECT_EQ(run.Out.count("p_stat_001.txt"), 1u);
}

TEST(StatisticsRun, SameBytesForAnyThreadCountAndWidth) {
  const Files base = RunIt(1, 2, false);
  ASSERT_EQ(base.Result.Status, 0) << base.Result.Out << base.Result.Err;
  const struct {
    const char* what;
    int threads;
    bool sixteen;
  } cases[] = {{"5 threads", 5, false}, {"16-bit codes", 3, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const Files other = RunIt(c.threads, 2, c.sixteen);
    ASSERT_EQ(other.Result.Status, 0) << other.Result.Out << other.Result.Err;
    EXPECT_EQ(other.Out, base.Out);
  }
}

}  // namespace
