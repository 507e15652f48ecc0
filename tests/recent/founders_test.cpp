// Founder choice from the last historical generation and from earlier recent populations.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <vector>

#include "foundation/my_rnd.h"
#include "historical/hp_buffers.h"
#include "recent_harness.h"

using namespace recent_test;

namespace {

constexpr unsigned short kFreed = kFreedGenome;

// Historical animals with distinct phenotypes and true breeding values: animal i has phenotype
// (i * 37) % n and TBV (i * 53) % n, so the orders by the two keys differ.
void SetKeys(SReplicate& rep) {
  const int n = static_cast<int>(rep.Hist.size());
  for (int i = 0; i < n; ++i) {
    rep.Hist[i].Phen = (i * 37) % n;
    rep.Hist[i].QTL = 0.5 * ((i * 53) % n);
    rep.Hist[i].Polygene = 0.5 * ((i * 53) % n);
  }
}

// The n largest (high) or smallest keys among the historical animals of one sex.
std::multiset<double> Extremes(const SReplicate& rep, bool male, int n, bool high,
                               double (*key)(const Rec&)) {
  std::vector<double> v;
  for (const Rec& r : rep.Hist)
    if ((r.Sex == 1) == male) v.push_back(key(r));
  std::sort(v.begin(), v.end());
  if (high) std::reverse(v.begin(), v.end());
  return std::multiset<double>(v.begin(), v.begin() + n);
}

double Phen(const Rec& r) { return r.Phen; }
double TBV(const Rec& r) { return r.QTL + r.Polygene; }

std::multiset<double> FounderKeys(const Pop& p, int first, int n, double (*key)(const Rec&)) {
  std::multiset<double> s;
  for (int i = first; i < first + n; ++i) s.insert(key(p.Anim[i]));
  return s;
}

}  // namespace

TEST(FoundersFromHistory, GroupsGetTheirNumbersSexesAndIdentifiers) {
  MyRnd.init_genrand(11);
  SReplicate rep(100, 40, {30});
  rep.AddGroup(0, true, 10);
  rep.AddGroup(0, false, 20);
  rep.CountFounderUse();
  rep.S->ChooseFromHistPop();

  const Pop& p = rep.P(0);
  ASSERT_EQ(p.NoFoundersChosen, 30);
  std::set<int> ids;
  for (int i = 0; i < 30; ++i) {
    const Rec& f = p.Anim[i];
    EXPECT_EQ(f.Sex, i < 10 ? 1 : 0) << "founder " << i;
    EXPECT_EQ(f.Gen, 0);
    ids.insert(f.ID);
    EXPECT_EQ(*f.ShareCount, 1);  // its place as a parent; nothing reserved generation 0
    EXPECT_EQ(rep.Flags[f.ID], 1) << "taken here, and no longer marked as being filled";
  }
  EXPECT_EQ(ids, (std::set<int>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15,
                                16, 17, 18, 19, 20, 21, 22, 23, 24, 25, 26, 27, 28, 29, 30}));
  EXPECT_EQ(rep.S->LastID, 30);
  // Animals nobody took lost their genomes and keep identifier 0.
  int freed = 0;
  for (const Rec& r : rep.Hist) {
    if (r.ID == 0) {
      EXPECT_EQ(*r.ShareCount, kFreed);
      ++freed;
    }
  }
  EXPECT_EQ(freed, 70);
}

// The historical population ends with two generations' genomes; once the founders are taken,
// only theirs are held. Storage the recent populations would not fill again goes back: the
// spare generation's slabs are freed, not kept for the rest of the replicate.
TEST(FoundersFromHistory, TheHistoricalPopulationsSpareStorageGoesBack) {
  MyRnd.init_genrand(5);
  const int n = 200;
  SReplicate rep(n, 40, {30});
  rep.AddGroup(0, true, 10);
  rep.AddGroup(0, false, 20);
  rep.CountFounderUse();
  Sim& s = *rep.S;
  s.NoLoci = 100000;  // about 200 KB a genome: 20 to a slab
  std::vector<Rec> spare(n);
  for (Rec& r : spare) s.AllocRecChr(&r);  // the generation before the last
  for (Rec& r : rep.Hist) s.AllocRecChr(&r);
  for (Rec& r : spare) FreeHaplotypes(&r);  // as the historical population's end does
  ASSERT_GE(s.Genomes.Capacity(), 2 * n);
  s.ChooseFromHistPop();
  EXPECT_EQ(s.Genomes.Outstanding(), 30);
  EXPECT_LE(s.Genomes.Capacity(), n) << "the spare generation's slabs went back";
  EXPECT_GE(s.Genomes.Capacity(), 30);
}

