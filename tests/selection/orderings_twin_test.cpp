// The animal-list orderings against their slow twin: the same permutation, ties included, and
// the shuffles before a sort drawn in the documented order.
#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "foundation/my_rnd.h"
#include "reference/key_order_ref.h"
#include "sim/sim_class.h"

namespace {

template <class T>
struct SAnimals {
  std::vector<SRec<T>> Recs;
  // Keys from a small range, so that ties are frequent.
  SAnimals(int n, unsigned seed) : Recs(n) {
    CMyRnd rnd;
    rnd.init_genrand(seed);
    for (SRec<T>& r : Recs) {
      r.Sex = rnd.genrand_real2() < 0.5 ? 1 : 0;
      r.Phen = static_cast<int>(rnd.genrand_real2() * 5);
      r.QTL = static_cast<int>(rnd.genrand_real2() * 3);
      r.Polygene = 0.5 * static_cast<int>(rnd.genrand_real2() * 3);
      r.EBV = static_cast<int>(rnd.genrand_real2() * 4) - 2;
      r.Gen = static_cast<int>(rnd.genrand_real2() * 3);
    }
  }
  std::vector<double> Keys(const std::function<double(const SRec<T>&)>& key) const {
    std::vector<double> k;
    for (const SRec<T>& r : Recs) k.push_back(key(r));
    return k;
  }
  std::vector<int> Indexes(const std::vector<SRec<T>*>& list) const {
    std::vector<int> idx;
    for (SRec<T>* r : list) idx.push_back(static_cast<int>(r - Recs.data()));
    return idx;
  }
};

using KeyOf = std::function<double(const SRec<unsigned char>&)>;
const KeyOf kPhen = [](const SRec<unsigned char>& r) { return r.Phen; };
const KeyOf kTBV = [](const SRec<unsigned char>& r) { return r.QTL + r.Polygene; };
const KeyOf kEBV = [](const SRec<unsigned char>& r) { return r.EBV; };
const KeyOf kGen = [](const SRec<unsigned char>& r) { return static_cast<double>(r.Gen); };

// The twin of a shuffle of idx[first .. last], drawing from `rnd` from the end.
void RefShuffle(CMyRnd& rnd, std::vector<int>& idx, int first, int last) {
  for (int k = last; k > first; --k) {
    int j = first + static_cast<int>(rnd.genrand_real2() * (k - first + 1));
    if (j > k) j = k;
    std::swap(idx[k], idx[j]);
  }
}

}  // namespace

TEST(OrderingTwins, ParentAndCandidateSortsGiveTheTwinsPermutation) {
  using Sort = CSort<unsigned char>;
  using ListSort = void (Sort::*)(SRec<unsigned char>**, int, int, bool);
  using CandSort = void (Sort::*)(int, int, bool);
  struct SCase {
    const char* What;
    ListSort List;
    CandSort Cand;
    KeyOf Key;
  };
  const SCase cases[] = {{"phenotype", &Sort::ParentsPhenQSort, &Sort::PhenQSort, kPhen},
                         {"TBV", &Sort::ParentsTBVQSort, &Sort::TBVQSort, kTBV},
                         {"EBV", &Sort::ParentsEBVQSort, &Sort::EBVQSort, kEBV}};
  for (const SCase& c : cases)
    for (bool high : {true, false})
      for (int n : {2, 3, 7, 64, 301}) {
        SCOPED_TRACE(testing::Message() << c.What << (high ? " high " : " low ") << n);
        SAnimals<unsigned char> a(n, 7 * n + (high ? 1 : 0));
        std::vector<double> keys = a.Keys(c.Key);
        std::vector<SRec<unsigned char>*> list;
        for (auto& r : a.Recs) list.push_back(&r);
        std::vector<int> want = a.Indexes(list);
        const int first = n > 4 ? 1 : 0, last = n > 4 ? n - 2 : n - 1;
        RefKeyQSort(first, last, keys.data(), want.data(), high);

        Sort sort{};
        std::vector<SRec<unsigned char>*> byList = list;
        (sort.*c.List)(byList.data(), first, last, high);
        EXPECT_EQ(a.Indexes(byList), want);

        CPopulation<unsigned char> pop{};
        std::vector<SRec<unsigned char>*> cand = list;
        pop.Cand = cand.data();
        sort.Pop = &pop;
        (sort.*c.Cand)(first, last, high);
        EXPECT_EQ(a.Indexes(cand), want);
      }

  // By generation there is no direction: always the youngest first.
  SAnimals<unsigned char> a(120, 5);
  std::vector<double> keys = a.Keys(kGen);
  std::vector<SRec<unsigned char>*> list;
  for (auto& r : a.Recs) list.push_back(&r);
  std::vector<int> want = a.Indexes(list);
  RefKeyQSort(0, 119, keys.data(), want.data(), true);
  Sort{}.ParentsGenQSort(list.data(), 0, 119);
  EXPECT_EQ(a.Indexes(list), want);
}

