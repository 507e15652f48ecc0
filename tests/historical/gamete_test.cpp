// Planning and streaming, or copying at once, one gamete in runs between crossovers, against the
// locus-by-locus reference.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <vector>

#include "historical/gamete_copy.h"
#include "reference/gamete_copy_ref.h"

namespace {

// Loci at the given positions; strands coded 1 (start) and 2 (other) so the source shows.
struct GameteCase {
  const char* name;
  std::vector<double> pos, xo;
  std::vector<unsigned short> want;  // 1 from the start strand, 2 from the other
};

const GameteCase kGameteCases[] = {
    {"no crossover", {1, 2, 3}, {}, {1, 1, 1}},
    {"only crossover before the first locus", {1, 2, 3}, {0.5}, {1, 1, 1}},
    {"two crossovers between the same loci cancel", {1, 2, 3}, {1.2, 1.7}, {1, 1, 1}},
    {"crossover exactly at a locus keeps that locus", {1, 2, 3}, {2.0}, {1, 1, 2}},
    {"crossover beyond the last locus changes nothing", {1, 2, 3}, {3.5}, {1, 1, 1}},
    {"one crossover in the middle", {1, 2, 3, 4}, {2.5}, {1, 1, 2, 2}},
    {"three crossovers", {1, 2, 3, 4, 5}, {0.2, 1.5, 3.1, 4.9}, {1, 2, 2, 1, 2}},
    {"single locus", {7}, {3, 8}, {1}},
};

// The gamete planned and streamed, or (stream false) copied at once.
template <class T>
std::vector<T> RunCopy(const std::vector<double>& pos, const std::vector<double>& xo,
                       const std::vector<T>& start, const std::vector<T>& other,
                       bool stream = true) {
  std::vector<T> out(pos.size(), 0);
  if (!stream) {
    CopyGamete(out.data(), start.data(), other.data(), pos.data(), (int)pos.size(), xo.data(),
               (int)xo.size());
    return out;
  }
  std::vector<SCopyRun> runs;
  PlanGamete(runs, out.data(), start.data(), other.data(), pos.data(), (int)pos.size(), xo.data(),
             (int)xo.size());
  StreamCopyRuns(runs.data(), runs.size());
  return out;
}

TEST(GameteCopy, SwitchesStrandAtCrossoversBetweenLoci) {
  for (const auto& c : kGameteCases) {
    SCOPED_TRACE(c.name);
    std::vector<unsigned short> start(c.pos.size(), 1), other(c.pos.size(), 2);
    EXPECT_EQ(RunCopy(c.pos, c.xo, start, other), c.want);
  }
}

template <class T>
void CompareWithReference(unsigned seed) {
  std::mt19937 gen(seed);
  std::uniform_real_distribution<double> u(0.0, 100.0);
  for (int trial = 0; trial < 2000; ++trial) {
    // Every tenth chromosome is long enough for runs that are streamed.
    int nLoci = 1 + gen() % (trial % 10 ? 60 : 3000);
    int nXo = gen() % 8;
    std::vector<double> pos(nLoci), xo(nXo);
    for (auto& p : pos) p = u(gen);
    // Coarse positions make ties between loci and crossovers common.
    if (trial % 2) {
      for (auto& p : pos) p = static_cast<int>(p / 10);
    }
    std::sort(pos.begin(), pos.end());
    for (auto& x : xo) x = trial % 2 ? static_cast<int>(u(gen) / 10) : u(gen);
    std::sort(xo.begin(), xo.end());
    std::vector<T> start(nLoci), other(nLoci);
    for (int i = 0; i < nLoci; ++i) {
      start[i] = static_cast<T>(1 + gen() % 200);
      other[i] = static_cast<T>(1 + gen() % 200);
    }
    const std::vector<T> want = ReferenceGamete(start, other, pos, xo);
    ASSERT_EQ(RunCopy(pos, xo, start, other, true), want) << "trial " << trial << ", streamed";
    ASSERT_EQ(RunCopy(pos, xo, start, other, false), want) << "trial " << trial << ", memcpy";
  }
}

TEST(GameteCopy, AgreesWithTheLocusByLocusReference) {
  CompareWithReference<unsigned char>(11);
  CompareWithReference<unsigned short>(12);
}

}  // namespace
