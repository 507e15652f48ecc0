// A whole run with two populations, the second founded from the first: the progress lines of
// every generation and the parents the pedigree file shows for founders taken from p1.
#include <gtest/gtest.h>

#include <map>
#include <sstream>
#include <string>

#include "support/run_binary.h"

namespace {

const std::string kGenome =
    "begin_genome;\n  begin_chr = 1;\n    chrlen = 100;\n    nmloci = 20;\n    mpos = rnd;\n"
    "    nma = all 2;\n    maf = eql;\n    nqloci = 2;\n    qpos = rnd;\n    nqa = all 2;\n"
    "    qaf = eql;\n    qae = rnd;\n  end_chr;\nend_genome;\n";

const std::string kControl =
    "nrep = 1;\nh2 = 0.3;\nqtlh2 = 0.1;\nphvar = 1;\n"
    "begin_hp;\n  hg_size = 100 [0] 100 [10];\nend_hp;\n"
    "begin_pop = \"p1\";\n  ng = 2;\n  begin_founder;\n"
    "    male [n = 10, pop = \"hp\"];\n    female [n = 20, pop = \"hp\"];\n"
    "  end_founder;\n  ls = 2;\n  sd = tbv;\nend_pop;\n"
    "begin_pop = \"p2\";\n  ng = 3;\n  begin_founder;\n"
    "    male [n = 4, pop = \"p1\", gen = 2, select = tbv];\n"
    "    female [n = 8, pop = \"p1\", gen = 2];\n"
    "    female [n = 5, pop = \"hp\"];\n"
    "  end_founder;\n  ls = 2;\nend_pop;\n" +
    kGenome;

// Runs `control`, written as `name`.prm, in dir; the output folder is "r_" and the name.
orvak_test::RunResult RunIn(const orvak_test::TempDir& dir, const std::string& name,
                            const std::string& control) {
  dir.Write(name + ".prm", control);
  orvak_test::RunOptions opt;
  opt.WorkDir = dir.Path();
  return orvak_test::RunOrvak({name + ".prm", "-o"}, opt);
}

}  // namespace

TEST(TwoPopulations, RunThroughEveryGeneration) {
  orvak_test::TempDir dir;
  const auto r = RunIn(dir, "two", kControl);
  ASSERT_EQ(r.Status, 0) << r.Err;
  EXPECT_NE(r.Out.find("G0     Size=30     \nG1     Size=40     \nG2     Size=40     \n"),
            std::string::npos)
      << r.Out;
  EXPECT_NE(r.Out.find("G0     Size=17     \nG1     Size=26     \nG2     Size=26     \n"
                       "G3     Size=26     \n"),
            std::string::npos)
      << r.Out;

  // Historical founders get the first identifiers and are the only animals without parents:
  // the founders p2 took from p1 keep the pedigree copy of their birth.
  std::istringstream ped(orvak_test::ReadFile(dir / "r_two/pedigree_001.txt"));
  std::string header;
  std::getline(ped, header);
  EXPECT_EQ(header, "Progeny\tSire\tDam\tSex");
  int id, sire, dam, lines = 0, unknown = 0, lastUnknown = 0;
  std::string sex;
  while (ped >> id >> sire >> dam >> sex) {
    ++lines;
    if (sire == 0 && dam == 0) {
      ++unknown;
      lastUnknown = id;
    }
  }
  EXPECT_EQ(unknown, lastUnknown) << "a founder from p1 lost its parents";
  EXPECT_GE(unknown, 30);
  EXPECT_LE(unknown, 35);
  EXPECT_EQ(lines, unknown + 80 + 78);  // p1's two generations of 40 and p2's three of 26
}

namespace {

// The last column (Final_EBV) of every animal line of a data file, by identifier.
std::map<int, std::string> EBVByID(const std::string& data) {
  std::map<int, std::string> ebv;
  std::istringstream in(data);
  std::string line;
  std::getline(in, line);
  while (std::getline(in, line)) {
    std::istringstream f(line);
    int id = 0;
    std::string word, last;
    f >> id;
    while (f >> word) last = word;
    ebv[id] = last;
  }
  return ebv;
}

}  // namespace

// With joint_pop every historical animal is founder of p1 and then, from the historical
// population again, of p2. Under the lock p2 does not estimate them: each keeps the value it
// got in p1, not the 0 of the historical record it was copied from.
TEST(TwoPopulations, JointPedigreeFoundersKeepTheirValueFromTheHistoricalPopulationToo) {
  const std::string founders =
      "  begin_founder;\n    male [n = 20, pop = \"hp\"];\n    female [n = 20, pop = \"hp\"];\n"
      "  end_founder;\n  ls = 2;\n  ebv_est = accur 0.8;\n"
      "  begin_popoutput;\n    data;\n  end_popoutput;\n";
  const std::string control =
      "nrep = 1;\nh2 = 0.3;\nqtlh2 = 0.1;\nphvar = 1;\njoint_pop;\n"
      "begin_hp;\n  hg_size = 40 [0] 40 [5];\nend_hp;\n"
      "begin_pop = \"p1\";\n  ng = 1;\n" + founders + "end_pop;\n"
      "begin_pop = \"p2\";\n  ng = 0;\n" + founders + "end_pop;\n" + kGenome;
  orvak_test::TempDir dir;
  const auto r = RunIn(dir, "joint", control);
  ASSERT_EQ(r.Status, 0) << r.Err;
  const auto p1 = EBVByID(orvak_test::ReadFile(dir / "r_joint/p1_data_001.txt"));
  const auto p2 = EBVByID(orvak_test::ReadFile(dir / "r_joint/p2_data_001.txt"));
  ASSERT_EQ(p2.size(), 40u);
  for (const auto& [id, ebv] : p2) {
    SCOPED_TRACE(id);
    ASSERT_TRUE(p1.count(id)) << "not a founder of p1";
    EXPECT_EQ(ebv, p1.at(id));
    EXPECT_NE(ebv, "+0.000000");
  }
}
