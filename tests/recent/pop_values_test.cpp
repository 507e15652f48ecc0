// Population statements: the values they store, the parent counts of end_pop, and the designs
// refused before a run because the run could not carry them.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "recent_harness.h"

using namespace recent_test;

namespace {

std::string WithFounders(const std::string& ng, const std::string& rest) {
  return "  begin_founder;\n    male [n = 10, pop = \"hp\"];\n    female [n = 20, pop = \"hp\"];\n"
         "  end_founder;\n" +
         rest + "  ng = " + ng + ";\n";
}

}  // namespace

TEST(PopValues, NamesAreNormalisedAndKeepTheirCase) {
  orvak_test::TempDir dir;
  auto sim = Translate(dir, ControlFile(PopBlock("a  b", DefaultBody()) +
                                        PopBlock("  x", DefaultBody()) +
                                        PopBlock("HP", DefaultBody())));
  ASSERT_EQ(sim->NoPop, 3);
  EXPECT_STREQ(sim->Pop[0].Name, "a b");
  EXPECT_STREQ(sim->Pop[1].Name, "x");
  EXPECT_STREQ(sim->Pop[2].Name, "HP");
  EXPECT_EQ(sim->CurPop, &sim->Pop[2]);
}

TEST(PopValues, DefaultsOfABlock) {
  orvak_test::TempDir dir;
  auto sim = Translate(dir, ControlFile(PopBlock("p1", DefaultBody())));
  const Pop& p = sim->Pop[0];
  EXPECT_EQ(p.NoGen, 2);
  EXPECT_EQ(p.NoFounderMales, 10);
  EXPECT_EQ(p.NoFounderFemales, 20);
  EXPECT_EQ(p.NoFounderGroups, 2);
  EXPECT_EQ(p.SelDesign, DesignRnd);
  EXPECT_TRUE(p.SelHigh);
  EXPECT_EQ(p.CullDesign, DesignAge);
  EXPECT_FALSE(p.CullHigh);
  EXPECT_EQ(p.MatingDesign, MatingRnd);
  EXPECT_EQ(p.EBVMethod, EBVNone);
  EXPECT_EQ(p.SexMode, SexRandom);
  EXPECT_DOUBLE_EQ(p.Pmp, 0.5);
  EXPECT_DOUBLE_EQ(p.Accur, -1);
  EXPECT_DOUBLE_EQ(p.LDMaft, 0.05);
  EXPECT_DOUBLE_EQ(p.LDMaxDist, 5.0);
  EXPECT_DOUBLE_EQ(p.Gen[0].SireRepl, 0.0);
  EXPECT_DOUBLE_EQ(p.Gen[1].SireRepl, 1.0);
  EXPECT_DOUBLE_EQ(p.Gen[2].DamRepl, 1.0);
  // Parents of every generation and the largest lists.
  EXPECT_EQ(p.Gen[1].NoSires, 10);
  EXPECT_EQ(p.Gen[2].NoDams, 20);
  EXPECT_EQ(p.MaxSires, 10);
  EXPECT_EQ(p.MaxDams, 20);
  EXPECT_NEAR(p.VarA, 0.3, 1e-12);  // polygenic plus QTL variance at begin_pop
}

TEST(PopValues, NgIsReadWhereverItStands) {
  // ng after the founders, ls and the output block still sizes every generation list.
  orvak_test::TempDir dir;
  auto sim = Translate(
      dir, ControlFile(PopBlock(
               "p1", WithFounders("3", "  ls = 2;\n  begin_popoutput;\n  data /gen 0 3;\n"
                                       "  genotype /male;\n  end_popoutput;\n"))));
  const Pop& p = sim->Pop[0];
  EXPECT_EQ(p.NoGen, 3);
  EXPECT_EQ(std::vector<int>(p.OutDataGen, p.OutDataGen + 4), (std::vector<int>{1, 0, 0, 1}));
  EXPECT_EQ(std::vector<int>(p.OutGenoGen, p.OutGenoGen + 4), (std::vector<int>{1, 1, 1, 1}));
}

