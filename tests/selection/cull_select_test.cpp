// Culling and replacement after generation 2 of a hand-built population: how many parents are
// kept and taken, which ones, their genome shares, the counts in the statistics row, and the
// warnings and the stop when candidates run short.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "foundation/globals.h"
#include "foundation/print_warn.h"
#include "selection_harness.h"

using namespace selection_test;

namespace {

constexpr int kGen = 2;  // the generation just evaluated

struct SSexSetting {
  int Now, Next;  // parents of generation 2 and 3
  int Base;       // parents of generation 1 (the base of the growth)
  double Repl, Growth;
  int BaseGen;    // 1 or 2
};

// Population "p": parent records first (sires, then dams, share count 1 each), then the
// candidates of generation 2 with sexes from `sexes` ('M' or 'F', count 0 each). The candidate
// list holds them in reverse record order, so candidate order, not record order, must rule.
template <class T>
struct SCullFixture {
  std::unique_ptr<SimClass<T>> S = std::make_unique<SimClass<T>>();
  CPopulation<T> P{};
  char Name[2] = "p";
  std::vector<SGenRec> Gen = std::vector<SGenRec>(4);
  std::vector<SGenStat> Stat = std::vector<SGenStat>(5);
  std::vector<SRec<T>> Anim;
  std::vector<SRec<T>*> Cand, Sires, Dams;
  std::vector<unsigned short> Pool;
  int First = 0, Last = -1;

