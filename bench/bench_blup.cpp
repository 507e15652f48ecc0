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
//     `ebv_est = accur 0.6` from one seed file, taking turns over seven rounds: their times,
//     the ratio blup / accur, and the BLUP cost (the blup run less the accur run) in processor
//     time (user + sys) and wall. Given an earlier binary (the version before a change), it
//     takes its turns in the same rounds, and the built binary's BLUP cost is also given as a
//     ratio to the earlier one's, round by round; the blup runs' output files are compared.
//   bench_blup [orvak binary [sires dams generations [earlier orvak binary]]]
//     (default: the binary built beside this benchmark and 500 20000 15, the design of a
//     breeding programme whose pedigree reaches 620,500 animals, and no earlier binary)
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "bench_clock.h"
#include "bench_programme.h"
#include "bench_runs.h"
#include "blup_sequential.h"
#include "sim/breeding_types.h"
#include "system/work_queue.h"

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

void SolverAlone(int gens, int threads, double goal) {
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
  std::snprintf(what, sizeof what, "%d threads / sequential, per iteration (goal <= %.2f)",
                threads, goal);
  PrintSpread(what, allToSeq);
}

// ---- 2. Whole runs -------------------------------------------------------------------------

constexpr int kRunRounds = 7;

// One binary's runs in a folder of its own, both from the seed file ../bench.seed.
struct SSide {
  SSide(std::string binary, std::string dir) : Binary(std::move(binary)), Dir(std::move(dir)) {}
  std::string Binary, Dir;
  std::vector<double> AccurWall, BlupWall, Ratio, CostCpu, CostWall;
  bool Run() {
    const SRun accur = RunOnce(Binary, Dir, "accur.prm");
    const SRun blup = RunOnce(Binary, Dir, "blup.prm");
    if (!accur.ok || !blup.ok) return false;
    AccurWall.push_back(accur.wall);
    BlupWall.push_back(blup.wall);
    Ratio.push_back(blup.wall / accur.wall);
    CostCpu.push_back(blup.cpu - accur.cpu);
    CostWall.push_back(blup.wall - accur.wall);
    return true;
  }
  void Print(const char* name) const {
    printf("  %s %s\n", name, Binary.c_str());
    PrintSpread("ebv_est = accur 0.6, wall s", AccurWall);
    PrintSpread("ebv_est = blup, wall s", BlupWall);
    PrintSpread("ratio blup / accur (goal <= 1.30)", Ratio);
    PrintSpread("BLUP cost, processor time s", CostCpu);
    PrintSpread("BLUP cost, wall s", CostWall);
  }
};

bool WholeRuns(const std::string& binary, const std::string& earlier, const std::string& dir,
               int sires, int dams, int gens, int threads) {
  printf(" Whole run, %d sires x %d dams, litters of 2, %d generations (%d animals), sr 0.5, "
         "dr 0.25, 3 chromosomes x 500 markers, %d threads, %d rounds:\n", sires, dams, gens,
         sires + dams + gens * 2 * dams, threads, kRunRounds);
  // A clock-seeded run makes the seed that every timed run starts from.
  if (!WriteFile(dir + "/seeding.prm", ProgrammeControl("", sires, dams, gens, "accur 0.6")) ||
      !RunOnce(binary, dir, "seeding.prm").ok ||
      std::system(("cp " + dir + "/r_seeding/seed " + dir + "/bench.seed").c_str()) != 0) {
    printf("  the seeding run of %s failed\n", binary.c_str());
    return false;
  }
  const std::string seed = "seed = \"../bench.seed\";\n";
  std::vector<SSide> sides{SSide(binary, dir + "/built")};
  if (!earlier.empty()) sides.emplace_back(earlier, dir + "/earlier");
  for (const SSide& side : sides) {
    if (std::system(("mkdir -p " + side.Dir).c_str()) != 0 ||
        !WriteFile(side.Dir + "/accur.prm",
                   ProgrammeControl(seed, sires, dams, gens, "accur 0.6")) ||
        !WriteFile(side.Dir + "/blup.prm", ProgrammeControl(seed, sires, dams, gens, "blup"))) {
      printf("  cannot write the control files under %s\n", dir.c_str());
      return false;
    }
  }
  // The runs take turns, so that a busy spell of the machine falls on all; which binary goes
  // first alternates by round.
  std::vector<double> costCpu, costWall;
  for (int r = 0; r < kRunRounds; ++r) {
    for (std::size_t k = 0; k < sides.size(); ++k) {
      SSide& side = sides[(k + r) % sides.size()];
      if (!side.Run()) {
        printf("  a run of %s failed\n", side.Binary.c_str());
        return false;
      }
    }
    if (sides.size() > 1) {
      costCpu.push_back(sides[0].CostCpu.back() / sides[1].CostCpu.back());
      costWall.push_back(sides[0].CostWall.back() / sides[1].CostWall.back());
    }
  }
  sides[0].Print("built");
  if (sides.size() == 1) return true;
  sides[1].Print("earlier");
  PrintSpread("BLUP cost built / earlier, processor time", costCpu);
  PrintSpread("BLUP cost built / earlier, wall", costWall);
  const std::vector<std::string> differ =
      Differing(sides[0].Dir + "/r_blup", sides[1].Dir + "/r_blup");
  for (const std::string& n : differ) printf("  output file %s DIFFERS\n", n.c_str());
  if (differ.empty()) printf("  output files of the blup runs identical\n");
  return differ.empty();
}

}  // namespace

int main(int argc, char** argv) {
  const std::string binary = FullPath(argc > 1 ? argv[1] : ORVAK_BINARY);
  const int sires = argc > 4 ? std::atoi(argv[2]) : 500;
  const int dams = argc > 4 ? std::atoi(argv[3]) : 20000;
  const int gens = argc > 4 ? std::atoi(argv[4]) : 15;
  const std::string earlier = argc > 5 ? FullPath(argv[5]) : "";
  const int threads = ResolveThreadCount(0);
  printf("BLUP (default thread count %d)\n", threads);
  SolverAlone(2, threads, 0.40);   // 100,500 equations
  SolverAlone(25, threads, 0.20);  // 1,020,500 equations
  const std::string dir = FullPath(".") + "/bench_blup_runs";
  std::system(("rm -rf " + dir + " && mkdir -p " + dir).c_str());
  const bool ok = WholeRuns(binary, earlier, dir, sires, dams, gens, threads);
  std::system(("rm -rf " + dir).c_str());
  return ok ? 0 : 1;
}
