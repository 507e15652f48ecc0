// Pedigree inbreeding. Two measures:
//  1. Whole runs of the program, 5000 sires x 5000 dams, litters of 2, 20 generations (210,000
//     animals, all parents replaced every generation), on one thread and on the default thread
//     count: with inbreeding against the same run with skip_inbreeding.
//  2. The inbreeding routine alone on a synthetic pedigree of 500 sires x 25,000 dams, litters of
//     2, 20 generations (1,025,500 animals): microseconds per animal on one thread and on the
//     default thread count; and, on a smaller pedigree, against the walk over the whole reduced
//     pedigree that every sire family made before.
//  3. Ancestor visits per animal on both pedigrees, and the nanoseconds a visit takes against
//     what the goals above leave for one.
//   bench_inbreeding [orvak binary]   (default: the one built beside this benchmark)
#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "bench_clock.h"
#include "reference/relationship_trace_ref.h"
#include "sim/breeding_types.h"

namespace {

// ---- 1. Whole runs -------------------------------------------------------------------------

const char* const kControl = R"(nrep = 1;
nthread = %d;
h2 = 0.3;
qtlh2 = 0.1;
phvar = 1.0;
%s
begin_hp;
  hg_size = 10000 [0] 10000 [1];
  nmfhg = 5000;
  nmlhg = 5000;
end_hp;
begin_pop = "p";
  ng = 20;
  begin_founder;
    male [n = 5000, pop = "hp"];
    female [n = 5000, pop = "hp"];
  end_founder;
  ls = 2;
  pmp = 0.5 /fix;
  md = rnd;
end_pop;
begin_genome;
  begin_chr = 1;
    chrlen = 100;
    nmloci = 20;
    mpos = rnd;
    nma = all 2;
    maf = eql;
    nqloci = 2;
    qpos = rnd;
    nqa = all 2;
    qaf = eql;
    qae = rnd;
  end_chr;
end_genome;
)";

// Seconds of one run of the binary in a fresh folder, or a negative value when it failed.
double TimeRun(const std::string& binary, const std::string& dir, bool skip, int threads) {
  char control[4096];
  std::snprintf(control, sizeof control, kControl, threads, skip ? "skip_inbreeding;" : "");
  return TimeProgram(binary, dir, skip ? "skip.prm" : "inbred.prm", control);
}

// Both runs on `threads` threads and their ratio; returns the seconds of the skip_inbreeding run,
// or a negative value when a run failed.
double CompareRuns(const std::string& binary, const std::string& dir, int threads) {
  const double skip = TimeRun(binary, dir, true, threads);
  const double inbred = TimeRun(binary, dir, false, threads);
  printf(" Whole run, 5000 sires x 5000 dams, litters of 2, 20 generations, %d thread(s):\n",
         threads);
  if (skip > 0 && inbred > 0) {
    printf("  with skip_inbreeding               : %8.2f s\n", skip);
    printf("  with inbreeding                    : %8.2f s\n", inbred);
    printf("  ratio (goal <= 3)                  : %8.2f\n", inbred / skip);
    return skip;
  }
  printf("  the run of %s failed\n", binary.c_str());
  return -1.0;
}

// ---- 2. The routine alone ------------------------------------------------------------------

// A pedigree built the way a population run builds it: random founders, then per generation
// the parents enter the reduced pedigree, each sire takes an equal share of the dams in random
// order, every dam has a litter of one male and one female per pair, the offspring enter the
// pedigree, and their F is computed. The next parents are drawn at random from the offspring.
class CSyntheticPedigree {
 public:
  CSyntheticPedigree(int sires, int dams, int litter, int gens)
      : NoSires(sires), NoDams(dams), Litter(litter), NoGens(gens) {
    const int animals = sires + dams + gens * dams * litter;
    Anim.assign(animals, SRec<unsigned char>{});
    Unknown.F = -1.0;
    Ped.MaxNoPed = animals;
    Ped.PedIdx = new SPedRec<unsigned char>*[animals + 1]();
    Ped.Ped = new SPedRec<unsigned char>*[animals];
    Ped.RedPed = new int[gens * (sires + dams) + 1][3]();
    Ped.RedD = new double[gens * (sires + dams) + 1]();
    Ped.UnknownPed.Seq = Ped.UnknownPed.RedIdx = 0;
    Ped.NoPed = 0;
    Ped.NoRedPed = 1;
  }
  ~CSyntheticPedigree() {
    for (int k = 0; k < Ped.NoPed; ++k) delete Ped.Ped[k];
    delete[] Ped.Ped;
    delete[] Ped.PedIdx;
    delete[] Ped.RedPed;
    delete[] Ped.RedD;
  }
  CSyntheticPedigree(const CSyntheticPedigree&) = delete;
  CSyntheticPedigree& operator=(const CSyntheticPedigree&) = delete;

