// The parents' reduced pedigree, Mendelian sampling of polygenic values, residuals and
// phenotypes, and the refusals of generations that cannot be bred.
#include <gtest/gtest.h>

#include <cmath>

#include "output/sim_fixture.h"

namespace orvak_test {
namespace {

const std::vector<std::vector<LocusSpec>> kGenome = {{{'M', 2}, {'Q', 2}, {'M', 2}}};

TEST(ReducedPedigree, ParentsEnterOnceSiresFirstWithTheirSamplingVariance) {
  SimFixture<unsigned char> f(kGenome);
  f.Populate(3, 4, {{1, 1, 1}, {1, 1}}, {2, 2});
  SimClass<unsigned char>& s = *f.sim;
  CInbred<unsigned char>& in = s.Inbred;
  // Founder 1 (a sire) and founder 5 (a dam) get known parents in the pedigree: founders 3 and
  // 7 are their parents, with F 0.2 and 0.6.
  f.anim[2].F = 0.2;
  f.anim[6].F = 0.6;
  for (int child : {0, 4}) {
    f.anim[child].Sire = &f.anim[2];
    f.anim[child].Dam = &f.anim[6];
    in.PedIdx[child + 1]->Sire = in.PedIdx[3];
    in.PedIdx[child + 1]->Dam = in.PedIdx[7];
  }
  in.PedIdx[3]->RedIdx = 1;  // already parents of an earlier generation
  in.PedIdx[7]->RedIdx = 2;
  in.NoRedPed = 3;
  f.pop->Dams[0] = &f.anim[6];  // dams: founder 7 (already in), then 5 and 6
  f.pop->Dams[1] = &f.anim[4];
  f.pop->Dams[2] = &f.anim[5];

  s.EnterParentsIntoRedPed(1);  // sires 1, 2; dams 7, 5, 6
  struct Want {
    int id, pos, sirePos, damPos;
    double var;
  };
  const Want want[] = {
      {1, 3, 1, 2, 0.5 - 0.25 * 0.8},  // known parents
      {2, 4, 0, 0, 1.0},               // unknown parents
      {7, 2, -9, -9, 0},               // kept as it was
      {5, 5, 1, 2, 0.3},
      {6, 6, 0, 0, 1.0},
  };
  for (const Want& w : want) {
    SCOPED_TRACE(testing::Message() << "animal " << w.id);
    EXPECT_EQ(in.PedIdx[w.id]->RedIdx, w.pos);
    if (w.sirePos == -9) continue;
    EXPECT_EQ(in.RedPed[w.pos][0], w.sirePos);
    EXPECT_EQ(in.RedPed[w.pos][1], w.damPos);
    EXPECT_EQ(in.RedPed[w.pos][2], w.id);  // Seq equals the identifier here
    EXPECT_DOUBLE_EQ(in.RedD[w.pos], w.var);
  }
  EXPECT_EQ(in.NoRedPed, 7);
  s.EnterParentsIntoRedPed(1);  // nobody enters twice
  EXPECT_EQ(in.NoRedPed, 7);
}

// Polygenic values around the parents' mean with variance VarPoly (0.5 - 0.25 (Fs + Fd)),
// residuals with variance VarRes, phenotype = residual + polygene + QTL.
TEST(PolygenePhenotype, MendelianSamplingAndResidualsFollowTheirVariances) {
  struct Case {
    double fs, fd, varPoly, varRes;
  };
  const Case cases[] = {{0.0, 0.0, 2.0, 1.0}, {0.5, 0.3, 2.0, 3.0}, {-1.0, -1.0, 0.5, 0.2}};
  const int n = 20000;
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "F " << c.fs << ", " << c.fd);
    SimFixture<unsigned char> f(kGenome);
    f.Populate(1, n + 1);
    SimClass<unsigned char>& s = *f.sim;
    s.VarPoly = c.varPoly;
    s.VarRes = c.varRes;
    SRec<unsigned char>& sire = f.anim[0];
    SRec<unsigned char>& dam = f.anim[1];
    sire.Polygene = 1.0, dam.Polygene = 3.0, sire.F = c.fs, dam.F = c.fd;
    for (int i = 2; i < n + 2; ++i) {
      f.anim[i].Sire = &sire;
      f.anim[i].Dam = &dam;
      f.anim[i].QTL = 0.01 * (i % 7);
    }
    MyRnd.init_genrand(12);
    s.SetPolygenePhenotype(2, n + 1);
    double sp = 0, ssp = 0, sr = 0, ssr = 0;
    for (int i = 2; i < n + 2; ++i) {
      const SRec<unsigned char>& a = f.anim[i];
      const double d = a.Polygene - 2.0;
      sp += d, ssp += d * d, sr += a.Res, ssr += a.Res * a.Res;
      ASSERT_DOUBLE_EQ(a.Phen, a.Res + a.Polygene + a.QTL);
    }
    const double wantPoly = c.varPoly * (0.5 - 0.25 * (c.fs + c.fd));
    EXPECT_NEAR(sp / n, 0.0, 4 * std::sqrt(wantPoly / n));
    EXPECT_NEAR(ssp / n, wantPoly, 0.05 * wantPoly);  // sd of the estimate is 1% of it
    EXPECT_NEAR(sr / n, 0.0, 4 * std::sqrt(c.varRes / n));
    EXPECT_NEAR(ssr / n, c.varRes, 0.05 * c.varRes);
  }
}

