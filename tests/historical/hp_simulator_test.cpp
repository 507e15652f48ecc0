// One replicate's historical population end to end on a hand-built genome: which buffer keeps
// the last generation, the base animals' records and the console rows around the generations.
#include <gtest/gtest.h>

#include <cctype>
#include <sstream>
#include <string>
#include <vector>

#include "foundation/my_rnd.h"
#include "historical/hist_world.h"
#include "historical/hp_buffers.h"

namespace {

struct Replicate {
  HistWorld<unsigned char> w;
  SRec<unsigned char>* original;
  std::vector<unsigned short> pool;
  std::string out;

  Replicate(const std::vector<int>& gen, const std::vector<int>& size, int nmf, int nml)
      : w({ChromSpec{100, {10, 20, 30, 40}, {}}, ChromSpec{60, {5, 25}, {}, true}}, 3) {
    SimClass<unsigned char>& s = *w.sim;
    SHistPop<unsigned char>& hp = s.HistPop;
    hp.NoPoints = static_cast<int>(gen.size());
    std::copy(gen.begin(), gen.end(), hp.Gen);
    std::copy(size.begin(), size.end(), hp.Size);
    hp.LastGen = gen.back();
    hp.NMaleFirst = nmf;
    hp.NMaleLast = nml;
    int room = *std::max_element(size.begin(), size.end());
    hp.Recs = original = new SRec<unsigned char>[room]();
    hp.List = new SRec<unsigned char>*[size.back()]();
    pool.assign(size.back(), 0);
    s.SharePool = pool.data();
    s.SharePoolUsed = 0;
    s.VarPoly = 0.2, s.VarRes = 0.7, s.VarQTL = 0.0;
    s.MaleRec = false;
    MyRnd.init_genrand(31);
    testing::internal::CaptureStdout();
    s.HPSimulator(1);
    out = testing::internal::GetCapturedStdout();
  }
  ~Replicate() {
    SHistPop<unsigned char>& hp = w.sim->HistPop;
    for (int k = 0; k < hp.Size[hp.NoPoints - 1]; ++k) FreeHaplotypes(&hp.Recs[k]);
    delete[] hp.Recs;
    delete[] hp.List;
  }
};

TEST(HPSimulator, KeepsTheLastGenerationAsBaseAnimalsMalesFirst) {
  Replicate r({0, 1}, {30, 20}, 12, 8);
  const SimClass<unsigned char>& s = *r.w.sim;
  const SHistPop<unsigned char>& hp = s.HistPop;
  EXPECT_NE(hp.Recs, r.original);  // an odd last generation ends in the spare buffer
  EXPECT_EQ(s.SharePoolUsed, 20);
  // The spare buffer and the records past the last size gave their genomes back.
  EXPECT_EQ(s.Genomes.Outstanding(), 20);
  for (int k = 0; k < 30; ++k) {
    SCOPED_TRACE(testing::Message() << "record " << k);
    const SRec<unsigned char>& a = hp.Recs[k];
    if (k >= 20) {  // beyond the last size: no genome kept
      EXPECT_EQ(a.PatHap, nullptr);
      EXPECT_EQ(a.MatHap, nullptr);
      continue;
    }
    EXPECT_EQ(hp.List[k], &a);
    EXPECT_EQ(a.ID, 0);
    EXPECT_EQ(a.Sire, &s.UnknownParent);
    EXPECT_EQ(a.Dam, &s.UnknownParent);
    EXPECT_EQ(a.ShareCount, &s.SharePool[k]);
    EXPECT_EQ(a.Sex, k < 8 ? 1 : 0);
    EXPECT_EQ(a.HasRec, k >= 8);  // males have no record without male_rec
    if (k < 8) {
      EXPECT_EQ(a.Res, 0.0);
      for (int i = 0; i < 2; ++i) EXPECT_EQ(a.PatHap[1][i], a.MatHap[1][i]);  // one X, twice
    }
    EXPECT_GE(a.Homo, 0.0);
    EXPECT_LE(a.Homo, 1.0);
  }
}

TEST(HPSimulator, OneGenerationIsItsOwnLastGenerationWithoutAStartRow) {
  Replicate r({0}, {10}, 4, 4);
  EXPECT_EQ(r.w.sim->HistPop.Recs, r.original);
  std::istringstream out(r.out);
  std::vector<std::string> lines;
  for (std::string l; std::getline(out, l);) lines.push_back(l);
  ASSERT_GE(lines.size(), 3u);
  EXPECT_EQ(lines[0], "---------------- Historical generations (0) ----------------");
  EXPECT_EQ(lines[1], "Gen.       Size     Male   Female   Mrk Homo   QTL Homo");
  EXPECT_EQ(lines[2].substr(0, 33), "*0           10        4        6");
  EXPECT_EQ(lines[3], "Indexing alleles ... done.");  // no other row
}

TEST(HPSimulator, PrintsTheStartRowAndTheLastRowAroundTheGenerations) {
  Replicate r({0, 3}, {20, 10}, 8, 3);
  std::istringstream out(r.out);
  std::vector<std::string> rows;
  for (std::string l; std::getline(out, l);)
    if (l.size() > 2 && (l[0] == '*' || l[0] == ' ') && isdigit(l[1]))
      rows.push_back(l.substr(0, 33));
  std::vector<std::string> want = {"*0           20        8       12",
                                   " 1           17        6       11",
                                   " 2           14        5        9",
                                   "*3           10        3        7"};
  EXPECT_EQ(rows, want);
  EXPECT_NE(r.out.find("No. paternal crossovers     : "), std::string::npos);
  EXPECT_NE(r.out.find("\nLast historical generation:\n"), std::string::npos);
}

}  // namespace
