// The animal data file and its parents shown as unknown.
#include <cstdio>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "foundation/my_rnd.h"
#include "output/data_file_missing.h"
#include "statistics/stat_fixture.h"

using orvak_test::AnimalSpec;
using orvak_test::StatFixture;

namespace {

std::string ReadBack(FILE* fp) {
  std::fflush(fp);
  std::rewind(fp);
  std::string s;
  char buf[4096];
  size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, fp)) > 0) s.append(buf, n);
  return s;
}

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> out;
  size_t at = 0;
  for (size_t nl; (nl = text.find('\n', at)) != std::string::npos; at = nl + 1)
    out.push_back(text.substr(at, nl - at));
  return out;
}

}  // namespace

TEST(HiddenParentCount, RoundsHalfUpAndNeverExceedsTheGeneration) {
  const struct {
    double rate;
    int n, want;
  } cases[] = {{0.1, 25, 3}, {0.1, 24, 2}, {0.5, 3, 2}, {0.0, 10, 0},
               {1.0, 7, 7},  {0.02, 10, 0}, {0.05, 10, 1}, {0.3, 0, 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.rate << " x " << c.n);
    EXPECT_EQ(HiddenParentCount(c.rate, c.n), c.want);
  }
}

// The flags of each generation count exactly its hidden parents, generation 0 keeps its
// parents, and the draws are 2 x s uniforms per generation, sires' before dams'.
TEST(DrawHiddenParents, FlagsPerGenerationAndDrawOrder) {
  const std::vector<int> sizes = {6, 25, 10};
  const double sire[] = {0.0, 0.1, 0.5};
  const double dam[] = {0.0, 0.2, 0.0};
  CMyRnd rnd;
  rnd.init_genrand(4242);
  std::vector<unsigned char> s, d;
  DrawHiddenParents(sizes, sire, dam, rnd, s, d);
  ASSERT_EQ(s.size(), 41u);
  auto count = [](const std::vector<unsigned char>& f, int from, int n) {
    int c = 0;
    for (int i = from; i < from + n; ++i) c += f[i];
    return c;
  };
  EXPECT_EQ(count(s, 0, 6) + count(d, 0, 6), 0);
  EXPECT_EQ(count(s, 6, 25), 3);
  EXPECT_EQ(count(d, 6, 25), 5);
  EXPECT_EQ(count(s, 31, 10), 5);
  EXPECT_EQ(count(d, 31, 10), 0);

  // Replay of the draws: the generator has advanced by 3 + 5 + 5 uniforms.
  CMyRnd replay;
  replay.init_genrand(4242);
  std::vector<unsigned char> sireFlags(25, 0);
  for (int j = 0; j < 3; ++j) sireFlags[j] = 1;
  for (int j = 0; j < 3; ++j) {
    int k = static_cast<int>(replay.genrand_real2() * 25);
    std::swap(sireFlags[j], sireFlags[k]);
  }
  EXPECT_EQ(std::vector<unsigned char>(s.begin() + 6, s.begin() + 31), sireFlags);
  for (int j = 0; j < 10; ++j) replay.genrand_real2();
  EXPECT_EQ(rnd.RandUInt32(), replay.RandUInt32());
}

// Over many draws every animal of a generation is hidden now and then, and the share of
// hidden sires is exactly the rounded rate.
TEST(DrawHiddenParents, EveryAnimalCanBeHidden) {
  const std::vector<int> sizes = {2, 20};
  const double rate[] = {0.0, 0.25};
  CMyRnd rnd;
  rnd.init_genrand(99);
  std::vector<int> hits(20, 0);
  const int draws = 4000;
  for (int t = 0; t < draws; ++t) {
    std::vector<unsigned char> s, d;
    DrawHiddenParents(sizes, rate, rate, rnd, s, d);
    for (int i = 0; i < 20; ++i) hits[i] += s[2 + i];
  }
  for (int i = 0; i < 20; ++i) {
    SCOPED_TRACE(i);
    EXPECT_GT(hits[i], draws / 20);  // expected share 0.25 for a uniform shuffle
    EXPECT_LT(hits[i], draws / 2);
  }
}

template <class T>
class SaveDataTest : public testing::Test {};
using Widths = testing::Types<unsigned char, unsigned short>;
TYPED_TEST_SUITE(SaveDataTest, Widths);

