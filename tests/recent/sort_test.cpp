// Orderings of parent and candidate lists for culling, selection and founder choice.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <vector>

#include "foundation/my_rnd.h"
#include "recent_harness.h"

using namespace recent_test;

namespace {

using KeyOf = std::function<double(const Rec*)>;
using ListSort = void (CSort<unsigned char>::*)(Rec**, int, int, bool);

// Records with keys drawn from a small range, so that ties are frequent.
std::vector<Rec> Records(int n, unsigned seed) {
  std::vector<Rec> v(n);
  CMyRnd rnd;
  rnd.init_genrand(seed);
  for (Rec& r : v) {
    r.Phen = static_cast<int>(rnd.genrand_real2() * 7);
    r.QTL = static_cast<int>(rnd.genrand_real2() * 5);
    r.Polygene = 0.5 * static_cast<int>(rnd.genrand_real2() * 4);
    r.EBV = static_cast<int>(rnd.genrand_real2() * 6) - 3;
    r.Gen = static_cast<int>(rnd.genrand_real2() * 4);
  }
  return v;
}

std::vector<double> Keys(const std::vector<Rec*>& list, int a, int b, const KeyOf& key) {
  std::vector<double> k;
  for (int i = a; i <= b; ++i) k.push_back(key(list[i]));
  return k;
}

bool Ordered(const std::vector<double>& k, bool high) {
  return high ? std::is_sorted(k.rbegin(), k.rend()) : std::is_sorted(k.begin(), k.end());
}

const KeyOf kPhen = [](const Rec* r) { return r->Phen; };
const KeyOf kTBV = [](const Rec* r) { return r->QTL + r->Polygene; };
const KeyOf kEBV = [](const Rec* r) { return r->EBV; };
const KeyOf kGen = [](const Rec* r) { return static_cast<double>(r->Gen); };

}  // namespace

TEST(Orderings, KeySortsOrderAnyRangeAndKeepEveryRecord) {
  struct SCase {
    const char* What;
    ListSort Sort;
    KeyOf Key;
  };
  const SCase cases[] = {{"phenotype", &CSort<unsigned char>::ParentsPhenQSort, kPhen},
                         {"TBV", &CSort<unsigned char>::ParentsTBVQSort, kTBV},
                         {"EBV", &CSort<unsigned char>::ParentsEBVQSort, kEBV}};
  CSort<unsigned char> sort{};
  for (const SCase& c : cases)
    for (bool high : {true, false})
      for (int n : {1, 2, 3, 10, 97, 500}) {
        SCOPED_TRACE(testing::Message() << c.What << (high ? " high " : " low ") << n);
        std::vector<Rec> recs = Records(n, 100 + n);
        std::vector<Rec*> list;
        for (Rec& r : recs) list.push_back(&r);
        // Sort an inner range; the records outside it stay where they are.
        const int a = n > 4 ? 2 : 0, b = n > 4 ? n - 3 : n - 1;
        std::vector<Rec*> before = list;
        (sort.*c.Sort)(list.data(), a, b, high);
        EXPECT_TRUE(Ordered(Keys(list, a, b, c.Key), high));
        std::vector<Rec*> x = list, y = before;
        std::sort(x.begin(), x.end());
        std::sort(y.begin(), y.end());
        EXPECT_EQ(x, y);
        for (int i = 0; i < n; ++i)
          if (i < a || i > b) {
            EXPECT_EQ(list[i], before[i]);
          }
      }
}

TEST(Orderings, ShuffleDrawsOncePerPlaceFromTheEnd) {
  for (int n : {0, 1, 2, 10}) {
    SCOPED_TRACE(n);
    std::vector<Rec> recs(n);
    std::vector<Rec*> list;
    for (Rec& r : recs) list.push_back(&r);
    MyRnd.init_genrand(42);
    CSort<unsigned char> sort{};
    sort.ShufflePar(n, list.data());
    CMyRnd twin;
    twin.init_genrand(42);
    for (int k = 1; k < n; ++k) twin.genrand_real2();
    EXPECT_EQ(MyRnd.genrand_real2(), twin.genrand_real2());
  }
}

namespace {

// A population whose generation g has the given parents as its sire and dam lists.
struct SParents {
  SReplicate Rep;
  std::vector<Rec> Sires, Dams;
  SParents(int n, bool maleRec) : Rep(0, 0, {0}, 2) {
    Sires = Records(n, 1);
    Dams = Records(n, 2);
    Rep.Sires[0].resize(n);
    Rep.Dams[0].resize(n);
    Pop& p = Rep.P(0);
    p.Sires = Rep.Sires[0].data();
    p.Dams = Rep.Dams[0].data();
    for (int i = 0; i < n; ++i) {
      p.Sires[i] = &Sires[i];
      p.Dams[i] = &Dams[i];
    }
    p.Gen[1].NoSires = p.Gen[1].NoDams = n;
    Rep.S->MaleRec = maleRec;
  }
  std::vector<Rec*> SireList() const {
    return std::vector<Rec*>(Rep.P(0).Sires, Rep.P(0).Sires + Sires.size());
  }
  std::vector<Rec*> DamList() const {
    return std::vector<Rec*>(Rep.P(0).Dams, Rep.P(0).Dams + Dams.size());
  }
};

// Within every run of one generation the key is ordered; generations go youngest first.
bool AgeThenKey(const std::vector<Rec*>& list, const KeyOf& key, bool high) {
  if (!Ordered(Keys(list, 0, static_cast<int>(list.size()) - 1, kGen), true)) return false;
  for (std::size_t a = 0; a < list.size();) {
    std::size_t b = a;
    while (b + 1 < list.size() && list[b + 1]->Gen == list[a]->Gen) ++b;
    if (!Ordered(Keys(list, static_cast<int>(a), static_cast<int>(b), key), high)) return false;
    a = b + 1;
  }
  return true;
}

}  // namespace