TEST(FoundersFromHistory, SelectDesignsTakeTheBestOfTheirSource) {
  struct SCase {
    const char* What;
    ESCDesign Design;
    bool High;
    double (*Key)(const Rec&);
  };
  const SCase cases[] = {
      {"phen /h", DesignPhen, true, Phen},
      {"phen /l", DesignPhen, false, Phen},
      {"tbv /h", DesignTBV, true, TBV},
      {"tbv /l", DesignTBV, false, TBV},
  };
  for (const SCase& c : cases) {
    SCOPED_TRACE(c.What);
    MyRnd.init_genrand(5);
    SReplicate rep(101, 50, {13});
    SetKeys(rep);
    rep.AddGroup(0, true, 5).Design = c.Design;
    rep.P(0).Founder[0].High = c.High;
    rep.AddGroup(0, false, 8).Design = c.Design;
    rep.P(0).Founder[1].High = c.High;
    rep.CountFounderUse();
    rep.S->ChooseFromHistPop();
    EXPECT_EQ(FounderKeys(rep.P(0), 0, 5, c.Key), Extremes(rep, true, 5, c.High, c.Key));
    EXPECT_EQ(FounderKeys(rep.P(0), 5, 8, c.Key), Extremes(rep, false, 8, c.High, c.Key));
  }
}

TEST(FoundersFromHistory, SharedAnimalsAndNotFounderYet) {
  // Both populations select the best males by phenotype: without not_founder_yet they share
  // the same animals (one identifier, one genome count); with it the second takes the next best.
  for (bool notYet : {false, true}) {
    SCOPED_TRACE(notYet ? "not_founder_yet" : "shared");
    MyRnd.init_genrand(3);
    SReplicate rep(60, 30, {4, 4});
    SetKeys(rep);
    for (int k = 0; k < 2; ++k) {
      rep.AddGroup(k, true, 2).Design = DesignPhen;
      rep.AddGroup(k, false, 2).Design = DesignPhen;
      rep.P(k).Founder[0].NotFounderYet = rep.P(k).Founder[1].NotFounderYet = notYet && k == 1;
    }
    rep.CountFounderUse();
    rep.S->ChooseFromHistPop();
    const Pop &a = rep.P(0), &b = rep.P(1);
    for (int i = 0; i < 4; ++i) {
      if (notYet) {
        for (int j = 0; j < 4; ++j) EXPECT_NE(a.Anim[i].ID, b.Anim[j].ID);
        EXPECT_EQ(*b.Anim[i].ShareCount, 1);
      } else {
        EXPECT_EQ(a.Anim[i].ID, b.Anim[i].ID);
        EXPECT_EQ(a.Anim[i].ShareCount, b.Anim[i].ShareCount);
        EXPECT_EQ(*a.Anim[i].ShareCount, 2);
      }
    }
    EXPECT_EQ(rep.S->LastID, notYet ? 8 : 4);
  }
}

TEST(FoundersFromHistory, TwoGroupsOfOnePopulationNeverTakeOneAnimal) {
  MyRnd.init_genrand(8);
  SReplicate rep(30, 15, {8});
  SetKeys(rep);
  for (int i = 0; i < 4; ++i) rep.AddGroup(0, true, 2).Design = DesignPhen;
  rep.CountFounderUse();
  rep.S->ChooseFromHistPop();
  std::set<int> ids;
  for (int i = 0; i < 8; ++i) ids.insert(rep.P(0).Anim[i].ID);
  EXPECT_EQ(ids.size(), 8u);
  EXPECT_EQ(FounderKeys(rep.P(0), 0, 8, Phen), Extremes(rep, true, 8, true, Phen));
}

TEST(FoundersFromHistory, TooFewAnimalsStopTheRun) {
  const auto r = orvak_test::RunInChild([] {
    SReplicate rep(3000, 1000, {2500});
    rep.AddGroup(0, true, 1500);
    rep.AddGroup(0, false, 1000);
    rep.CountFounderUse();
    rep.S->ChooseFromHistPop();
    return 0;
  });
  EXPECT_EQ(r.Status, 1);
  EXPECT_EQ(r.Err, AbortText("Pop \"p1\": 1,500 males requested but 1,000 males found in the "
                             "last historical generation.\n"));
}

