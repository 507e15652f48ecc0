// LD decay statistics: the cost of one generation's statistics per marker pair and haplotype
// (2000 animals, 10 chromosomes of 100 cM with 5,000 markers each, 8000 markers sampled, pairs
// within 5 cM), for two-allele markers and for four-allele markers with a pooled rare class;
// then a whole run of the program with `ld /nmrk 8000 /max_distance 5` against the same run
// without `ld`, both on one thread.
//   bench_ld [--no-run]   (--no-run: skip the whole-run comparison)
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "bench_clock.h"
#include "ld/ld_fixture.h"
#include "output/ld_rules.h"
#include "system/work_queue.h"

namespace {

constexpr int kAnimals = 2000;
constexpr int kChrom = 10;
constexpr int kMarkers = 5000;
constexpr double kStep = 100.0 / kMarkers;

struct LDTiming {
  long long Pairs;
  double Seconds;
};

// Best of `rounds` computations of one generation's statistics; their progress text on the
// standard output is dropped.
template <class T>
LDTiming TimeLD(orvak_test::LDSetup<T>& s, int threads, int rounds) {
  LDTiming best{0, 1e30};
  std::fflush(stdout);
  const int saved = dup(1);
  FILE* sink = std::fopen("/dev/null", "w");
  if (sink) dup2(fileno(sink), 1);
  for (int r = 0; r < rounds; ++r) {
    MyRnd.init_genrand(99);
    auto start = std::chrono::steady_clock::now();
    s.Run(threads);
    const double t = Seconds(start);
    if (t < best.Seconds) best.Seconds = t;
  }
  std::fflush(stdout);
  dup2(saved, 1);
  close(saved);
  if (sink) std::fclose(sink);
  for (int b = 0; b < kLDBins; ++b) best.Pairs += s.Bins()[b].NPairs;
  return best;
}

void ReportLD(const char* what, int alleles, const std::vector<double>& weights, double maft,
              int threads) {
  orvak_test::LDSetup<unsigned char> s(kChrom, kMarkers, alleles, kStep, kAnimals);
  s.DrawLinked(0.9, weights, 11);
  s.f.pop->LDNoMrk = 8000;
  s.f.pop->LDMaft = maft;
  s.f.pop->LDMaxDist = 5.0;
  const double haplotypes = 2.0 * kAnimals;
  std::printf("%s\n", what);
  for (int t : {1, threads}) {
    const LDTiming r = TimeLD(s, t, 3);
    std::printf(
        "  %3d thread(s): %5d markers, %7lld pairs, %8.3f s, %7.3f ns per pair and haplotype\n", t,
        s.f.sim->LDNoSel, r.Pairs, r.Seconds, r.Seconds * 1e9 / (r.Pairs * haplotypes));
  }
}

// The control file of the whole-run comparison; `ld` adds the LD statistics.
std::string ControlFile(bool ld) {
  std::string s =
      "nthread = 1;\nnrep = 1;\nh2 = 0.3;\nqtlh2 = 0.1;\nphvar = 1;\n"
      "begin_hp;\n  hg_size = 2000 [0] 2000 [5];\nend_hp;\n"
      "begin_pop = \"p\";\n  ng = 1;\n  begin_founder;\n    male [n = 1000, pop = \"hp\"];\n"
      "    female [n = 1000, pop = \"hp\"];\n  end_founder;\n  ls = 2;\n";
  if (ld) s += "  begin_popoutput;\n    ld /nmrk 8000 /max_distance 5;\n  end_popoutput;\n";
  s += "end_pop;\n"
       "begin_genome;\n  begin_chr = 10;\n    chrlen = 100;\n    nmloci = 5000;\n"
       "    mpos = rnd;\n    nma = all 2;\n    maf = eql;\n    nqloci = 10;\n    qpos = rnd;\n"
       "    nqa = all 2;\n    qaf = eql;\n    qae = rnd;\n  end_chr;\nend_genome;\n"
       "begin_output;\n  output_folder = \"out\";\nend_output;\n";
  return s;
}

// Seconds of one run of the program in `dir`, or a negative number when it failed.
double TimeRun(const std::string& dir, bool ld) {
  const std::string prm = dir + (ld ? "/ld.prm" : "/plain.prm");
  FILE* f = std::fopen(prm.c_str(), "w");
  if (!f) return -1;
  const std::string text = ControlFile(ld);
  std::fwrite(text.data(), 1, text.size(), f);
  std::fclose(f);
  const std::string cmd = "cd '" + dir + "' && '" ORVAK_BINARY "' -o '" + prm + "' > run.log 2>&1";
  auto start = std::chrono::steady_clock::now();
  const int status = std::system(cmd.c_str());
  const double t = Seconds(start);
  return status == 0 ? t : -1;
}

}  // namespace

int main(int argc, char** argv) {
  const bool wholeRun = !(argc > 1 && std::strcmp(argv[1], "--no-run") == 0);
  const int threads = ResolveThreadCount(0);
  std::printf(
      "LD statistics: %d animals, %d chromosomes x %d markers, 8000 sampled, pairs within 5 cM\n",
      kAnimals, kChrom, kMarkers);
  ReportLD(" two-allele markers (0.5/0.5), maft 0.05", 2, {0.5, 0.5}, 0.05, threads);
  ReportLD(" four-allele markers (0.5/0.35/0.08/0.07), maft 0.1: two alleles and a pool", 4,
           {0.5, 0.35, 0.08, 0.07}, 0.1, threads);

  if (!wholeRun) return 0;
  char tmpl[] = "/tmp/bench_ld_XXXXXX";
  if (!mkdtemp(tmpl)) return 1;
  const std::string dir = tmpl;
  const double plain = TimeRun(dir, false);
  const double ld = TimeRun(dir, true);
  std::system(("rm -rf '" + dir + "'").c_str());
  if (plain < 0 || ld < 0) {
    std::printf("Whole run failed\n");
    return 1;
  }
  std::printf(
      "Whole run, 1 thread: hp 2000 animals x 5 generations, 50,000 markers, generations 0 and "
      "1\n");
  std::printf("  without ld          : %8.2f s\n", plain);
  std::printf("  with ld             : %8.2f s\n", ld);
  std::printf("  ratio (goal <= 1.5) : %8.2f\n", ld / plain);
  return 0;
}