TEST(Orderings, CullingPutsTheParentsToDropLast) {
  MyRnd.init_genrand(6);
  {
    SCOPED_TRACE("tbv, default direction: the lowest are culled");
    SParents s(40, true);
    s.Rep.P(0).CullHigh = false;
    s.Rep.S->Sort.SortParents(&s.Rep.P(0), 1, true, DesignTBV, DesignRnd);
    EXPECT_TRUE(Ordered(Keys(s.SireList(), 0, 39, kTBV), true));
    EXPECT_TRUE(Ordered(Keys(s.DamList(), 0, 39, kTBV), true));
  }
  {
    SCOPED_TRACE("ebv /h: the highest are culled");
    SParents s(40, true);
    s.Rep.P(0).CullHigh = true;
    s.Rep.S->Sort.SortParents(&s.Rep.P(0), 1, true, DesignEBV, DesignRnd);
    EXPECT_TRUE(Ordered(Keys(s.SireList(), 0, 39, kEBV), false));
    EXPECT_TRUE(Ordered(Keys(s.DamList(), 0, 39, kEBV), false));
  }
  {
    SCOPED_TRACE("phen without male records: sires shuffled, dams sorted");
    SParents s(200, false);
    s.Rep.S->Sort.SortParents(&s.Rep.P(0), 1, false, DesignPhen, DesignRnd);
    EXPECT_FALSE(Ordered(Keys(s.SireList(), 0, 199, kPhen), true));
    EXPECT_FALSE(Ordered(Keys(s.SireList(), 0, 199, kPhen), false));
    EXPECT_TRUE(Ordered(Keys(s.DamList(), 0, 199, kPhen), true));
  }
  {
    SCOPED_TRACE("age, then the selection design within a generation");
    SParents s(60, true);
    s.Rep.P(0).SelHigh = true;
    s.Rep.S->Sort.SortParents(&s.Rep.P(0), 1, true, DesignAge, DesignTBV);
    EXPECT_TRUE(AgeThenKey(s.SireList(), kTBV, true));
    EXPECT_TRUE(AgeThenKey(s.DamList(), kTBV, true));
  }
  {
    SCOPED_TRACE("age with selection on phenotype /l");
    SParents s(60, true);
    s.Rep.P(0).SelHigh = false;
    s.Rep.S->Sort.SortParents(&s.Rep.P(0), 1, true, DesignAge, DesignPhen);
    EXPECT_TRUE(AgeThenKey(s.SireList(), kPhen, false));
    EXPECT_TRUE(AgeThenKey(s.DamList(), kPhen, false));
  }
}

TEST(Orderings, CandidatesAreTheGenerationsRecordsInSelectionOrder) {
  MyRnd.init_genrand(13);
  SReplicate rep(0, 0, {50}, 1);
  Pop& p = rep.P(0);
  std::vector<Rec> keys = Records(50, 9);
  for (int i = 0; i < 50; ++i) p.Anim[i] = keys[i];
  struct SCase {
    ESCDesign Design;
    bool High;
    KeyOf Key;
  };
  for (const SCase& c : {SCase{DesignPhen, true, kPhen}, SCase{DesignTBV, false, kTBV},
                         SCase{DesignEBV, true, kEBV}, SCase{DesignRnd, true, nullptr}}) {
    SCOPED_TRACE(testing::Message() << "design " << c.Design);
    std::fill(p.Cand, p.Cand + 50, nullptr);
    p.SelHigh = c.High;
    rep.S->Sort.SortRP(&p, 10, 39, true, c.Design);
    EXPECT_EQ(rep.S->Sort.Pop, &p);
    std::vector<Rec*> cand(p.Cand, p.Cand + 50);
    if (c.Key) {
      EXPECT_TRUE(Ordered(Keys(cand, 10, 39, c.Key), c.High));
    }
    std::vector<Rec*> got(cand.begin() + 10, cand.begin() + 40), want;
    for (int i = 10; i < 40; ++i) want.push_back(&p.Anim[i]);
    std::sort(got.begin(), got.end());
    EXPECT_EQ(got, want);
    EXPECT_EQ(cand[9], nullptr);
    EXPECT_EQ(cand[40], nullptr);
  }
}

TEST(Orderings, HistoricalFoundersCannotBeChosenOnEbv) {
  const auto r = orvak_test::RunInChild([] {
    SReplicate rep(10, 5, {1});
    rep.S->Sort.SortLHG(&rep.S->HistPop, DesignEBV, true, true);
    return 0;
  });
  EXPECT_EQ(r.Status, 1);
  EXPECT_EQ(r.Err, AbortText("Breeding values cannot be estimated for historical generation. "
                             "Choose another selection method.\n"));
}
