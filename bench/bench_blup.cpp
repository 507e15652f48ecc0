// BLUP. Two measures:
//  1. The solver alone on hand-built pedigrees of 500 sires x 20,000 dams with litters of 2 and
//     overlapping generations (half of the sires and a quarter of the dams replaced every
//     generation), about 100k and 1 M equations: nanoseconds per equation and iteration (the
//     whole call, set-up and write-back included, over equations x iterations) on one thread
//     and on the default thread count, with the iterations and a checksum of the solutions,
//     which must agree between the thread counts; and, in the same run and taking turns, the
//     sequential solver that the program had before (blup_sequential.h), with the ratios of
//     each thread count's time per iteration to the sequential solver's over five rounds.
//  2. Whole runs of the program at the default thread count with `ebv_est = blup` and with
//     `ebv_est = accur 0.6`, taking turns over five rounds, and their time ratios.
//   bench_blup [orvak binary] [sires dams generations]
//     (default: the binary built beside this benchmark and 500 20000 15, the design of a
//     breeding programme whose pedigree reaches 620,500 animals)
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "bench_clock.h"
#include "bench_programme.h"
#include "blup_sequential.h"
#include "foundation/work_queue.h"
#include "sim/breeding_types.h"

namespace {

// ---- 1. The solver alone -------------------------------------------------------------------

// Founders with unknown parents, then generations of litters: every dam of the parent list has
// one litter by the sire of her mating slot. Parents are replaced in part by the newest
// animals, so they stay several generations. Inbreeding is drawn small and at random: the
// solver reads it, its time does not depend on it.
class CBlupPedigree {
 public:
  CBlupPedigree(int sires, int dams, int litter, int gens) {
    const int animals = sires + dams + gens * dams * litter;
    Anim.assign(animals, SRec<unsigned char>{});
    Entries.resize(animals);
    List.resize(animals);
    Unknown.F = -1.0;
    Ped.Ped = List.data();
    Ped.UnknownPed.Seq = 0;
    Ped.NoPed = 0;
    std::mt19937 rng(2024);
    std::normal_distribution<double> phen(0.0, 1.0);
    std::uniform_real_distribution<double> f(0.0, 0.1);
    std::vector<int> sireList, damList;
    auto enter = [&](int s, int d, bool male) {
      const int i = Ped.NoPed++;
      SRec<unsigned char>& r = Anim[i];
      r.ID = i + 1;
      r.Sex = male ? 1 : 0;
      r.Sire = s < 0 ? &Unknown : &Anim[s];
      r.Dam = d < 0 ? &Unknown : &Anim[d];
      r.F = s < 0 ? 0.0 : f(rng);
      r.HasRec = true;
      r.Phen = phen(rng);
      SPedRec<unsigned char>& e = Entries[i];
      e.Seq = i + 1;
      e.Sire = s < 0 ? &Ped.UnknownPed : &Entries[s];
      e.Dam = d < 0 ? &Ped.UnknownPed : &Entries[d];
      e.Rec = &r;
      List[i] = &e;
      return i;
    };
    for (int k = 0; k < sires; ++k) sireList.push_back(enter(-1, -1, true));
    for (int k = 0; k < dams; ++k) damList.push_back(enter(-1, -1, false));
    for (int g = 1; g <= gens; ++g) {
      std::shuffle(sireList.begin(), sireList.end(), rng);
      std::shuffle(damList.begin(), damList.end(), rng);
      std::vector<int> males, females;
      for (int m = 0; m < dams; ++m)
        for (int k = 0; k < litter; ++k) {
          const bool male = k % 2 == 0;
          const int c = enter(sireList[static_cast<long>(m) * sires / dams], damList[m], male);
          (male ? males : females).push_back(c);
        }
      std::shuffle(males.begin(), males.end(), rng);
      std::shuffle(females.begin(), females.end(), rng);
      // The first parents of the shuffled lists leave for young ones.
      for (int k = 0; k < sires / 2; ++k) sireList[k] = males[k];
      for (int k = 0; k < dams / 4; ++k) damList[k] = females[k];
    }
  }

  // Solves on `threads` threads, or with the sequential solver when threads is 0; returns the
  // seconds of the call.
  double Solve(int threads) {
    std::vector<double> rhs(Ped.NoPed);
    for (int i = 0; i < Ped.NoPed; ++i) rhs[i] = Anim[i].Phen;
    MME.Ped = &Ped;
    MME.NoEq = Ped.NoPed;
    MME.Rhs = rhs.data();
    MME.Lambda = 0.7 / 0.3;
    MME.Tol = 1e-10;
    MME.NoThread = threads;
    const auto start = std::chrono::steady_clock::now();
    if (threads == 0)
      blup_baseline::SequentialCG(MME);
    else
      MME.CG();
    return Seconds(start);
  }
  double Checksum() const {
    double s = 0.0;
    for (int i = 0; i < Ped.NoPed; ++i) s += Anim[i].EBV * ((i % 7) + 1);
    return s;
  }

  CMME<unsigned char> MME{};
  CInbred<unsigned char> Ped{};