  // Builds the whole pedigree with `threads` workers; returns the seconds spent computing F.
  // With wholeWalk the sire families walk the whole reduced pedigree instead.
  double Build(int threads, bool wholeWalk = false) {
    Ped.NoThread = threads;
    std::mt19937 rng(12345);
    std::vector<SRec<unsigned char>*> sires, dams;
    for (int k = 0; k < NoSires + NoDams; ++k)
      (k < NoSires ? sires : dams).push_back(Enter(&Unknown, &Unknown, k < NoSires));
    double spent = 0.0;
    for (int g = 1; g <= NoGens; ++g) {
      for (auto* r : sires) EnterParent(r);
      for (auto* r : dams) EnterParent(r);
      std::shuffle(sires.begin(), sires.end(), rng);
      std::shuffle(dams.begin(), dams.end(), rng);
      const int first = Next;
      for (int m = 0; m < NoDams; ++m)
        for (int k = 0; k < Litter; ++k)
          Enter(sires[static_cast<long>(m) * NoSires / NoDams], dams[m], k % 2 == 0);
      const auto start = std::chrono::steady_clock::now();
      if (wholeWalk)
        WholeWalkF(first);
      else
        Ped.ComputeF(Anim[first].ID, false);
      spent += Seconds(start);
      CountVisits(first);
      std::vector<SRec<unsigned char>*> males, females;
      for (int a = first; a < Next; ++a) (Anim[a].Sex ? males : females).push_back(&Anim[a]);
      std::shuffle(males.begin(), males.end(), rng);
      std::shuffle(females.begin(), females.end(), rng);
      sires.assign(males.begin(), males.begin() + NoSires);
      dams.assign(females.begin(), females.begin() + NoDams);
    }
    return spent;
  }

  int Animals() const { return Next; }
  // Ancestor visits the routine cannot do without: per sire family, the sire and his ancestors
  // (walked on the way up) plus the dams and their ancestors (walked on the way down).
  long long Visits() const { return NoVisits; }
  double MeanF() const {
    double sum = 0.0;
    for (int a = 0; a < Next; ++a) sum += Anim[a].F;
    return sum / Next;
  }

 private:
  SRec<unsigned char>* Enter(SRec<unsigned char>* sire, SRec<unsigned char>* dam, bool male) {
    SRec<unsigned char>& r = Anim[Next++];
    r.ID = Next;
    r.Sex = male ? 1 : 0;
    r.Sire = sire;
    r.Dam = dam;
    r.F = sire == &Unknown ? 0.0 : -1.0;
    auto* e = new SPedRec<unsigned char>();
    e->Seq = ++Ped.NoPed;
    e->Sire = sire == &Unknown ? &Ped.UnknownPed : Ped.PedIdx[sire->ID];
    e->Dam = dam == &Unknown ? &Ped.UnknownPed : Ped.PedIdx[dam->ID];
    e->Rec = &r;
    e->RedIdx = -1;
    Ped.Ped[e->Seq - 1] = e;
    Ped.PedIdx[r.ID] = e;
    return &r;
  }
  void EnterParent(SRec<unsigned char>* r) {
    SPedRec<unsigned char>* e = Ped.PedIdx[r->ID];
    if (e->RedIdx != -1) return;
    const int k = Ped.NoRedPed++;
    e->RedIdx = k;
    Ped.RedPed[k][0] = e->Sire->RedIdx;
    Ped.RedPed[k][1] = e->Dam->RedIdx;
    Ped.RedPed[k][2] = e->Seq;
    Ped.RedD[k] = 0.5 - 0.25 * (r->Sire->F + r->Dam->F);
  }
  // Adds the ancestor visits of the sire families of the entries from `first` on.
  void CountVisits(int first) {
    std::vector<std::uint64_t> bits((Ped.NoRedPed + 63) / 64);
    // The positions given and their ancestors, counted: marks, then a walk down the words.
    auto count = [&](const std::vector<int>& from) {
      std::fill(bits.begin(), bits.end(), 0);
      auto mark = [&](int p) {
        if (p > 0) bits[p >> 6] |= std::uint64_t{1} << (p & 63);
      };
      for (int p : from) mark(p);
      long long n = 0;
      for (int w = static_cast<int>(bits.size()) - 1; w >= 0; --w) {
        for (int b = 63; b >= 0; --b)
          if (bits[w] >> b & 1) {
            mark(Ped.RedPed[w * 64 + b][0]);
            mark(Ped.RedPed[w * 64 + b][1]);
          }
        n += __builtin_popcountll(bits[w]);
      }
      return n;
    };
    std::vector<const SPedRec<unsigned char>*> entries;
    for (int a = first; a < Next; ++a) entries.push_back(Ped.PedIdx[Anim[a].ID]);
    std::sort(entries.begin(), entries.end(),
              [](auto* x, auto* y) { return x->Sire->Seq < y->Sire->Seq; });
    for (std::size_t b = 0; b < entries.size();) {
      std::size_t e = b;
      std::vector<int> dams;
      for (; e < entries.size() && entries[e]->Sire == entries[b]->Sire; ++e)
        dams.push_back(entries[e]->Dam->RedIdx);
      NoVisits += count({entries[b]->Sire->RedIdx}) + count(dams);
      b = e;
    }
  }

