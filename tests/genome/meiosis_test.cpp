// Meiosis on small hand-made genomes: segment copies, the X rules, QTL values and the records
// of the crossover file.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "foundation/my_rnd.h"
#include "genome/crossover_record.h"
#include "genome/gamete.h"
#include "genome_fixture.h"

namespace {

using genome_test::ChromSpec;
using genome_test::Genome;

struct CopyCase {
  const char* name;
  int strand;  // 0 maternal, 1 paternal
  std::vector<double> x;
  const char* want;
};
// Loci at 10, 20, 30, 40, 50 cM; the maternal strand carries 1s, the paternal 2s.
const CopyCase kCopies[] = {
    {"no crossover, maternal", 0, {}, "11111"},
    {"no crossover, paternal", 1, {}, "22222"},
    {"one crossover between loci", 0, {25}, "11222"},
    {"locus at the crossover belongs to the segment before", 0, {20}, "11222"},
    {"crossover before the first locus changes nothing", 0, {5}, "11111"},
    {"crossover after the last locus changes nothing", 0, {55}, "11111"},
    {"two crossovers in one gap cancel", 0, {22, 28}, "11111"},
    {"three in one gap switch once", 0, {22, 24, 26}, "11222"},
    {"two segments switched back", 1, {15, 35}, "21122"},
    {"crossovers on the first and the last locus", 1, {10, 50}, "21111"},
    {"ignored crossover before one that counts", 0, {5, 15}, "12222"},
};

TEST(GameteCopy, CopiesSegmentsBetweenCrossovers) {
  Genome<unsigned char> g({{60, {{'M', 10}, {'M', 20}, {'Q', 30}, {'M', 40}, {'M', 50}}}});
  const unsigned char mat[] = {1, 1, 1, 1, 1}, pat[] = {2, 2, 2, 2, 2};
  const unsigned char* const strands[2] = {mat, pat};
  for (const CopyCase& c : kCopies) {
    SCOPED_TRACE(c.name);
    unsigned char dst[5] = {};
    CopyGamete(strands, c.strand, dst, g.sim->Chrom[0].Loci, 5, c.x.data(),
               static_cast<int>(c.x.size()));
    EXPECT_EQ(Genome<unsigned char>::Codes(dst, 5), c.want);
  }
}

std::string Dumped(CWriteBuffer& buf) {
  buf.Out = std::tmpfile();
  buf.Dump();
  std::rewind(buf.Out);
  std::string text;
  for (int ch; (ch = std::fgetc(buf.Out)) != EOF;) text += static_cast<char>(ch);
  std::fclose(buf.Out);
  buf.Out = nullptr;
  return text;
}

TEST(CrossoverRecord, FormatsPositionsWithoutTrailingZeros) {
  const struct {
    double x;
    const char* want;
  } cases[] = {{12.5, " 12.5"}, {10.0, " 10."}, {3.141593, " 3.141593"}, {0.0001, " 0.0001"},
               {1234.567891, " 1234.567891"}, {100, " 100."}};
  for (const auto& c : cases) {
    char buf[64];
    EXPECT_EQ(std::string(buf, FormatCrossoverPos(buf, c.x)), c.want) << c.x;
  }
}

TEST(CrossoverRecord, ListsEachParentsChromosomesWithCrossovers) {
  std::vector<SCrossoP> cp(3);
  CWriteBuffer buf;
  cp[0].NoSire = 2;
  cp[0].SirePos[0] = 12.5;
  cp[0].SirePos[1] = 60.5;
  cp[2].NoSire = 1;
  cp[2].SirePos[0] = 5.25;
  cp[1].NoDam = 1;
  cp[1].DamPos[0] = 44.1;
  WriteCrossoverRecord(&buf, 17, cp.data(), 3);
  EXPECT_EQ(Dumped(buf), "I 17\nS C1{ 12.5 60.5} C3{ 5.25}\nD C2{ 44.1}\n");

  for (auto& c : cp) c.NoSire = 0;
  WriteCrossoverRecord(&buf, 18, cp.data(), 3);
  EXPECT_EQ(Dumped(buf), "I 18\nD C2{ 44.1}\n") << "dam crossovers only: no S line";

  cp[1].NoDam = 0;
  WriteCrossoverRecord(&buf, 19, cp.data(), 3);
  EXPECT_EQ(Dumped(buf), "") << "no crossovers: no record";
}

// Chromosome 1 autosome, chromosome 2 an X.
const std::vector<ChromSpec> kAutoAndX = {
    {120, {{'M', 10}, {'Q', 30}, {'M', 60}, {'Q', 90}, {'M', 110}}},
    {100, {{'M', 20}, {'Q', 50}, {'M', 80}}, true},
};

template <class T>
struct Family {
  explicit Family(Genome<T>& g)
      : sire(g.Animal("22222222", "11111111", 1)), dam(g.Animal("44444444", "33333333", 0)) {}
  SRec<T>* Child(Genome<T>& g, int sex, int id) {
    SRec<T>* c = g.Animal("", "", sex);
    c->Sire = sire;
    c->Dam = dam;
    c->ID = id;
    c->Gen = 1;
    return c;
  }
  SRec<T>* sire;
  SRec<T>* dam;
};

template <class T>
class MeiosisTest : public testing::Test {};
using Widths = testing::Types<unsigned char, unsigned short>;
TYPED_TEST_SUITE(MeiosisTest, Widths);

TYPED_TEST(MeiosisTest, WithoutCrossoversEachChromosomeIsOneWholeParentalHaplotype) {
  using T = TypeParam;
  Genome<T> g(kAutoAndX);
  g.sim->MeanCrossover = 0;
  Family<T> f(g);
  std::vector<SCrossoP> cp(2);
  CMyRnd rnd;
  int sawPat = 0, sawMat = 0;
  for (int seed = 1; seed <= 200; ++seed) {
    rnd.init_genrand(seed);
    SRec<T>* c = f.Child(g, seed % 2, seed);
    g.sim->Meiosis(c, &rnd, cp.data(), nullptr);
    const std::string fromSire = Genome<T>::Codes(c->PatHap[0], 5);
    const std::string fromDam = Genome<T>::Codes(c->MatHap[0], 5);
    EXPECT_TRUE(fromSire == "22222" || fromSire == "11111") << fromSire;
    EXPECT_TRUE(fromDam == "44444" || fromDam == "33333") << fromDam;
    (fromSire == "22222" ? sawPat : sawMat) += 1;
    EXPECT_EQ(cp[0].NoSire + cp[0].NoDam + cp[1].NoSire + cp[1].NoDam, 0);
  }
  EXPECT_GT(sawPat, 60);
  EXPECT_GT(sawMat, 60);
}

TYPED_TEST(MeiosisTest, SirePassesHisMaternalXWholeAndMalesAreHemizygous) {
  using T = TypeParam;
  Genome<T> g(kAutoAndX);
  g.sim->MeanCrossover = 5;  // many crossovers wherever they may happen
  Family<T> f(g);
  std::vector<SCrossoP> cp(2);
  CMyRnd rnd;
  bool damRecombined = false;
  for (int seed = 1; seed <= 300; ++seed) {
    rnd.init_genrand(seed);
    const int sex = seed % 2;
    SRec<T>* c = f.Child(g, sex, seed);
    g.sim->Meiosis(c, &rnd, cp.data(), nullptr);
    EXPECT_EQ(cp[1].NoSire, 0);
    const std::string xPat = Genome<T>::Codes(c->PatHap[1], 3);
    const std::string xMat = Genome<T>::Codes(c->MatHap[1], 3);
    if (sex == 1)
      EXPECT_EQ(xPat, xMat);
    else
      EXPECT_EQ(xPat, "111");
    if (xMat != "333" && xMat != "444") damRecombined = true;
  }
  EXPECT_TRUE(damRecombined) << "the dam's X recombines";
}

TYPED_TEST(MeiosisTest, QTLValueIsTheSumOfTheChildsEffectsWithTheXOnceInMales) {
  using T = TypeParam;
  Genome<T> g(kAutoAndX);
  g.sim->MeanCrossover = 3;
  SRec<T>* sire = g.Animal("12121212", "21212121", 1);
  SRec<T>* dam = g.Animal("11221122", "22112211", 0);
  g.SetEffects(0, {0.5, -1.25});
  g.SetEffects(1, {2.0, 0.125});
  g.SetEffects(2, {-3.0, 4.5});  // on the X
  std::vector<SCrossoP> cp(2);
  CMyRnd rnd;
  SimClass<T>& s = *g.sim;
  for (int seed = 1; seed <= 100; ++seed) {
    rnd.init_genrand(seed);
    SRec<T>* c = g.Animal("", "", seed % 2);
    c->Sire = sire;
    c->Dam = dam;
    s.Meiosis(c, &rnd, cp.data(), nullptr);
    double want = 0;
    for (int q = 0; q < s.NoQTL; ++q) {
      const int h = s.QTLIdx[q];
      const double* e = s.Chrom[0].Loci[h]->Effect;
      const bool xOfMale = q == 2 && c->Sex == 1;
      want += e[c->MatHap[0][h] - 1] + (xOfMale ? 0 : e[c->PatHap[0][h] - 1]);
    }
    EXPECT_DOUBLE_EQ(c->QTL, want) << "seed " << seed;
  }
}

TYPED_TEST(MeiosisTest, RecordsOnlyTheGenerationsThatAskForThem) {
  using T = TypeParam;
  Genome<T> g(kAutoAndX);
  g.sim->MeanCrossover = 5;
  Family<T> f(g);
  CPopulation<T> pop{};
  unsigned char flags[3] = {0, 0, 1};
  pop.OutCrossoverGen = flags;
  g.sim->CurPop = &pop;
  std::vector<SCrossoP> cp(2);
  CMyRnd rnd;
  CWriteBuffer buf;
  rnd.init_genrand(7);
  SRec<T>* c = f.Child(g, 0, 17);
  g.sim->Meiosis(c, &rnd, cp.data(), &buf);
  EXPECT_EQ(Dumped(buf), "") << "generation 1 has no crossover output";

  c->Gen = 2;
  std::string text;
  for (int seed = 1; text.empty(); ++seed) {
    rnd.init_genrand(seed);
    g.sim->Meiosis(c, &rnd, cp.data(), &buf);
    text = Dumped(buf);
    if (cp[0].NoSire + cp[0].NoDam + cp[1].NoDam == 0) {
      EXPECT_EQ(text, "");
    }
  }
  CWriteBuffer same;
  WriteCrossoverRecord(&same, 17, cp.data(), 2);
  EXPECT_EQ(text, Dumped(same));
  EXPECT_EQ(text.compare(0, 5, "I 17\n"), 0) << text;
}

TYPED_TEST(MeiosisTest, GenomeWithoutLociIsLeftAlone) {
  using T = TypeParam;
  Genome<T> g(std::vector<ChromSpec>{{100, {}}});
  SRec<T>* c = g.Animal();
  c->QTL = 7.5;
  std::vector<SCrossoP> cp(1);
  CMyRnd rnd;
  rnd.init_genrand(3);
  g.sim->Meiosis(c, &rnd, cp.data(), nullptr);
  EXPECT_EQ(c->QTL, 7.5);
  CMyRnd twin;
  twin.init_genrand(3);
  EXPECT_EQ(rnd.RandUInt32(), twin.RandUInt32()) << "no draws";
}

}  // namespace

