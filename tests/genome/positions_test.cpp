// Random locus positions: the grid, distinctness, replicate rules, allele numbers and
// frequencies, and the genome-wide scatter.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>
#include <utility>
#include <vector>

#include "foundation/my_rnd.h"
#include "genome/positions.h"
#include "genome_fixture.h"

namespace {

using genome_test::ChromSpec;
using genome_test::Genome;
using genome_test::LocusSpec;

using G8 = Genome<unsigned char>;

std::vector<LocusSpec> Loci(int markers, int qtl, double pos = 1.0) {
  std::vector<LocusSpec> v;
  for (int k = 0; k < markers; ++k) v.push_back({'M', pos});
  for (int k = 0; k < qtl; ++k) v.push_back({'Q', pos});
  return v;
}

bool OnGrid(double pos, double start) {
  const double steps = (pos - start) * 1e5;
  return std::fabs(steps - std::round(steps)) < 1e-4;
}

// Checks a chromosome slice: ascending, distinct beyond 1e-10, inside [lo, hi].
void ExpectOrderedInside(const SChrom<unsigned char>& c, double lo, double hi) {
  const int n = c.NoMrk + c.NoQTL;
  for (int k = 0; k < n; ++k) {
    EXPECT_GE(c.Loci[k]->Pos, lo - 1e-9);
    EXPECT_LE(c.Loci[k]->Pos, hi + 1e-9);
    if (k > 0) {
      EXPECT_GE(c.Loci[k]->Pos - 1e-10, c.Loci[k - 1]->Pos) << "locus " << k;
    }
  }
}

TEST(GridPos, RoundsToTheNearestStepFromTheStart) {
  const struct {
    double u, start, len, want;
  } cases[] = {
      {0.0, 5, 10, 5},
      {0.5, 1e-5, 100, 50.00001},
      {0.123456789, 0, 1, 0.12346},
      {0.123454999, 0, 1, 0.12345},
      {0.9999999999, 0, 1, 1.0},
  };
  for (const auto& c : cases) EXPECT_DOUBLE_EQ(GridPos(c.u, c.start, c.len), c.want) << c.u;
}

TEST(LocusSort, OrdersPointersByPosition) {
  G8 g({{100, Loci(200, 0)}});
  MyRnd.init_genrand(11);
  SChrom<unsigned char>& c = g.sim->Chrom[0];
  for (int k = 0; k < 200; ++k) c.Loci[k]->Pos = std::floor(MyRnd.genrand_real2() * 50);  // ties
  std::vector<SLocus<unsigned char>*> before(c.Loci, c.Loci + 200);
  g.sim->LPosQSort(0, 199, c.Loci);
  for (int k = 1; k < 200; ++k) EXPECT_LE(c.Loci[k - 1]->Pos, c.Loci[k]->Pos);
  std::vector<SLocus<unsigned char>*> after(c.Loci, c.Loci + 200);
  std::sort(before.begin(), before.end());
  std::sort(after.begin(), after.end());
  EXPECT_EQ(before, after);
}

// Thirty markers drawn on 41 grid points tie often; the fixed QTL keep their places.
TEST(UniquePositions, DrawnLociEndDistinctOnTheGridAroundFixedOnes) {
  for (short mode : {short(1), short(2)}) {
    SCOPED_TRACE(mode);
    std::vector<LocusSpec> loci = Loci(30, 0);
    loci.push_back({'Q', 2e-4 + 1e-5});
    loci.push_back({'Q', 3e-4 + 1e-5});
    G8 g({{1, loci}});
    SChrom<unsigned char>& c = g.sim->Chrom[0];
    MyRnd.init_genrand(21);
    g.sim->GenerateUniqueURandPos(c.Loci, 32, 4e-4, 1e-5, 4e-4, 1e-5, mode);
    ExpectOrderedInside(c, 1e-5, 4.1e-4);
    int fixedSeen = 0;
    for (int k = 0; k < 32; ++k) {
      EXPECT_TRUE(OnGrid(c.Loci[k]->Pos, 1e-5)) << c.Loci[k]->Pos;
      if (mode == 1 && c.Loci[k]->Type == 1) {
        EXPECT_TRUE(c.Loci[k]->Pos == 2e-4 + 1e-5 || c.Loci[k]->Pos == 3e-4 + 1e-5);
        ++fixedSeen;
      }
    }
    if (mode == 1) {
      EXPECT_EQ(fixedSeen, 2);
    }
  }
}

TEST(UniquePositions, PositionsThatDrawingCannotSeparateStopTheRun) {
  MyRnd.init_genrand(3);
  G8 g({{1, Loci(12, 0)}});
  EXPECT_DEATH(
      g.sim->GenerateUniqueURandPos(g.sim->Chrom[0].Loci, 12, 1e-4, 1e-5, 1e-4, 1e-5, 1),
      "Too many markers");
  G8 fixedPair({{10, {{'M', 1}, {'Q', 5}, {'Q', 5}}}});
  EXPECT_DEATH(fixedPair.sim->GenerateUniqueURandPos(fixedPair.sim->Chrom[0].Loci, 3, 10, 1e-5,
                                                     10, 1e-5, 1),
               "Two fixed loci share the position 5.00000");
}

std::map<const void*, double> Positions(const SimClass<unsigned char>& s) {
  std::map<const void*, double> m;
  for (int h = 0; h < s.NoLoci; ++h) m[s.Chrom[0].Loci[h]] = s.Chrom[0].Loci[h]->Pos;
  return m;
}

TEST(SampleParam, FirstReplicateDrawsStayWhileEveryReplicateDrawsChange) {
  G8 g({{100, Loci(20, 5)}});
  SChrom<unsigned char>& c = g.sim->Chrom[0];
  std::strcpy(c.MPosMode, "rnd1");
  std::strcpy(c.QPosMode, "rnd");
  c.MPosStart = 10;
  c.MPosEnd = 20;
  MyRnd.init_genrand(5);
  g.sim->SampleParam(1);
  ExpectOrderedInside(c, 1e-5, 100);
  for (int k = 0; k < 25; ++k) {
    const SLocus<unsigned char>* l = c.Loci[k];
    if (l->Type != 0) continue;
    EXPECT_GE(l->Pos, 10.0);
    EXPECT_LE(l->Pos, 20.0);
    EXPECT_TRUE(OnGrid(l->Pos, 10.0)) << l->Pos;
  }
  const auto first = Positions(*g.sim);
  g.sim->SampleParam(2);
  ExpectOrderedInside(c, 1e-5, 100);
  const auto second = Positions(*g.sim);
  int qtlMoved = 0;
  for (const auto& [locus, pos] : first) {
    if (static_cast<const SLocus<unsigned char>*>(locus)->Type == 0) {
      EXPECT_EQ(second.at(locus), pos);
    } else {
      qtlMoved += second.at(locus) != pos;
    }
  }
  EXPECT_EQ(qtlMoved, 5);
}

TEST(SampleParam, AlleleNumbersFromTheListAndTheirFrequencies) {
  const int n = 4000;
  G8 g({{100, Loci(n, 0)}});
  SChrom<unsigned char>& c = g.sim->Chrom[0];
  std::strcpy(c.NmaMode, "rnd");
  c.NmaList[0] = 2;
  c.NmaList[1] = 4;
  c.NmaCount = 2;
  std::strcpy(c.MafMode, "eql");
  MyRnd.init_genrand(8);
  g.sim->SampleParam(1);
  int twos = 0;
  for (int k = 0; k < n; ++k) {
    const SLocus<unsigned char>* l = c.Loci[k];
    ASSERT_TRUE(l->NoAlleleInput == 2 || l->NoAlleleInput == 4);
    twos += l->NoAlleleInput == 2;
    for (int a = 0; a < l->NoAlleleInput; ++a) EXPECT_EQ(l->Freq[a], 1.0 / l->NoAlleleInput);
  }
  EXPECT_NEAR(twos / double(n), 0.5, 5 * std::sqrt(0.25 / n));

  // Drawn frequencies: uniform draws over their sum.
  std::strcpy(c.NmaMode, "pd");
  std::strcpy(c.MafMode, "rnd");
  g.sim->SampleParam(2);
  for (int k = 0; k < n; ++k) {
    const SLocus<unsigned char>* l = c.Loci[k];
    double sum = 0;
    for (int a = 0; a < l->NoAlleleInput; ++a) {
      EXPECT_GT(l->Freq[a], 0.0);
      sum += l->Freq[a];
    }
    EXPECT_NEAR(sum, 1.0, 1e-12);
  }
}

// Lengths 100 and 50: a genome-wide scatter puts two thirds of the loci on chromosome 1.
TEST(GenomeWideScatter, SharesFollowChromosomeLengths) {
  G8 g({{100, Loci(3000, 300)}, {50, {}}});
  SimClass<unsigned char>& s = *g.sim;
  s.RMposG = s.RQposG = true;
  s.Chrom[1].MPosStart = s.Chrom[1].QPosStart = 7;
  MyRnd.init_genrand(13);
  s.SampleParam(1);
  const int on1 = s.Chrom[0].NoMrk + s.Chrom[0].NoQTL;
  const int n = 3300;
  EXPECT_EQ(on1 + s.Chrom[1].NoMrk + s.Chrom[1].NoQTL, n);
  EXPECT_EQ(s.Chrom[0].NoMrk + s.Chrom[1].NoMrk, 3000);
  EXPECT_NEAR(on1 / double(n), 2.0 / 3, 5 * std::sqrt(2.0 / 9 / n));
  EXPECT_EQ(s.Chrom[1].Loci, s.Chrom[0].Loci + on1);
  ExpectOrderedInside(s.Chrom[0], 1e-5, 100);
  ExpectOrderedInside(s.Chrom[1], 0, 50);
  for (int c = 0; c < 2; ++c) {
    EXPECT_EQ(s.Chrom[c].MPosStart, 1e-5);
    EXPECT_EQ(s.Chrom[c].QPosStart, 1e-5);
  }
  s.GetMrkQTLIdx();  // the slices add up
}

// Only markers scattered: every QTL stays on its chromosome at its position, also one sitting
// exactly at the end of chromosome 1, and the QTL's own range is kept.
TEST(GenomeWideScatter, TheKindNotScatteredKeepsItsPlaces) {
  std::vector<LocusSpec> chr1 = Loci(500, 0);
  chr1.push_back({'Q', 30});
  chr1.push_back({'Q', 100});
  G8 g({{100, chr1}, {50, {{'Q', 20}, {'Q', 0.3}}}});
  SimClass<unsigned char>& s = *g.sim;
  s.RMposG = true;
  for (int c = 0; c < 2; ++c) s.Chrom[c].QPosStart = 0.25;
  MyRnd.init_genrand(17);
  s.SampleParam(1);
  const std::vector<double> want[2] = {{30, 100}, {0.3, 20}};
  for (int c = 0; c < 2; ++c) {
    SCOPED_TRACE(c);
    std::vector<double> qtl;
    for (int k = 0; k < s.Chrom[c].NoMrk + s.Chrom[c].NoQTL; ++k)
      if (s.Chrom[c].Loci[k]->Type == 1) qtl.push_back(s.Chrom[c].Loci[k]->Pos);
    EXPECT_EQ(qtl, want[c]);
    EXPECT_EQ(s.Chrom[c].QPosStart, 0.25);
    EXPECT_EQ(s.Chrom[c].MPosStart, 1e-5);
    ExpectOrderedInside(s.Chrom[c], 1e-5, c == 0 ? 100 : 50);
  }
  EXPECT_EQ(s.Chrom[0].NoMrk + s.Chrom[1].NoMrk, 500);
  EXPECT_GT(s.Chrom[1].NoMrk, 100);
}

// Chromosome 1 draws 5 or 6 marker alleles with drawn frequencies and 3 or 4 QTL alleles at
// equal frequencies; chromosome 2 lists 2 alleles at fixed frequencies for every locus. Loci
// scattered over the genome keep the rules of the chromosome that declared them in every
// replicate, wherever the previous replicate put them.
TEST(GenomeWideScatter, EveryLocusKeepsTheAlleleRulesOfItsChromosome) {
  std::vector<LocusSpec> two = Loci(30, 3);
  for (LocusSpec& l : two) l.Alleles = 2;
  G8 g({{100, Loci(30, 3)}, {100, two}});
  SimClass<unsigned char>& s = *g.sim;
  s.RMposG = s.RQposG = true;
  SChrom<unsigned char>& c1 = s.Chrom[0];
  std::strcpy(c1.NmaMode, "rnd");
  c1.NmaList[0] = 5;
  c1.NmaList[1] = 6;
  c1.NmaCount = 2;
  std::strcpy(c1.MafMode, "rnd");
  std::strcpy(c1.NqaMode, "rnd");
  c1.NqaList[0] = 3;
  c1.NqaList[1] = 4;
  c1.NqaCount = 2;
  std::strcpy(c1.QafMode, "eql");
  MyRnd.init_genrand(23);
  int movedAway = 0;
  for (int rep = 1; rep <= 6; ++rep) {
    SCOPED_TRACE(testing::Message() << "replicate " << rep);
    s.SampleParam(rep);
    for (int c = 0; c < 2; ++c) {
      const SChrom<unsigned char>& chr = s.Chrom[c];
      for (int k = 0; k < chr.NoMrkInput + chr.NoQTLInput; ++k) {
        const SLocus<unsigned char>& l = chr.LocusBlock[k];
        const int n = l.NoAlleleInput;
        double sum = 0;
        for (int a = 0; a < n; ++a) sum += l.Freq[a];
        EXPECT_NEAR(sum, 1.0, 1e-12);
        if (c == 1) {
          ASSERT_EQ(n, 2) << "locus " << k << " of chromosome 2";
          EXPECT_EQ(l.Freq[0], 0.5);
        } else if (l.Type == 0) {
          ASSERT_TRUE(n == 5 || n == 6) << n;
        } else {
          ASSERT_TRUE(n == 3 || n == 4) << n;
          EXPECT_EQ(l.Freq[0], 1.0 / n);
        }
      }
    }
    // Loci of chromosome 1 do sit on chromosome 2 when the next replicate draws.
    for (int k = 0; k < s.Chrom[1].NoMrk + s.Chrom[1].NoQTL; ++k)
      movedAway += s.Chrom[1].Loci[k] < s.Chrom[1].LocusBlock;
  }
  EXPECT_GT(movedAway, 0);
}

// In the first replicate every locus still sits on its own chromosome: the scatter comes after
// the allele draws, which are those of the same design without it.
TEST(GenomeWideScatter, FirstReplicateDrawsAllelesAsWithoutScatter) {
  std::vector<std::vector<std::pair<int, std::vector<double>>>> drawn(2);
  for (int scatter = 0; scatter < 2; ++scatter) {
    G8 g({{100, Loci(20, 2)}, {60, Loci(10, 2)}});
    SimClass<unsigned char>& s = *g.sim;
    s.RMposG = s.RQposG = scatter == 1;
    for (int c = 0; c < 2; ++c) {
      SChrom<unsigned char>& chr = s.Chrom[c];
      std::strcpy(chr.NmaMode, "rnd");
      chr.NmaList[0] = 2 + c;
      chr.NmaList[1] = 7;
      chr.NmaCount = 2;
      std::strcpy(chr.MafMode, "rnd");
      std::strcpy(chr.MPosMode, "rnd");
      std::strcpy(chr.QPosMode, "rnd");
    }
    MyRnd.init_genrand(29);
    s.SampleParam(1);
    for (int c = 0; c < 2; ++c) {
      const SChrom<unsigned char>& chr = s.Chrom[c];
      for (int k = 0; k < chr.NoMrkInput + chr.NoQTLInput; ++k) {
        const SLocus<unsigned char>& l = chr.LocusBlock[k];
        drawn[scatter].push_back({l.NoAlleleInput, {l.Freq, l.Freq + l.NoAlleleInput}});
      }
    }
  }
  EXPECT_EQ(drawn[0], drawn[1]);
}

}  // namespace