TEST(PopValues, LitterClasses) {
  struct SCase {
    const char* Ls;
    std::vector<int> Sizes;
    std::vector<double> Probs;
  };
  const SCase cases[] = {
      {"  ls = 2 3 [0.3] 4 [0.2];\n", {2, 3, 4}, {0.5, 0.3, 0.2}},
      {"  ls = 3;\n", {3}, {1.0}},
  };
  for (const SCase& c : cases) {
    SCOPED_TRACE(c.Ls);
    orvak_test::TempDir dir;
    auto sim = Translate(dir, ControlFile(PopBlock("p1", WithFounders("2", c.Ls))));
    ASSERT_TRUE(sim);
    const Pop& p = sim->Pop[0];
    ASSERT_EQ(p.NoLitterClasses, static_cast<int>(c.Sizes.size()));
    for (int k = 0; k < p.NoLitterClasses; ++k) {
      EXPECT_EQ(p.LitterSize[k], c.Sizes[k]);
      EXPECT_NEAR(p.LitterProb[k], c.Probs[k], 1e-12);
    }
  }
}

TEST(PopValues, ALitterClassWithoutProbabilityWarns) {
  const auto r =
      TranslateInChild(ControlFile(PopBlock("p1", WithFounders("2", "  ls = 2 3 [1.0];\n"))));
  EXPECT_EQ(r.Status, 0);
  EXPECT_EQ(r.Err, "Warning - The probability of litter size 2 is too small or zero.\n");
}

TEST(PopValues, LDMarkerCountTakesTheWholeNumberWritten) {
  struct Case {
    const char* written;
    int want;
  };
  const Case cases[] = {{"1e3", 1000}, {"2500", 2500}, {"1.5e4", 15000}, {"750.9", 750}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.written);
    orvak_test::TempDir dir;
    auto sim = Translate(
        dir, ControlFile(PopBlock("p", DefaultBody(std::string("  begin_popoutput;\n  ld /nmrk ") +
                                                   c.written + ";\n  end_popoutput;\n"))));
    EXPECT_EQ(sim->Pop[0].LDNoMrk, c.want);
  }
}

TEST(PopValues, OutputStatements) {
  orvak_test::TempDir dir;
  auto sim = Translate(
      dir, ControlFile(
               PopBlock("m", DefaultBody("  begin_popoutput;\n  genotype /male;\n"
                                         "  ld /chr 2 /nmrk 1e6 /gen 1;\n  end_popoutput;\n")) +
               PopBlock("f", DefaultBody("  begin_popoutput;\n  genotype /female /seq;\n"
                                         "  data /sire_miss_rate_g 0.1 [2];\n"
                                         "  end_popoutput;\n")) +
               PopBlock("b", DefaultBody("  begin_popoutput;\n  genotype;\n"
                                         "  data /dam_miss_rate 0.2;\n  end_popoutput;\n"))));
  const Pop &m = sim->Pop[0], &f = sim->Pop[1], &b = sim->Pop[2];
  EXPECT_TRUE(m.OutGenoMale);
  EXPECT_FALSE(m.OutGenoFemale);
  EXPECT_FALSE(f.OutGenoMale);
  EXPECT_TRUE(f.OutGenoFemale);
  EXPECT_TRUE(b.OutGenoMale && b.OutGenoFemale);
  EXPECT_EQ(f.GenoFormat, GenoSeq);
  EXPECT_TRUE(sim->AnySeq);

  EXPECT_TRUE(m.OutLD);
  EXPECT_EQ(std::vector<int>(m.OutLDChr, m.OutLDChr + 2), (std::vector<int>{0, 1}));
  EXPECT_EQ(std::vector<int>(m.OutLDGen, m.OutLDGen + 3), (std::vector<int>{0, 1, 0}));
  EXPECT_EQ(m.LDNoMrk, 1000000);

  EXPECT_TRUE(f.MissingParents);
  EXPECT_EQ(std::vector<double>(f.SireMissRateGen, f.SireMissRateGen + 3),
            (std::vector<double>{0, 0, 0.1}));
  EXPECT_EQ(std::vector<double>(b.DamMissRateGen, b.DamMissRateGen + 3),
            (std::vector<double>{0.2, 0.2, 0.2}));
  EXPECT_FALSE(m.MissingParents);
}

