// The recent-population run at generation 0: progress line, founders into the pedigree and
// their by-identifier copies, and what joint_pop keeps.
#include <gtest/gtest.h>

#include <vector>

#include "foundation/my_rnd.h"
#include "recent_harness.h"

using namespace recent_test;

namespace {

using Ped = SPedRec<unsigned char>;

// p1 has run: founders 1-4 and generation 1 (identifiers 5-10, sire 1 and dam 2), each with its
// pedigree entry and by-identifier copy. p2 (ng 0) takes a male and a female from p1's
// generation 1 and a female from the historical population.
struct STwoPops {
  SReplicate Rep;
  std::vector<Ped*> Idx, Copies, Entries;

  explicit STwoPops(bool joint) : Rep(10, 5, {10, 3}, 1) {
    Sim& s = *Rep.S;
    s.JointPop = joint;
    Pop& p1 = Rep.P(0);
    p1.NoFounderMales = p1.NoFounderFemales = 2;
    p1.Gen[0].Size = 4;
    p1.Gen[0].Last = 3;
    p1.Gen[1].Size = 6;
    p1.Gen[1].First = 4;
    p1.Gen[1].Last = 9;
    for (int i = 0; i < 10; ++i) {
      Rec& r = p1.Anim[i];
      r.ID = i + 1;
      r.Gen = i < 4 ? 0 : 1;
      r.Sex = i % 2 == 0 ? 1 : 0;
      r.QTL = i;
      if (i >= 4) {
        r.Sire = &p1.Anim[0];
        r.Dam = &p1.Anim[1];
      }
    }
    s.LastID = 10;
    Pop& p2 = Rep.P(1);
    p2.NoGen = 0;
    Rep.AddGroup(1, true, 1, &p1, 1).Design = DesignTBV;
    Rep.AddGroup(1, false, 1, &p1, 1).Design = DesignTBV;
    Rep.AddGroup(1, false, 1);
    Rep.CountFounderUse();
    for (int i = 4; i < 10; ++i) *p1.Anim[i].ShareCount = p1.Gen[1].FounderUse;

    // The pedigree as p1's run left it.
    Idx.assign(20, nullptr);
    Copies.assign(20, nullptr);
    Entries.assign(20, nullptr);
    s.Inbred.PedIdx = Idx.data();
    s.Inbred.PedCopy = Copies.data();
    s.Inbred.Ped = new Ped*[20];
    s.Inbred.UnknownPed = Ped();
    for (int i = 0; i < 10; ++i) {
      Ped* e = new Ped();
      e->Seq = i + 1;
      e->Rec = &p1.Anim[i];
      e->Sire = i >= 4 ? s.Inbred.Ped[0] : &s.Inbred.UnknownPed;
      e->Dam = i >= 4 ? s.Inbred.Ped[1] : &s.Inbred.UnknownPed;
      e->RedIdx = -1;
      s.Inbred.Ped[i] = e;
      Ped* c = new Ped(*e);
      if (i >= 4) {
        c->Sire = Copies[0];
        c->Dam = Copies[1];
      }
      Copies[i] = c;
      if (joint) Idx[i + 1] = e;
    }
    s.Inbred.NoPed = joint ? 10 : 0;
    s.Inbred.NoRedPed = 1;
    // The replicate's identifier tables exist already (sized by p1's generation 0).
    s.Inbred.MaxNoPed = 19;
  }

  std::string Run() {
    Rep.S->ChooseFromHistPop();
    Rep.S->CurPop = &Rep.P(1);
    testing::internal::CaptureStdout();
    Rep.S->RunRep(1);
    return testing::internal::GetCapturedStdout();
  }
};

}  // namespace

TEST(PopulationRun, GenerationZeroOnlyWhenNgIsZero) {
  MyRnd.init_genrand(21);
  STwoPops t(false);
  EXPECT_EQ(t.Run(), "G0     Size=3      \n");
  const Pop& p2 = t.Rep.P(1);
  ASSERT_EQ(p2.NoFoundersChosen, 3);
  // Historical founders come first, then the recent groups in group order.
  EXPECT_EQ(p2.Anim[0].ID, 11);
  EXPECT_EQ(p2.Anim[1].QTL, 8);  // the best male of p1's generation 1 by TBV
  EXPECT_EQ(p2.Anim[2].QTL, 9);
  // Nothing is released at the end without generations: the founders keep their place.
  for (int i = 0; i < 3; ++i) EXPECT_EQ(*p2.Anim[i].ShareCount, 1);
}

TEST(PopulationRun, FoundersKeepTheCopyMadeWhenTheyWereBorn) {
  // Without joint_pop a founder from p1 starts p2 with unknown parents, but its by-identifier
  // copy stays the one made at its birth, so the pedigree file shows its real parents.
  MyRnd.init_genrand(21);
  STwoPops t(false);
  const std::vector<Ped*> before = t.Copies;
  t.Run();
  const Pop& p2 = t.Rep.P(1);
  for (int i = 1; i <= 2; ++i) {
    const int id = p2.Anim[i].ID;
    SCOPED_TRACE(id);
    EXPECT_EQ(p2.Anim[i].Sire, &t.Rep.S->UnknownParent);
    EXPECT_EQ(t.Copies[id - 1], before[id - 1]);
    EXPECT_EQ(t.Copies[id - 1]->Seq, id);
    EXPECT_EQ(t.Copies[id - 1]->Sire->Seq, 1);
    EXPECT_EQ(t.Copies[id - 1]->Dam->Seq, 2);
  }
  // The historical founder gets its first copy, numbered by its identifier.
  const Ped* hist = t.Copies[10];
  ASSERT_NE(hist, nullptr);
  EXPECT_EQ(hist->Seq, 11);
  EXPECT_EQ(hist->Sire, &t.Rep.S->Inbred.UnknownPed);
  EXPECT_EQ(hist->Rec, &p2.Anim[0]);
  // The population's own entries are released at its end.
  EXPECT_EQ(t.Rep.S->Inbred.NoPed, 0);
  EXPECT_EQ(t.Rep.S->Inbred.Ped, nullptr);
}

TEST(PopulationRun, JointPopFollowsFoundersIntoEarlierPopulations) {
  // With joint_pop the animal's entry moves to its founder record in p2, and at p2's end the
  // record in p1 takes the state the animal reached as a founder (generation 0 there).
  MyRnd.init_genrand(21);
  STwoPops t(true);
  t.Run();
  const Pop &p1 = t.Rep.P(0), &p2 = t.Rep.P(1);
  EXPECT_EQ(t.Rep.S->Inbred.NoPed, 11);  // one new entry: the historical founder
  for (int i = 1; i <= 2; ++i) {
    const int id = p2.Anim[i].ID;
    SCOPED_TRACE(id);
    EXPECT_EQ(t.Idx[id]->Rec, &p2.Anim[i]);
    EXPECT_EQ(p2.Anim[i].Sire, &p1.Anim[0]);  // joint_pop keeps the parents
    EXPECT_EQ(p1.Anim[id - 1].Gen, 0);
  }
  EXPECT_EQ(p1.Anim[4].Gen, 1);  // not a founder anywhere: untouched
}