TYPED_TEST(SaveDataTest, LinesOfTheRequestedGenerations) {
  const std::vector<AnimalSpec> animals = {
      {0, 1, true, 0.0, 0.5, 1.5, 0.5, 0.25, 0.75},
      {0, 0, true, 0.0, 0.25, -0.5, -1.0, 0.125, 0.375},
      {1, 1, false, 0.125, 0.75, 0.0, 0.0, 1.0, -2.0},
      {1, 0, true, 0.0625, 1.0, 2.0, 1.0, 0.5, 0.5},
  };
  StatFixture<TypeParam> f(animals, 1);
  f.sim->MaleRec = false;
  f.anim[2].Sire = f.anim[3].Sire = &f.anim[0];
  f.anim[2].Dam = f.anim[3].Dam = &f.anim[1];
  f.anim[0].NMPrg = 1;
  f.anim[0].NFPrg = 1;
  f.anim[3].EBV = -0.25;
  std::vector<unsigned char> gens = {1, 1};
  f.pop->OutDataGen = gens.data();
  FILE* fp = std::tmpfile();
  f.sim->FpData = fp;

  f.pop->EBVMethod = EBVApprox;
  f.sim->SaveData();
  std::vector<std::string> want = {
      "Progeny Sire    Dam     Sex  G   NMPrg NFPrg F        Homo     Phen      Res       "
      "Polygene  QTL       Final_EBV",
      "1       0       0       M   0    1     1     0.000000 0.500000 +1.500000 +0.500000 "
      "+0.250000 +0.750000 +0.000000",
      "2       0       0       F   0    0     0     0.000000 0.250000 -0.500000 -1.000000 "
      "+0.125000 +0.375000 +0.000000",
      "3       1       2       M   1    0     0     0.125000 0.750000       --- +0.000000 "
      "+1.000000 -2.000000 +0.000000",
      "4       1       2       F   1    0     0     0.062500 1.000000 +2.000000 +1.000000 "
      "+0.500000 +0.500000 -0.250000",
  };
  EXPECT_EQ(Lines(ReadBack(fp)), want);

  // Without breeding values and with generation 0 left out.
  std::fclose(fp);
  fp = std::tmpfile();
  f.sim->FpData = fp;
  f.pop->EBVMethod = EBVNone;
  gens[0] = 0;
  f.sim->SaveData();
  const std::vector<std::string> lines = Lines(ReadBack(fp));
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_EQ(lines[0].find("Final_EBV"), std::string::npos);
  EXPECT_EQ(lines[1].substr(0, 8), "3       ");
  EXPECT_EQ(lines[2].substr(lines[2].size() - 9), "+0.500000");
  std::fclose(fp);
}

// With a missing-parent rate the hidden-parent columns follow the true ones, the true parents
// stay in place, and the draws come from MyRnd whichever generations are written.
TYPED_TEST(SaveDataTest, HiddenParentColumns) {
  std::vector<AnimalSpec> animals = {{0, 1, true, 0, 0, 0, 0, 0, 0},
                                     {0, 0, true, 0, 0, 0, 0, 0, 0}};
  for (int i = 0; i < 20; ++i) {
    const unsigned char sex = static_cast<unsigned char>(i % 2);
    animals.push_back({1, sex, true, 0, 0, 0, 0, 0, 0});
  }
  StatFixture<TypeParam> f(animals, 1);
  for (int i = 2; i < 22; ++i) f.anim[i].Sire = &f.anim[0], f.anim[i].Dam = &f.anim[1];
  std::vector<double> sireRate = {0.0, 0.25}, damRate = {0.0, 0.1};
  f.pop->SireMissRateGen = sireRate.data();
  f.pop->DamMissRateGen = damRate.data();
  f.pop->MissingParents = true;
  std::vector<unsigned char> gens = {0, 1};
  f.pop->OutDataGen = gens.data();
  FILE* fp = std::tmpfile();
  f.sim->FpData = fp;
  MyRnd.init_genrand(31);
  f.sim->SaveData();
  const std::vector<std::string> lines = Lines(ReadBack(fp));
  std::fclose(fp);
  ASSERT_EQ(lines.size(), 21u);
  EXPECT_EQ(lines[0].substr(0, 40), "Progeny Sire    Dam     Sire*   Dam*    ");
  int hiddenSires = 0, hiddenDams = 0;
  for (size_t i = 1; i < lines.size(); ++i) {
    int id, sire, dam, sireShown, damShown;
    ASSERT_EQ(std::sscanf(lines[i].c_str(), "%d %d %d %d %d", &id, &sire, &dam, &sireShown,
                          &damShown),
              5);
    EXPECT_EQ(sire, 1);
    EXPECT_EQ(dam, 2);
    EXPECT_TRUE(sireShown == 0 || sireShown == 1);
    EXPECT_TRUE(damShown == 0 || damShown == 2);
    hiddenSires += sireShown == 0;
    hiddenDams += damShown == 0;
  }
  EXPECT_EQ(hiddenSires, 5);
  EXPECT_EQ(hiddenDams, 2);
  // 5 + 2 uniforms were drawn.
  CMyRnd replay;
  replay.init_genrand(31);
  for (int j = 0; j < 7; ++j) replay.genrand_real2();
  EXPECT_EQ(MyRnd.RandUInt32(), replay.RandUInt32());
}