TEST(PopValues, DesignsAndBreedingValues) {
  orvak_test::TempDir dir;
  auto sim = Translate(
      dir, ControlFile(PopBlock("p1", DefaultBody("  md = p_assort /tbv;\n  sd = ebv /l;\n"
                                                  "  cd = phen /h;\n  pmp = 0.3 /fix_litter;\n"
                                                  "  ebv_est = blup /true_av /pa;\n")) +
                       PopBlock("p2", DefaultBody("  md = maxf cped;\n  ebv_est = external_bv "
                                                  "\"  run\\bv.sh  \";\n"))));
  const Pop &p1 = sim->Pop[0], &p2 = sim->Pop[1];
  EXPECT_EQ(p1.MatingDesign, MatingPAssort);
  EXPECT_EQ(p1.AssortBasis, DesignTBV);
  EXPECT_EQ(p1.SelDesign, DesignEBV);
  EXPECT_FALSE(p1.SelHigh);
  EXPECT_EQ(p1.CullDesign, DesignPhen);
  EXPECT_TRUE(p1.CullHigh);
  EXPECT_EQ(p1.SexMode, SexFixLitter);
  EXPECT_DOUBLE_EQ(p1.Pmp, 0.3);
  EXPECT_EQ(p1.EBVMethod, EBVBlup);
  EXPECT_TRUE(p1.TrueAv);
  EXPECT_TRUE(p1.BlupPa);
  EXPECT_EQ(p2.MatingDesign, MatingMaxF);
  EXPECT_TRUE(p2.Cped);
  EXPECT_EQ(p2.EBVMethod, EBVExternal);
  EXPECT_STREQ(p2.ExternalBvCommand, "run/bv.sh");
}

TEST(PopValues, FounderGroupsRecordTheirSourcesAndDesigns) {
  orvak_test::TempDir dir;
  auto sim = Translate(
      dir, ControlFile(PopBlock("p1", DefaultBody("  ebv_est = accur 0.5;\n")) +
                       PopBlock("p2", "  ng = 1;\n  begin_founder;\n"
                                      "    male [n = 4, pop = \"p1\", gen = 2, select = ebv / l];\n"
                                      "    female [n = 6, pop = \"hp\", select = phen] / "
                                      "not_founder_yet;\n  end_founder;\n  ls = 2;\n")));
  const Pop& p2 = sim->Pop[1];
  ASSERT_EQ(p2.NoFounderGroups, 2);
  const auto &m = p2.Founder[0], &f = p2.Founder[1];
  EXPECT_EQ(m.Src, &sim->Pop[0]);
  EXPECT_EQ(m.Gen, 2);
  EXPECT_EQ(m.N, 4);
  EXPECT_TRUE(m.IsMale);
  EXPECT_EQ(m.Design, DesignEBV);
  EXPECT_FALSE(m.High);
  EXPECT_FALSE(m.NotFounderYet);
  EXPECT_EQ(f.Src, nullptr);
  EXPECT_FALSE(f.IsMale);
  EXPECT_EQ(f.Design, DesignPhen);
  EXPECT_TRUE(f.High);
  EXPECT_TRUE(f.NotFounderYet);
}

// Parent counts of end_pop under growth settings, which the replacement statements write.
TEST(PopEnd, ParentCountsFollowTheGrowthRule) {
  struct SCase {
    const char* What;
    bool BaseEach;        // growth taken on each generation's own count
    std::vector<int> Want;  // sires of generations 1 .. 4
    int WantMax;
  };
  const SCase cases[] = {
      {"growth from generation 1", false, {10, 13, 16, 19}, 19},
      {"growth from each generation", true, {10, 13, 16, 20}, 20},
  };
  for (const SCase& c : cases) {
    SCOPED_TRACE(c.What);
    SReplicate rep(0, 0, {0}, 4);
    Pop& p = rep.P(0);
    rep.AddGroup(0, true, 10);
    rep.AddGroup(0, false, 10);
    p.NoLitterClasses = 1;
    p.LitterSize = new int[1]{2};
    p.LitterProb = new double[1]{1.0};
    for (int g = 1; g <= 4; ++g) {
      p.Gen[g].SireGrowth = 0.25;
      p.Gen[g].SireBase = c.BaseEach ? g : 1;
      p.Gen[g].DamBase = 1;
    }
    rep.S->PopEnd();
    for (int g = 1; g <= 4; ++g) EXPECT_EQ(p.Gen[g].NoSires, c.Want[g - 1]) << "generation " << g;
    EXPECT_EQ(p.MaxSires, c.WantMax);
    EXPECT_EQ(p.Gen[4].NoDams, 10);
  }
}

TEST(PopEnd, GenerationsWithoutParentsAreRefused) {
  // A shrinking design: 4 sires lose R(4 x -0.5) = -2 per generation, so generation 3 has none.
  const auto r = orvak_test::RunInChild([] {
    SReplicate rep(0, 0, {0}, 4);
    Pop& p = rep.P(0);
    rep.AddGroup(0, true, 4);
    rep.AddGroup(0, false, 10);
    for (int g = 1; g <= 4; ++g) {
      p.Gen[g].SireGrowth = -0.5;
      p.Gen[g].SireBase = 1;
    }
    rep.S->PopEnd();
    return 0;
  });
  EXPECT_EQ(r.Status, 1);
  EXPECT_EQ(r.Err, AbortText("Pop \"p1\": generation 3 would be born from 0 sires; every "
                             "generation needs at least one sire.\n"));
}