  SCullFixture(const SSexSetting& s, const SSexSetting& d, const std::string& sexes) {
    const int n = s.Now + d.Now + static_cast<int>(sexes.size());
    Anim.assign(n, SRec<T>());
    Pool.assign(n, 0);
    Cand.assign(n, nullptr);
    Sires.assign(std::max(s.Now, s.Next), nullptr);
    Dams.assign(std::max(d.Now, d.Next), nullptr);
    for (int i = 0; i < n; ++i) {
      Anim[i].ID = i + 1;
      Anim[i].ShareCount = &Pool[i];
    }
    for (int i = 0; i < s.Now; ++i) {
      Anim[i].Sex = 1;
      Pool[i] = 1;
      Sires[i] = &Anim[i];
    }
    for (int i = 0; i < d.Now; ++i) {
      Anim[s.Now + i].Sex = 0;
      Pool[s.Now + i] = 1;
      Dams[i] = &Anim[s.Now + i];
    }
    First = s.Now + d.Now;
    Last = n - 1;
    for (int i = First; i <= Last; ++i) {
      Anim[i].Sex = sexes[i - First] == 'M' ? 1 : 0;
      Anim[i].Gen = kGen;
      Cand[First + Last - i] = &Anim[i];
      ++(Anim[i].Sex ? Stat[kGen].NMale : Stat[kGen].NFemale);
    }
    Gen[1].NoSires = s.Base;
    Gen[1].NoDams = d.Base;
    Gen[kGen].NoSires = s.Now;
    Gen[kGen].NoDams = d.Now;
    Gen[kGen].SireRepl = s.Repl;
    Gen[kGen].SireGrowth = s.Growth;
    Gen[kGen].SireBase = s.BaseGen;
    Gen[kGen].DamRepl = d.Repl;
    Gen[kGen].DamGrowth = d.Growth;
    Gen[kGen].DamBase = d.BaseGen;
    Gen[kGen + 1].NoSires = s.Next;
    Gen[kGen + 1].NoDams = d.Next;
    P.Name = Name;
    P.NoGen = 3;
    P.Gen = Gen.data();
    P.Stat = Stat.data();
    P.Anim = Anim.data();
    P.NoAnim = n;
    P.Cand = Cand.data();
    P.Sires = Sires.data();
    P.Dams = Dams.data();
    S->CurPop = &P;
  }
  void Run() { S->CullAndSelect(kGen, First, Last); }
};

struct SCullCase {
  const char* What;
  SSexSetting Sires, Dams;
  const char* Sexes;
  int KeptSires, NewSires, KeptDams, NewDams;
  const char* Warnings;
};

const SCullCase kCullCases[] = {
    {"rate 1: every parent replaced", {4, 4, 4, 1, 0, 1}, {6, 6, 6, 1, 0, 1},
     "MFMFMFMFMFMFMF", 0, 4, 0, 6, ""},
    {"rate 0: the lists stay", {4, 4, 4, 0, 0, 1}, {6, 6, 6, 0, 0, 1}, "MFMFMF", 4, 0, 6, 0, ""},
    {"half rounds up, 2.4 down", {10, 10, 10, 0.25, 0, 1}, {10, 10, 10, 0.24, 0, 1},
     "MMMMMFFFFF", 7, 3, 8, 2, ""},
    {"too few males: fewer sires culled", {10, 10, 10, 0.5, 0, 1}, {4, 4, 4, 0.5, 0, 1},
     "MFFMFFMFFFF", 7, 3, 2, 2,
     "Warning - Sire replacement - Pop \"p\" G2: 2 more male progeny were needed.\n"
     "Sire culling rate is adjusted to 0.3.\n"},
    {"shrinking sires, too few females", {10, 5, 10, 0.2, -0.5, 1}, {8, 8, 8, 1, 0, 1},
     "FFMMFFFMM", 5, 0, 3, 5,
     "Warning - Sire replacement - Pop \"p\" G2: 3 more sires were culled.\n"
     "Warning - Dam replacement - Pop \"p\" G2: 3 more female progeny were needed.\n"
     "Dam culling rate is adjusted to 0.625.\n"},
    {"dams shrink by the base generation's count", {2, 2, 2, 0, 0, 1}, {10, 4, 6, 0.5, -1, 1},
     "FFFMM", 2, 0, 4, 0, "Warning - Dam replacement - Pop \"p\" G2: 1 more dams were culled.\n"},
    {"sires grow by the base generation's count", {10, 12, 4, 0.3, 0.5, 1}, {3, 3, 3, 0, 0, 2},
     "MMMMFMM", 7, 5, 3, 0, ""},
    {"growth based on the generation itself", {4, 6, 9, 0.5, 0.5, 2}, {3, 3, 3, 0, 0, 2},
     "MMMMMM", 2, 4, 3, 0, ""},
};

template <class T>
void CheckCullCase(const SCullCase& c) {
  SCullFixture<T> f(c.Sires, c.Dams, c.Sexes);
  const std::vector<SRec<T>*> sires0 = f.Sires, dams0 = f.Dams;
  PW.DumpWarn(nullptr);
  const int warns = NoWarn;
  f.Run();
  EXPECT_EQ(std::string(PW.Data, PW.Len), c.Warnings);
  // Every tagged warning counts once; the stop messages carry no tag.
  int nWarnings = 0;
  const std::string text = c.Warnings;
  for (std::size_t at = text.find("Warning - "); at != std::string::npos;
       at = text.find("Warning - ", at + 1))
    ++nWarnings;
  EXPECT_EQ(NoWarn - warns, nWarnings);
  PW.Len = 0;
  PW.Data[0] = '\0';

  // Expected lists: the kept head of the old list, then new parents in candidate order.
  auto expected = [&](const std::vector<SRec<T>*>& old, int kept, int taken, int sex) {
    std::vector<SRec<T>*> want(old.begin(), old.begin() + kept);
    for (int i = f.First; i <= f.Last && taken > 0; ++i)
      if (f.Cand[i]->Sex == sex) {
        want.push_back(f.Cand[i]);
        --taken;
      }
    return want;
  };
  const std::vector<SRec<T>*> wantSires = expected(sires0, c.KeptSires, c.NewSires, 1);
  const std::vector<SRec<T>*> wantDams = expected(dams0, c.KeptDams, c.NewDams, 0);
  ASSERT_EQ(static_cast<int>(wantSires.size()), c.Sires.Next);
  ASSERT_EQ(static_cast<int>(wantDams.size()), c.Dams.Next);
  EXPECT_EQ(std::vector<SRec<T>*>(f.Sires.begin(), f.Sires.begin() + c.Sires.Next), wantSires);
  EXPECT_EQ(std::vector<SRec<T>*>(f.Dams.begin(), f.Dams.begin() + c.Dams.Next), wantDams);

  const SGenStat& st = f.Stat[kGen];
  EXPECT_EQ(st.NSelectedMales, c.NewSires);
  EXPECT_EQ(st.NSelectedFemales, c.NewDams);
  EXPECT_EQ(st.NCulledSires, c.Sires.Now - c.KeptSires);
  EXPECT_EQ(st.NCulledDams, c.Dams.Now - c.KeptDams);

  // Culled parents gave up their only share, kept ones hold theirs, new parents took one.
  for (int i = 0; i < c.Sires.Now; ++i)
    EXPECT_EQ(*sires0[i]->ShareCount, i < c.KeptSires ? 1 : kFreedGenome) << "sire " << i;
  for (int i = 0; i < c.Dams.Now; ++i)
    EXPECT_EQ(*dams0[i]->ShareCount, i < c.KeptDams ? 1 : kFreedGenome) << "dam " << i;
  int held = 0;
  for (int i = f.First; i <= f.Last; ++i) held += *f.Anim[i].ShareCount;
  EXPECT_EQ(held, c.NewSires + c.NewDams);
  for (int i = c.KeptSires; i < c.Sires.Next; ++i) EXPECT_EQ(*f.Sires[i]->ShareCount, 1);
  for (int i = c.KeptDams; i < c.Dams.Next; ++i) EXPECT_EQ(*f.Dams[i]->ShareCount, 1);
}

}  // namespace