// Candidates without male records are shuffled before a phenotype sort (and before an EBV sort
// of a range starting at record 0), so the males, all at phenotype 0, come in random order.
TEST(OrderingTwins, CandidateShufflesComeFirstAndDrawFromTheEnd) {
  struct SCase {
    const char* What;
    ESCDesign Design;
    bool MaleRec;
    int First, Last;
    bool Shuffled;
    KeyOf Key;
  };
  const SCase cases[] = {
      {"rnd", DesignRnd, true, 3, 40, true, nullptr},
      {"phen without male records", DesignPhen, false, 3, 40, true, kPhen},
      {"phen with male records", DesignPhen, true, 3, 40, false, kPhen},
      {"tbv", DesignTBV, false, 0, 40, false, kTBV},
      {"ebv without male records from record 0", DesignEBV, false, 0, 40, true, kEBV},
      {"ebv without male records later", DesignEBV, false, 3, 40, false, kEBV},
      {"age keeps record order", DesignAge, false, 3, 40, false, nullptr},
  };
  for (const SCase& c : cases)
    for (bool high : {true, false}) {
      SCOPED_TRACE(testing::Message() << c.What << (high ? " /h" : " /l"));
      SAnimals<unsigned char> a(45, 11);
      if (!c.MaleRec)
        for (auto& r : a.Recs)
          if (r.Sex == 1) r.Phen = 0;
      CPopulation<unsigned char> pop{};
      std::vector<SRec<unsigned char>*> cand(a.Recs.size(), nullptr);
      pop.Anim = a.Recs.data();
      pop.Cand = cand.data();
      pop.SelHigh = high;

      std::vector<int> want;
      for (int k = c.First; k <= c.Last; ++k) want.push_back(k);
      want.insert(want.begin(), c.First, 0);  // slots before first are not touched
      CMyRnd twin;
      twin.init_genrand(99);
      if (c.Shuffled) RefShuffle(twin, want, c.First, c.Last);
      if (c.Key) {
        std::vector<double> keys = a.Keys(c.Key);
        RefKeyQSort(c.First, c.Last, keys.data(), want.data(), high);
      }

      MyRnd.init_genrand(99);
      CSort<unsigned char> sort{};
      sort.SortRP(&pop, c.First, c.Last, c.MaleRec, c.Design);
      EXPECT_EQ(sort.Pop, &pop);
      std::vector<SRec<unsigned char>*> got(cand.begin() + c.First, cand.begin() + c.Last + 1);
      EXPECT_EQ(a.Indexes(got), std::vector<int>(want.begin() + c.First, want.end()));
      // The same number of draws was taken as the twin's.
      EXPECT_EQ(MyRnd.genrand_real2(), twin.genrand_real2());
    }
}

// The parents' shuffles are part of the random stream: how many numbers each culling design
// draws for 6 sires and 9 dams (sires of two generations, 3 each).
TEST(OrderingTwins, ParentOrderingsDrawTheDocumentedNumberOfValues) {
  struct SCase {
    const char* What;
    ESCDesign Cull, Sel;
    bool MaleRec;
    int G;
    int Draws;
  };
  const SCase cases[] = {
      {"rnd: both lists", DesignRnd, DesignTBV, true, 2, 5 + 8},
      {"phen without male records: sires only", DesignPhen, DesignTBV, false, 2, 5},
      {"phen with male records", DesignPhen, DesignTBV, true, 2, 0},
      {"tbv", DesignTBV, DesignRnd, false, 1, 0},
      {"ebv without male records, generation 1", DesignEBV, DesignTBV, false, 1, 5},
      {"ebv without male records, generation 2", DesignEBV, DesignTBV, false, 2, 0},
      {"age, selection rnd: both lists", DesignAge, DesignRnd, true, 2, 5 + 8},
      {"age, selection phen without male records: each sire generation", DesignAge, DesignPhen,
       false, 2, 2 + 2},
      {"age, selection ebv", DesignAge, DesignEBV, false, 2, 0},
  };
  for (const SCase& c : cases) {
    SCOPED_TRACE(c.What);
    SAnimals<unsigned char> a(15, 3);
    std::vector<SRec<unsigned char>*> sires, dams;
    for (int i = 0; i < 6; ++i) {
      a.Recs[i].Gen = i < 3 ? 0 : 1;
      sires.push_back(&a.Recs[i]);
    }
    for (int i = 6; i < 15; ++i) dams.push_back(&a.Recs[i]);
    std::vector<SGenRec> gen(3);
    gen[c.G].NoSires = 6;
    gen[c.G].NoDams = 9;
    CPopulation<unsigned char> pop{};
    pop.Gen = gen.data();
    pop.Sires = sires.data();
    pop.Dams = dams.data();
    MyRnd.init_genrand(5);
    CSort<unsigned char>{}.SortParents(&pop, c.G, c.MaleRec, c.Cull, c.Sel);
    CMyRnd twin;
    twin.init_genrand(5);
    for (int k = 0; k < c.Draws; ++k) twin.genrand_real2();
    EXPECT_EQ(MyRnd.genrand_real2(), twin.genrand_real2());
  }
}