#include "reference/gamete_copy_ref.h"

namespace {

// The fast copy (binary search, block copies) against the locus-by-locus twin on random
// chromosomes, crossovers often falling on loci or sharing a gap.
TEST(GameteCopy, AgreesWithTheLocusByLocusTwin) {
  CMyRnd rnd;
  rnd.init_genrand(123);
  for (int trial = 0; trial < 2000; ++trial) {
    const int n = 1 + static_cast<int>(rnd.genrand_real2() * 12);
    std::vector<genome_test::LocusSpec> spec;
    std::vector<double> pos;
    double p = 0;
    for (int k = 0; k < n; ++k) {
      p += 1 + static_cast<int>(rnd.genrand_real2() * 3);
      spec.push_back({'M', p});
      pos.push_back(p);
    }
    Genome<unsigned short> g({{p + 5, spec}});
    std::vector<double> x;
    const int nx = static_cast<int>(rnd.genrand_real2() * 6);
    for (int k = 0; k < nx; ++k)
      x.push_back(static_cast<int>(rnd.genrand_real2() * (p + 3) * 2) / 2.0);
    std::sort(x.begin(), x.end());
    std::vector<unsigned short> mat(n), pat(n), dst(n);
    for (int k = 0; k < n; ++k) {
      mat[k] = static_cast<unsigned short>(100 + k);
      pat[k] = static_cast<unsigned short>(200 + k);
    }
    const unsigned short* const strands[2] = {mat.data(), pat.data()};
    const int strand = trial % 2;
    CopyGamete(strands, strand, dst.data(), g.sim->Chrom[0].Loci, n, x.data(), nx);
    const std::vector<unsigned short>& start = strand == 0 ? mat : pat;
    const std::vector<unsigned short>& other = strand == 0 ? pat : mat;
    ASSERT_EQ(dst, ReferenceGamete(start, other, pos, x)) << "trial " << trial;
  }
}

// The same seeds give the same gametes and crossovers in both allele widths.
TEST(MeiosisWidths, EightAndSixteenBitBuildsDrawTheSame) {
  Genome<unsigned char> g8(kAutoAndX);
  Genome<unsigned short> g16(kAutoAndX);
  g8.sim->MeanCrossover = g16.sim->MeanCrossover = 4;
  Family<unsigned char> f8(g8);
  Family<unsigned short> f16(g16);
  std::vector<SCrossoP> cp8(2), cp16(2);
  CMyRnd r8, r16;
  for (int seed = 1; seed <= 200; ++seed) {
    r8.init_genrand(seed);
    r16.init_genrand(seed);
    SRec<unsigned char>* c8 = f8.Child(g8, seed % 2, seed);
    SRec<unsigned short>* c16 = f16.Child(g16, seed % 2, seed);
    g8.sim->Meiosis(c8, &r8, cp8.data(), nullptr);
    g16.sim->Meiosis(c16, &r16, cp16.data(), nullptr);
    for (int h = 0; h < 8; ++h) {
      ASSERT_EQ(c8->PatHap[0][h], c16->PatHap[0][h]);
      ASSERT_EQ(c8->MatHap[0][h], c16->MatHap[0][h]);
    }
    for (int c = 0; c < 2; ++c) {
      ASSERT_EQ(cp8[c].NoSire, cp16[c].NoSire);
      ASSERT_EQ(cp8[c].NoDam, cp16[c].NoDam);
    }
    EXPECT_EQ(r8.RandUInt32(), r16.RandUInt32());
  }
}

}  // namespace