TEST(PopEnd, PopulationsWithoutDamsAreRefused) {
  const auto r = TranslateInChild(ControlFile(PopBlock(
      "only males", "  ng = 1;\n  begin_founder;\n    male [n = 10, pop = \"hp\"];\n"
                    "  end_founder;\n  ls = 2;\n")));
  EXPECT_EQ(r.Status, 1);
  EXPECT_EQ(r.Err, AbortText("Pop \"only males\": generation 1 would be born from 0 dams; every "
                             "generation needs at least one dam.\n"));
}

TEST(PopEnd, MoreAnimalsThanRecordIndexesHoldAreRefused) {
  // 99 groups of 50,000 dams with litters of 1000: about five billion animals in one generation.
  std::string lines = "    male [n = 1, pop = \"hp\"];\n";
  for (int k = 0; k < 99; ++k) lines += "    female [n = 50000, pop = \"hp\"];\n";
  const auto r = TranslateInChild(ControlFile(PopBlock(
      "big", "  ng = 1;\n  begin_founder;\n" + lines + "  end_founder;\n  ls = 1000;\n")));
  EXPECT_EQ(r.Status, 1);
  EXPECT_EQ(r.Err, AbortText("Pop \"big\": up to 4,954,950,001 animals could be born; a "
                             "population can hold at most 2,147,483,647.\n"));
}

// Sixfold growth per generation passes the range of an int: the true count is refused, not a
// wrapped one (such as "born from -1542821888 sires").
TEST(PopEnd, ParentCountsBeyondAnIntAreRefusedWithTheirTrueSize) {
  const struct {
    const char* Statement;
    const char* Ng;
    const char* Message;
  } cases[] = {
      {"  sr = 1 5 /e;\n", "14",
       "Pop \"p1\": generation 12 would be born from 3,627,970,560 sires; a population can hold "
       "at most 2,147,483,647 animals.\n"},
      {"  dr = 1 5 /e;\n", "20",
       "Pop \"p1\": generation 12 would be born from 7,255,941,120 dams; a population can hold "
       "at most 2,147,483,647 animals.\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Statement);
    const auto r = TranslateInChild(
        ControlFile(PopBlock("p1", WithFounders(c.Ng, "  ls = 2;\n" + std::string(c.Statement)))));
    EXPECT_EQ(r.Status, 1);
    EXPECT_EQ(r.Err, AbortText(c.Message));
  }
}

TEST(PopEnd, ShareCountsAreBoundedBeforeTheRun) {
  // Populations 2 .. n each take 100 founder groups from generation 1 of population 1: every
  // group reserves that generation's genomes once more.
  struct SCase {
    int Takers;
    bool Refused;
  };
  for (const SCase c : {SCase{200, false}, SCase{300, true}}) {
    SCOPED_TRACE(c.Takers);
    const auto r = orvak_test::RunInChild([&] {
      SReplicate rep(0, 0, std::vector<int>(c.Takers + 1, 0), 1);
      for (int k = 1; k <= c.Takers; ++k)
        for (int i = 0; i < 100; ++i) rep.AddGroup(k, i == 0, 1, &rep.P(0), 1);
      rep.S->CheckShareCounts();
      return 0;
    });
    if (!c.Refused) {
      EXPECT_EQ(r.Status, 0) << r.Err;
      continue;
    }
    EXPECT_EQ(r.Status, 1);
    EXPECT_EQ(r.Err, AbortText("Pop \"p1\": founder groups could share one genome of generation "
                               "1 30,301 times; a genome can be shared at most 29,999 times.\n"));
  }
}

TEST(PopEnd, ReservationsOnFoundersCountWhereTheGenomeWasBorn) {
  // Population 1 takes historical founders; 300 populations take 100 groups each from its
  // generation 0, so one historical genome could be held 1 + 30,000 + 300 times.
  const auto r = orvak_test::RunInChild([] {
    SReplicate rep(0, 0, std::vector<int>(301, 0), 1);
    rep.AddGroup(0, true, 1);
    for (int k = 1; k <= 300; ++k)
      for (int i = 0; i < 100; ++i) rep.AddGroup(k, i == 0, 1, &rep.P(0), 0);
    rep.S->CheckShareCounts();
    return 0;
  });
  EXPECT_EQ(r.Status, 1);
  EXPECT_EQ(r.Err, AbortText("Founder groups could share one genome of the last historical "
                             "generation 30,301 times; a genome can be shared at most 29,999 "
                             "times.\n"));
}
