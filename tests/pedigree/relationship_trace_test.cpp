// The relationship trace against the walk over the whole reduced pedigree: the same values to
// the last bit, one sire at a time and several side by side, on pedigrees where the ancestors
// are few, where they fill the old generations, and with unknown parents; and nothing left
// behind that would spoil the next trace.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <random>
#include <type_traits>
#include <vector>

#include <sys/resource.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

#include "breeding/relationship_trace.h"
#include "reference/relationship_trace_ref.h"
#include "support/run_binary.h"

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
        ASSERT_EQ(trace.Value(j, t), want[t])
            << "lane " << j << ", sire " << ks[j] << ", target " << t;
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

// Workers take their scratch from what earlier pools gave back, so one scratch serves pedigree
// after pedigree, larger ones and smaller ones, with the rows of the others still in it.
TEST(RelationshipTrace, ScratchGivenBackServesTheNextPedigrees) {
  std::mt19937 rng(7);
  for (int pass = 0; pass < 2; ++pass)
    for (const SRedShape& shape : kShapes) {
      SCOPED_TRACE(testing::Message() << shape.What << ", pass " << pass);
      const SRedPed ped(shape, rng);
      WithRelationshipTrace(ped.Ped.get(), ped.D.data(), ped.N, [&](auto& trace) {
        constexpr int kLanes = std::remove_reference_t<decltype(trace)>::kLanes;
        ASSERT_EQ(kLanes, 8);
        std::uniform_int_distribution<int> any(1, ped.N - 1);
        for (int round = 0; round < 5; ++round) {
          int ks[kLanes];
          for (int& k : ks) k = any(rng);
          std::vector<int> targets(20);
          for (int& t : targets) t = any(rng);
          trace.Trace(ks, targets.data(), static_cast<int>(targets.size()));
          for (int j = 0; j < kLanes; ++j) {
            std::vector<double> want(ped.N, 0.0);
            RefTraceRelationships(want, ks[j], ped.Ped.get(), ped.D.data(), ped.N);
            for (int t : targets) ASSERT_EQ(trace.Value(j, t), want[t]) << "lane " << j;
          }
          trace.Clear();
        }
      });
    }
}

// Bytes of address space the process holds now.
long AddressSpaceBytes() {
  long pages = 0;
  FILE* f = std::fopen("/proc/self/statm", "r");
  if (f) {
    if (std::fscanf(f, "%ld", &pages) != 1) pages = 0;
    std::fclose(f);
  }
  return pages * sysconf(_SC_PAGESIZE);
}

// Run in a process of its own (the test starts itself again with ORVAK_TRACE_SHORT_OF_MEMORY
// set), so that no memory freed by earlier tests can serve the large scratch.
TEST(RelationshipTrace, ShortOfMemoryTracesOneFamilyAtATime) {
  // The sanitizers reserve far more address space than a limit can leave room for.
  if (orvak_test::Sanitized())
    GTEST_SKIP() << "address-space limits do not work under the sanitizers";
  if (!std::getenv("ORVAK_TRACE_SHORT_OF_MEMORY")) {
    char self[4096];
    const ssize_t len = readlink("/proc/self/exe", self, sizeof self - 1);
    ASSERT_GT(len, 0);
    self[len] = '\0';
    const orvak_test::RunResult r = orvak_test::RunProgram(
        "/usr/bin/env", {"ORVAK_TRACE_SHORT_OF_MEMORY=1", self,
                         "--gtest_filter=RelationshipTrace.ShortOfMemoryTracesOneFamilyAtATime"});
    EXPECT_EQ(r.Status, 0) << r.Out << r.Err;
    EXPECT_NE(r.Out.find("[  PASSED  ] 1 test"), std::string::npos) << r.Out;
    return;
  }
  // A line of a million positions, each the offspring of the one before and an unknown dam:
  // side by side it needs 64 MB of scratch, one at a time 8 MB.
  const int n = 1000000;
  std::unique_ptr<int[][3]> ped(new int[n][3]());
  std::vector<double> d(n, 0.75);
  for (int p = 2; p < n; ++p) ped[p][0] = p - 1;
  d[1] = 1.0;
  // Room for the small scratch and the test's own needs, not for the large one.
  const rlim_t limit = AddressSpaceBytes() + (32L << 20);
  const rlimit rl{limit, limit};
  ASSERT_EQ(setrlimit(RLIMIT_AS, &rl), 0);
  int lanes = 0;
  double value = -1.0;
  WithRelationshipTrace(ped.get(), d.data(), n, [&](auto& trace) {
    constexpr int kLanes = std::remove_reference_t<decltype(trace)>::kLanes;
    lanes = kLanes;
    int ks[kLanes] = {};
    ks[0] = 3;
    const int target = 1;
    trace.Trace(ks, &target, 1);
    value = trace.Value(0, 1);
  });
  EXPECT_EQ(lanes, 1);
  // Position 3 descends from position 1 through two sires: a relationship of 1/4.
  EXPECT_EQ(value, 0.25);
}

}  // namespace
}  // namespace pedigree_test