TEST(CullAndSelect, KeepsTheFirstPlacedParentsAndTakesTheFirstPlacedCandidates) {
  PlainTags();
  for (const SCullCase& c : kCullCases) {
    SCOPED_TRACE(c.What);
    CheckCullCase<unsigned char>(c);
    CheckCullCase<unsigned short>(c);
  }
}

// A sire that is still reserved by a later founder group keeps its genome when culled.
TEST(CullAndSelect, CulledParentWithAFounderReservationKeepsItsGenome) {
  PlainTags();
  SCullFixture<unsigned char> f({3, 3, 3, 1, 0, 1}, {2, 2, 2, 0, 0, 1}, "MMMFF");
  *f.Sires[1]->ShareCount = 2;
  SRec<unsigned char>* reserved = f.Sires[1];
  f.Run();
  EXPECT_EQ(*reserved->ShareCount, 1);
  EXPECT_EQ(*f.Anim[0].ShareCount, kFreedGenome);
}

// Neither sex can fill the next generation even with every parent kept: both messages are
// printed, then the run stops.
TEST(CullAndSelect, ShortageBeyondKeepingEveryParentStopsTheRun) {
  struct SCase {
    const char* What;
    SSexSetting Sires, Dams;
    const char* Sexes;
    std::string Err;
  };
  const SCase cases[] = {
      {"sires", {4, 10, 4, 1, 1.5, 1}, {2, 2, 2, 1, 0, 1}, "MMMFFF",
       "Sire replacement - Pop \"p\" G2: At least 3 more male progeny were needed.\n"},
      {"both", {4, 10, 4, 1, 1.5, 1}, {2, 6, 2, 1, 2, 1}, "MMMFF",
       "Sire replacement - Pop \"p\" G2: At least 3 more male progeny were needed.\n"
       "Dam replacement - Pop \"p\" G2: At least 2 more female progeny were needed.\n"},
      {"dams after an adjusted sire rate", {4, 4, 4, 1, 0, 1}, {2, 6, 2, 1, 2, 1}, "MMMFF",
       "Warning - Sire replacement - Pop \"p\" G2: 1 more male progeny were needed.\n"
       "Sire culling rate is adjusted to 0.75.\n"
       "Dam replacement - Pop \"p\" G2: At least 2 more female progeny were needed.\n"},
  };
  for (const SCase& c : cases) {
    SCOPED_TRACE(c.What);
    const auto r = orvak_test::RunInChild([&] {
      PlainTags();
      SCullFixture<unsigned char> f(c.Sires, c.Dams, c.Sexes);
      f.Run();
      return 0;
    });
    EXPECT_EQ(r.Status, 1);
    EXPECT_EQ(r.Err, c.Err + AbortText("Error(s) detected!\n"));
  }
}