 private:
  SRec<unsigned char> Unknown{};
  std::vector<SRec<unsigned char>> Anim;
  std::vector<SPedRec<unsigned char>> Entries;
  std::vector<SPedRec<unsigned char>*> List;
};

// Rounds of each measure, taking turns.
constexpr int kRounds = 5;

// Min, median and max of v.
void PrintSpread(const char* what, std::vector<double> v) {
  std::sort(v.begin(), v.end());
  printf("  %s: min %.2f, median %.2f, max %.2f\n", what, v.front(), v[v.size() / 2], v.back());
}

void SolverAlone(int gens, int threads) {
  CBlupPedigree ped(500, 20000, 2, gens);
  const double n = ped.Ped.NoPed;
  printf(" Solver, 500 sires x 20,000 dams, litters of 2, %d generations: %.0f equations\n", gens,
         n);
  // The sequential solver (0), one thread and the default count take turns, five rounds; each
  // round gives a ratio to the sequential solver's time per equation and iteration, and the best
  // time of each counts for the figures.
  const int counts[3] = {0, 1, threads};
  double best[3] = {1e300, 1e300, 1e300}, sum[3] = {0, 0, 0};
  int iter[3] = {0, 0, 0};
  std::vector<double> oneToSeq, allToSeq;
  for (int round = 0; round < kRounds; ++round) {
    double perIter[3];
    for (int c = 0; c < 3; ++c) {
      const double s = ped.Solve(counts[c]);
      best[c] = std::min(best[c], s);
      iter[c] = ped.MME.NoIter;
      sum[c] = ped.Checksum();
      perIter[c] = s / iter[c];
    }
    oneToSeq.push_back(perIter[1] / perIter[0]);
    allToSeq.push_back(perIter[2] / perIter[0]);
  }
  double ns[3];
  for (int c = 0; c < 3; ++c) {
    ns[c] = best[c] * 1e9 / (n * iter[c]);
    if (c == 0)
      printf("  sequential: ");
    else
      printf("  %d thread(s): ", counts[c]);
    printf("%6.2f ns per equation and iteration, %d iterations, %.3f s, checksum %.17g\n", ns[c],
           iter[c], best[c], sum[c]);
  }
  printf("  speed-up %.2f; results %s\n", ns[1] / ns[2],
         sum[1] == sum[2] && iter[1] == iter[2] ? "identical" : "DIFFER");
  PrintSpread("1 thread / sequential, per iteration (goal <= 0.85)", oneToSeq);
  char what[80];
  std::snprintf(what, sizeof what, "%d threads / sequential, per iteration (goal <= 0.30)",
                threads);
  PrintSpread(what, allToSeq);
}

// ---- 2. Whole runs -------------------------------------------------------------------------


// Seconds of one run of the binary with ebv_est `method`, or a negative value when it failed.
double TimeRun(const std::string& binary, const std::string& dir, const char* method, int sires,
               int dams, int gens) {
  const std::string control = ProgrammeControl("", sires, dams, gens, method);
  return TimeProgram(binary, dir, std::string("blup_") + (method[0] == 'b' ? "blup" : "accur") +
                                      ".prm", control);
}

void WholeRuns(const std::string& binary, const std::string& dir, int sires, int dams, int gens,
               int threads) {
  printf(" Whole run, %d sires x %d dams, litters of 2, %d generations (%d animals), sr 0.5, "
         "dr 0.25, 3 chromosomes x 500 markers, %d threads, %d rounds:\n", sires, dams, gens,
         sires + dams + gens * 2 * dams, threads, kRounds);
  // The two runs take turns, so that a busy spell of the machine falls on both.
  std::vector<double> accur, blup, ratio;
  for (int r = 0; r < kRounds; ++r) {
    accur.push_back(TimeRun(binary, dir, "accur 0.6", sires, dams, gens));
    blup.push_back(TimeRun(binary, dir, "blup", sires, dams, gens));
    if (accur.back() <= 0 || blup.back() <= 0) {
      printf("  the run of %s failed\n", binary.c_str());
      return;
    }
    ratio.push_back(blup.back() / accur.back());
  }
  PrintSpread("ebv_est = accur 0.6, s", accur);
  PrintSpread("ebv_est = blup, s", blup);
  PrintSpread("ratio blup / accur (goal <= 1.30)", ratio);
}

}  // namespace

int main(int argc, char** argv) {
  std::string binary = argc > 1 ? argv[1] : ORVAK_BINARY;
  // The runs start in a folder of their own.
  if (char* full = realpath(binary.c_str(), nullptr)) {
    binary = full;
    std::free(full);
  }
  const int sires = argc > 4 ? std::atoi(argv[2]) : 500;
  const int dams = argc > 4 ? std::atoi(argv[3]) : 20000;
  const int gens = argc > 4 ? std::atoi(argv[4]) : 15;
  const int threads = ResolveThreadCount(0);
  printf("BLUP (default thread count %d)\n", threads);
  SolverAlone(2, threads);   // 100,500 equations
  SolverAlone(25, threads);  // 1,020,500 equations
  std::string dir = "bench_blup_runs";
  std::system(("rm -rf " + dir + " && mkdir -p " + dir).c_str());
  WholeRuns(binary, dir, sires, dams, gens, threads);
  std::system(("rm -rf " + dir).c_str());
  return 0;
}