namespace {

// Population 1 with founders (generation 0) and a generation 1 of `n` records, alternating
// sexes, TBV = record index; population 2 takes founders from population 1's generation 1.
struct SFromRecent {
  SReplicate Rep;
  explicit SFromRecent(int n) : Rep(0, 0, {4 + n, 6}, 1) {
    Pop& src = Rep.P(0);
    src.NoFounderMales = src.NoFounderFemales = 2;
    src.Gen[0] = {nullptr, 4, 0, 3, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    src.Gen[1].Size = n;
    src.Gen[1].First = 4;
    src.Gen[1].Last = 3 + n;
    for (int i = 0; i < 4 + n; ++i) {
      Rec& r = src.Anim[i];
      r.ID = i + 1;
      r.Gen = i < 4 ? 0 : 1;
      r.Sex = i % 2 == 0 ? 1 : 0;
      r.QTL = i;
      r.F = 0.125;
      r.NMPrg = 3;
      r.EBVSum = 2.5;
      if (i >= 4) {
        r.Sire = &src.Anim[0];
        r.Dam = &src.Anim[1];
      }
    }
    Rep.S->LastID = 4 + n;
  }
  // Reservations as the newborns would have received them.
  void Reserve() {
    Rep.CountFounderUse();
    for (int i = 4; i < Rep.P(0).NoAnim; ++i)
      *Rep.P(0).Anim[i].ShareCount = Rep.P(0).Gen[1].FounderUse;
  }
};

}  // namespace

TEST(FoundersFromRecent, BestByTbvWithFreshPedigreeAndReleasedGenomes) {
  MyRnd.init_genrand(2);
  SFromRecent f(10);
  Pop& dst = f.Rep.P(1);
  f.Rep.AddGroup(1, true, 2, &f.Rep.P(0), 1).Design = DesignTBV;
  f.Rep.AddGroup(1, false, 3, &f.Rep.P(0), 1).Design = DesignTBV;
  f.Reserve();
  f.Rep.S->CurPop = &dst;
  f.Rep.S->ChooseFromRecentPop();

  ASSERT_EQ(dst.NoFoundersChosen, 5);
  // Generation 1 holds records 4 .. 13; males are the even ones. The best by TBV (its index).
  std::vector<double> tbv;
  for (int i = 0; i < 5; ++i) tbv.push_back(dst.Anim[i].QTL);
  EXPECT_EQ(tbv, (std::vector<double>{12, 10, 13, 11, 9}));
  for (int i = 0; i < 5; ++i) {
    const Rec& r = dst.Anim[i];
    EXPECT_EQ(r.Gen, 0);
    EXPECT_EQ(r.Sire, &f.Rep.S->UnknownParent);
    EXPECT_EQ(r.Dam, &f.Rep.S->UnknownParent);
    EXPECT_EQ(r.F, 0.0);
    EXPECT_EQ(r.NMPrg, 0);
    EXPECT_EQ(r.EBVSum, 0.0);
    EXPECT_EQ(*r.ShareCount, 1);
  }
  // The source keeps its own state; every record not taken lost its genome.
  const Pop& src = f.Rep.P(0);
  EXPECT_EQ(src.Anim[12].Sire, &src.Anim[0]);
  for (int i = 4; i < 14; ++i) {
    const bool taken = src.Anim[i].QTL >= 9;
    EXPECT_EQ(*src.Anim[i].ShareCount, taken ? 1 : kFreed) << "record " << i;
  }
  // Generation-0 counts and the first parent lists, in record order.
  EXPECT_EQ(dst.Stat[0].NMale, 2);
  EXPECT_EQ(dst.Stat[0].NFemale, 3);
  EXPECT_EQ(dst.Sires[0], &dst.Anim[0]);
  EXPECT_EQ(dst.Sires[1], &dst.Anim[1]);
  EXPECT_EQ(dst.Dams[2], &dst.Anim[4]);
  for (int i = 0; i < 5; ++i) EXPECT_EQ(f.Rep.Flags[dst.Anim[i].ID], 1);
}

TEST(FoundersFromRecent, JointPopKeepsPedigreeState) {
  MyRnd.init_genrand(2);
  SFromRecent f(6);
  f.Rep.S->JointPop = true;
  f.Rep.AddGroup(1, true, 1, &f.Rep.P(0), 1).Design = DesignTBV;
  f.Reserve();
  f.Rep.S->CurPop = &f.Rep.P(1);
  f.Rep.S->ChooseFromRecentPop();
  const Rec& r = f.Rep.P(1).Anim[0];
  EXPECT_EQ(r.QTL, 8);
  EXPECT_EQ(r.Sire, &f.Rep.P(0).Anim[0]);
  EXPECT_EQ(r.F, 0.125);
  EXPECT_EQ(r.NMPrg, 3);
  EXPECT_EQ(r.EBVSum, 2.5);
}

TEST(FoundersFromRecent, SourceFailuresStopTheRun) {
  struct SCase {
    const char* What;
    int Gen;        // source generation of the group
    int N;          // males requested
    std::string Err;
  };
  const SCase cases[] = {
      {"too few males", 1, 4,
       "Pop \"p2\": 4 males requested but 3 males found in generation 1 of population "
       "\"p1\".\n"},
      {"generation beyond the source", 2, 1,
       "Pop \"p2\": Generation 2 could not be found in population \"p1\".\n"},
  };
  for (const SCase& c : cases) {
    SCOPED_TRACE(c.What);
    const auto r = orvak_test::RunInChild([&] {
      SFromRecent f(6);
      f.Rep.AddGroup(1, true, c.N, &f.Rep.P(0), c.Gen > 1 ? 1 : c.Gen);
      f.Reserve();
      f.Rep.P(1).Founder[0].Gen = c.Gen;
      f.Rep.S->CurPop = &f.Rep.P(1);
      f.Rep.S->ChooseFromRecentPop();
      return 0;
    });
    EXPECT_EQ(r.Status, 1);
    EXPECT_EQ(r.Err, AbortText(c.Err));
  }
}