  // One walk over the whole reduced pedigree per sire family, on one thread.
  void WholeWalkF(int first) {
    std::vector<double> x(Ped.NoRedPed, 0.0);
    const SPedRec<unsigned char>* traced = nullptr;
    for (int a = first; a < Next; ++a) {
      const SPedRec<unsigned char>* e = Ped.PedIdx[Anim[a].ID];
      if (e->Sire != traced) {
        std::fill(x.begin(), x.end(), 0.0);
        RefTraceRelationships(x, e->Sire->RedIdx, Ped.RedPed, Ped.RedD, Ped.NoRedPed);
        traced = e->Sire;
      }
      Anim[a].F = 0.5 * x[e->Dam->RedIdx];
    }
  }

  int NoSires, NoDams, Litter, NoGens;
  int Next = 0;
  long long NoVisits = 0;
  std::vector<SRec<unsigned char>> Anim;
  SRec<unsigned char> Unknown{};
  CInbred<unsigned char> Ped{};
};

int DefaultThreads() {
  const int h = static_cast<int>(std::thread::hardware_concurrency());
  const int cut = static_cast<int>(0.2 * h);
  return h <= 1 ? 1 : (cut == 0 ? h - 1 : h - cut);
}

}  // namespace

int main(int argc, char** argv) {
  const std::string binary = argc > 1 ? argv[1] : ORVAK_BINARY;
  const int threads = DefaultThreads();

  printf("Pedigree inbreeding\n");
  char tmpl[] = "/tmp/bench_inbreeding_XXXXXX";
  const char* dir = mkdtemp(tmpl);
  double skipOne = -1.0;
  if (dir) {
    skipOne = CompareRuns(binary, dir, 1);
    CompareRuns(binary, dir, threads);
    std::system((std::string("rm -rf ") + dir).c_str());
  }

  struct SResult {
    double Seconds, MeanF;
    int Animals;
    long long Visits;
  };
  auto build = [](int sires, int dams, int threads, bool wholeWalk) {
    CSyntheticPedigree p(sires, dams, 2, 20);
    const double s = p.Build(threads, wholeWalk);
    return SResult{s, p.MeanF(), p.Animals(), p.Visits()};
  };
  const SResult one = build(500, 25000, 1, false), many = build(500, 25000, threads, false);
  printf(" Inbreeding alone, 500 sires x 25,000 dams, litters of 2, 20 generations (%d animals):\n",
         one.Animals);
  printf("  per animal, 1 thread (goal <= 2)   : %8.2f us\n", one.Seconds / one.Animals * 1e6);
  printf("  per animal, %3d threads            : %8.2f us\n", threads,
         many.Seconds / many.Animals * 1e6);
  printf("  mean F, the same for both          : %.15f %.15f\n", one.MeanF, many.MeanF);

  const SResult fast = build(1000, 1000, 1, false), whole = build(1000, 1000, 1, true);
  printf(" 1000 sires x 1000 dams, litters of 2, 20 generations (%d animals), 1 thread:\n",
         fast.Animals);
  printf("  walk over the whole pedigree       : %8.2f s\n", whole.Seconds);
  printf("  walk over the ancestors            : %8.2f s\n", fast.Seconds);
  printf("  speed-up                           : %8.2f\n", whole.Seconds / fast.Seconds);
  printf("  mean F, the same for both          : %.15f %.15f\n", fast.MeanF, whole.MeanF);

  // What the goals ask of each ancestor visit: the routine alone on the whole run's pedigree may
  // take twice the skip_inbreeding run (a ratio of 3), and the large pedigree 2 us an animal.
  const SResult wide = build(5000, 5000, 1, false);
  printf(" Ancestor visits, the least an exact trace makes (the sire and his ancestors, the dams\n"
         " and theirs, once per sire family), 1 thread:\n");
  auto visits = [](const char* what, const SResult& r, double allowed) {
    printf("  %-15s per animal %8.0f, %5.2f ns a visit, %5.2f ns a visit at the goal\n", what,
           static_cast<double>(r.Visits) / r.Animals, r.Seconds / r.Visits * 1e9,
           allowed / r.Visits * 1e9);
  };
  visits("5000 x 5000", wide, 2.0 * skipOne);
  visits("500 x 25,000", one, 2e-6 * one.Animals);
  return 0;
}
