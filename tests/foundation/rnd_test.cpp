// The generator against the reference MT19937 and its failure stops.
#include <cstdint>
#include <random>

#include <gtest/gtest.h>

#include "foundation/my_rnd.h"

namespace {

TEST(MyRnd, FirstOutputsOfSeed5489AreThePublishedOnes) {
  CMyRnd rnd;
  rnd.init_genrand(5489);
  EXPECT_EQ(rnd.RandUInt32(), 3499211612u);
  EXPECT_EQ(rnd.RandUInt32(), 581869302u);
  EXPECT_EQ(rnd.RandUInt32(), 3890346734u);
}

TEST(MyRnd, SeedingFromAnArrayGivesThePublishedOutputs) {
  // The reference generator's own test: the key {0x123, 0x234, 0x345, 0x456}.
  const unsigned long key[] = {0x123, 0x234, 0x345, 0x456};
  CMyRnd rnd;
  rnd.init_by_array(key, 4);
  for (uint32_t want : {1067595299u, 955945823u, 477289528u, 4107218783u, 4228976476u})
    EXPECT_EQ(rnd.RandUInt32(), want);
}

TEST(MyRnd, MatchesStandardMt19937OverLongStreams) {
  // Several seeds, including ones wider than 32 bits (only the low 32 bits count), and more
  // than three regenerations of the state.
  const unsigned long seeds[] = {0, 1, 5489, 4294967295UL, 0x1234567890abcdefUL};
  for (unsigned long seed : seeds) {
    SCOPED_TRACE(seed);
    CMyRnd rnd;
    rnd.init_genrand(seed);
    std::mt19937 ref(static_cast<uint32_t>(seed & 0xffffffffUL));
    for (int i = 0; i < 3000; ++i) {
      uint32_t want = ref();
      ASSERT_EQ(rnd.RandUInt32(), want) << "draw " << i;
    }
  }
}

TEST(MyRnd, UniformIsTheOutputTimesTwoToMinus32) {
  CMyRnd a, b;
  a.init_genrand(77);
  b.init_genrand(77);
  for (int i = 0; i < 1000; ++i) {
    double u = a.genrand_real2();
    ASSERT_EQ(u, b.RandUInt32() / 4294967296.0);
    ASSERT_GE(u, 0.0);
    ASSERT_LT(u, 1.0);
  }
  EXPECT_LT(4294967295u / 4294967296.0, 1.0);
}

TEST(MyRnd, ReseedingRestartsTheStream) {
  CMyRnd rnd;
  rnd.init_genrand(99);
  uint32_t first[5];
  for (auto& v : first) v = rnd.RandUInt32();
  for (int i = 0; i < 700; ++i) rnd.RandUInt32();
  rnd.init_genrand(99);
  for (uint32_t v : first) EXPECT_EQ(rnd.RandUInt32(), v);
}

TEST(MyRnd, SetStateContinuesLikeTheGeneratorItCameFrom) {
  // A state taken right after seeding, given back, repeats the stream: what a seed file does.
  std::mt19937 ref(2024);
  CMyRnd src;
  src.init_genrand(2024);
  unsigned long words[CMyRnd::kN];
  {
    // Recreate the seeded words through the published initialisation.
    words[0] = 2024;
    for (int i = 1; i < CMyRnd::kN; ++i)
      words[i] = (1812433253UL * (words[i - 1] ^ (words[i - 1] >> 30)) + i) & 0xffffffffUL;
  }
  CMyRnd copy;
  copy.SetState(words);
  for (int i = 0; i < 1500; ++i) {
    uint32_t want = ref();
    ASSERT_EQ(copy.RandUInt32(), want);
    ASSERT_EQ(src.RandUInt32(), want);
  }
}

// A state whose first output is 0 and whose second is not: with every word 0 but word 2, the
// regenerated word 0 is 0 and word 1 is 1.
void SetFirstOutputZero(CMyRnd& rnd) {
  unsigned long words[CMyRnd::kN] = {};
  words[2] = 2;
  rnd.SetState(words);
}

TEST(MyRnd, ZeroOutputGivesZeroUniformAndNoLogarithmOfZero) {
  CMyRnd rnd;
  SetFirstOutputZero(rnd);
  EXPECT_EQ(rnd.genrand_real2(), 0.0);
  EXPECT_GT(rnd.genrand_real2(), 0.0);
  SetFirstOutputZero(rnd);
  EXPECT_EQ(rnd.NormalRnd(), 0.0);  // u1 = 0: r is 0, not the square root of -2 ln 0
}

TEST(MyRndDeathTest, DrawingBeforeSeedingStopsTheRun) {
  EXPECT_EXIT(
      {
        CMyRnd rnd;
        rnd.RandUInt32();
      },
      testing::ExitedWithCode(1), "Uninitialize seed for random number generator!\nPlease report");
}

TEST(MyRndDeathTest, NegativePoissonMeanStopsTheRun) {
  EXPECT_EXIT(
      {
        CMyRnd rnd;
        rnd.init_genrand(1);
        rnd.PoissRnd(-0.5);
      },
      testing::ExitedWithCode(1),
      "in PoissRnd - The mean of Poisson should be equal to or larger than zero.");
}

}  // namespace