// Parents of a long closed line reach F = 1, and rounding can carry F just above: their
// offspring's Mendelian sampling variance is 0, never below, so a newborn's polygenic value is
// its parents' mean, and the parents enter the reduced pedigree with variance 0.
TEST(PolygenePhenotype, FullyInbredParentsPassOnTheirMean) {
  const double above = std::nextafter(1.0, 2.0);
  const double pairs[][2] = {{1.0, 1.0}, {above, above}, {1.0, above}};
  for (const auto& fp : pairs) {
    SCOPED_TRACE(testing::Message() << "F 1 + " << fp[0] - 1.0 << ", 1 + " << fp[1] - 1.0);
    SimFixture<unsigned char> f(kGenome);
    f.Populate(3, 4, {{1, 1, 1}, {1, 1}}, {2, 2});
    SimClass<unsigned char>& s = *f.sim;
    s.VarPoly = 2.0;
    s.VarRes = 1.0;
    SRec<unsigned char>& sire = f.anim[2];
    SRec<unsigned char>& dam = f.anim[6];
    sire.F = fp[0], dam.F = fp[1], sire.Polygene = 1.0, dam.Polygene = 3.0;
    // Founder 1, a sire of generation 1, descends from them.
    f.anim[0].Sire = &sire;
    f.anim[0].Dam = &dam;
    s.Inbred.PedIdx[1]->Sire = s.Inbred.PedIdx[3];
    s.Inbred.PedIdx[1]->Dam = s.Inbred.PedIdx[7];
    s.EnterParentsIntoRedPed(1);
    EXPECT_EQ(s.Inbred.RedD[s.Inbred.PedIdx[1]->RedIdx], 0.0);

    for (int i = 8; i < 11; ++i) {
      f.anim[i].Sire = &sire;
      f.anim[i].Dam = &dam;
      f.anim[i].HasRec = true;
    }
    MyRnd.init_genrand(5);
    s.SetPolygenePhenotype(8, 10);
    for (int i = 8; i < 11; ++i) {
      EXPECT_EQ(f.anim[i].Polygene, 2.0);
      EXPECT_TRUE(std::isfinite(f.anim[i].Phen));
    }
  }
}

// Draws per animal: two for the polygene when VarPoly > 0, two for the residual when the animal
// has a record; none otherwise, and then the values are 0.
TEST(PolygenePhenotype, DrawsOnlyWhatIsNeeded) {
  struct Case {
    double varPoly;
    bool hasRec;
    int drawsPerAnimal;
  };
  const Case cases[] = {{0.0, true, 2}, {0.0, false, 0}, {0.4, false, 2}, {0.4, true, 4}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "VarPoly " << c.varPoly << " record " << c.hasRec);
    SimFixture<unsigned char> f(kGenome);
    f.Populate(1, 6);
    SimClass<unsigned char>& s = *f.sim;
    s.VarPoly = c.varPoly;
    s.VarRes = 1.0;
    for (int i = 2; i < 7; ++i) {
      f.anim[i].Sire = &f.anim[0];
      f.anim[i].Dam = &f.anim[1];
      f.anim[i].HasRec = c.hasRec;
      f.anim[i].Polygene = f.anim[i].Res = f.anim[i].Phen = 9.0;
      f.anim[i].QTL = 0.5;
    }
    MyRnd.init_genrand(21);
    s.SetPolygenePhenotype(2, 6);
    CMyRnd twin;
    twin.init_genrand(21);
    for (int k = 0; k < 5 * c.drawsPerAnimal; ++k) twin.RandUInt32();
    EXPECT_EQ(MyRnd.RandUInt32(), twin.RandUInt32());
    for (int i = 2; i < 7; ++i) {
      if (c.varPoly == 0) {
        EXPECT_EQ(f.anim[i].Polygene, 0.0);
      }
      if (!c.hasRec) {
        EXPECT_EQ(f.anim[i].Res, 0.0);
        EXPECT_EQ(f.anim[i].Phen, 0.0);
      }
    }
  }
}

TEST(ProgenySimulatorDeathTest, GenerationsThatCannotBeBredStopTheRun) {
  testing::FLAGS_gtest_death_test_style = "threadsafe";
  {
    SimFixture<unsigned char> f(kGenome);
    f.Populate(2, 2, {{1, 1}}, {2});
    f.pop->MatingDesign = static_cast<EMatingDesign>(9);
    EXPECT_EXIT(f.sim->ProgenySimulator(1, 4, 5), testing::ExitedWithCode(1),
                "Unknown mating design!(.|\n)*Error\\(s\\) detected!");
  }
  {
    SimFixture<unsigned char> f(kGenome);
    f.Populate(2, 2, {{1, 1}}, {0});
    EXPECT_EXIT(f.sim->ProgenySimulator(1, 4, 5), testing::ExitedWithCode(1),
                "Pop \"p1\" G1: no progeny can be produced with 0 sire\\(s\\) and 2 dam\\(s\\)");
  }
}

}  // namespace
}  // namespace orvak_test
