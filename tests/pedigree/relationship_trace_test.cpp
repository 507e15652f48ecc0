// The relationship trace against the walk over the whole reduced pedigree: the same values to
// the last bit, one sire at a time and several side by side, on pedigrees where the ancestors
// are few, where they fill the old generations, and with unknown parents; and nothing left
// behind that would spoil the next trace.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <random>
#include <vector>

#include "breeding/relationship_trace.h"
#include "reference/relationship_trace_ref.h"

namespace pedigree_test {
namespace {

struct SRedShape {
  const char* What;
  int Gens, PerGen;      // positions per generation, males first
  int UnknownPercent;    // share of parents left unknown
  bool Overlapping;      // parents from any earlier generation, not only the last one
};

// A reduced pedigree drawn at random: generation 0 has unknown parents, later ones take a
// sire from the males and a dam from the females of earlier generations. The variances are
// arbitrary numbers in [0.3, 1), so any change in the order of the sums shows in the last bits.
struct SRedPed {
  std::unique_ptr<int[][3]> Ped;
  std::vector<double> D;
  int N = 0;

  SRedPed(const SRedShape& shape, std::mt19937& rng) {
    N = 1 + shape.Gens * shape.PerGen;
    Ped.reset(new int[N][3]());
    D.assign(N, 0.0);
    std::uniform_real_distribution<double> var(0.3, 1.0);
    std::uniform_int_distribution<int> percent(0, 99);
    const int half = shape.PerGen / 2;
    for (int g = 0; g < shape.Gens; ++g)
      for (int a = 0; a < shape.PerGen; ++a) {
        const int p = 1 + g * shape.PerGen + a;
        D[p] = var(rng);
        if (g == 0) continue;
        const int from = shape.Overlapping ? 0 : g - 1;
        auto pick = [&](int offset, int count) {
          const int gen = std::uniform_int_distribution<int>(from, g - 1)(rng);
          const int k = std::uniform_int_distribution<int>(0, count - 1)(rng);
          return percent(rng) < shape.UnknownPercent ? 0 : 1 + gen * shape.PerGen + offset + k;
        };
        Ped[p][0] = pick(0, half);
        Ped[p][1] = pick(half, shape.PerGen - half);
      }
  }
};

const SRedShape kShapes[] = {
    {"few generations of many animals", 3, 400, 0, false},
    {"deep line of one sire and one dam", 120, 2, 0, false},
    {"deep, ancestors fill the old generations", 40, 60, 0, false},
    {"deep and wide, long stretches of ancestors", 30, 400, 0, false},
    {"deep and wider, the walks go through stretches whole", 24, 1200, 0, false},
    {"deep with overlapping generations", 30, 50, 0, true},
    {"unknown parents", 25, 40, 15, true},
};

// Traces `rounds` batches of Lanes sires against the reference walk, with one scratch for all
// of them, so that anything a trace leaves behind spoils a later one.
template <int Lanes>
void CompareWithTheWholeWalk(const SRedShape& shape, const SRedPed& ped, std::mt19937& rng) {
  CRelationshipTraces<Lanes> trace(ped.Ped.get(), ped.D.data(), ped.N);
  std::uniform_int_distribution<int> any(1, ped.N - 1);
  for (int round = 0; round < 25; ++round) {
    // Sires of the last generations, one lane left empty now and then and a sire repeated; 1 to
    // 40 targets: anywhere, the unknown parent, a sire himself, and repeats.
    int ks[Lanes];
    for (int& k : ks)
      k = std::max(1, ped.N - 1 - std::uniform_int_distribution<int>(0, 3 * shape.PerGen)(rng));
    // Now and then sires of the first generations, with few ancestors, against targets anywhere.
    if (round % 5 == 3)
      for (int& k : ks) k = std::uniform_int_distribution<int>(1, 2 * shape.PerGen)(rng);
    if (Lanes > 1 && round % 4 == 1) ks[Lanes - 1] = 0;
    if (Lanes > 2 && round % 4 == 2) ks[1] = ks[0];
    std::vector<int> targets(std::uniform_int_distribution<int>(1, 40)(rng));
    for (int& t : targets) t = any(rng);
    targets.push_back(round % 3 == 0 ? 0 : ks[0]);
    targets.push_back(targets.front());

    trace.Trace(ks, targets.data(), static_cast<int>(targets.size()));
    for (int j = 0; j < Lanes; ++j) {
      std::vector<double> want(ped.N, 0.0);
      if (ks[j] > 0) RefTraceRelationships(want, ks[j], ped.Ped.get(), ped.D.data(), ped.N);
      for (int t : targets)
        ASSERT_EQ(trace.Value(j, t), want[t]) << "lane " << j << ", sire " << ks[j] << ", target " << t;
    }
    trace.Clear();
  }
}

TEST(RelationshipTrace, SameValuesAsTheWalkOverTheWholePedigree) {
  for (const SRedShape& shape : kShapes)
    for (unsigned seed = 1; seed <= 4; ++seed) {
      SCOPED_TRACE(testing::Message() << shape.What << ", seed " << seed);
      std::mt19937 rng(seed);
      const SRedPed ped(shape, rng);
      {
        SCOPED_TRACE("one lane");
        CompareWithTheWholeWalk<1>(shape, ped, rng);
      }
      {
        SCOPED_TRACE("families side by side");
        CompareWithTheWholeWalk<8>(shape, ped, rng);
      }
    }
}

}  // namespace
}  // namespace pedigree_test
