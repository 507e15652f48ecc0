// Resident size of a genomic breeding programme over its generations: the program runs the
// design below (10 chromosomes x 5000 markers, 200 sires x 2000 dams with litters of 2, 10
// generations), once for each historical population size, while this benchmark samples its
// resident size every few milliseconds and assigns each sample to the generation the progress
// lines name. Each generation's peak is set against the bytes the live animals need: their
// haplotypes (the generation's parents and newborns), and the records and pedigree entries of
// the replicate so far.
//   bench_memory [folder [binary]]   (the run goes to a new folder under this one, by default the
//                                     folder of this program, and is removed afterwards; another
//                                     build of the program may be named to compare)
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "bench_folder.h"
#include "sim/breeding_types.h"
#include "sim/rec.h"

namespace {

constexpr int kChrom = 10, kMarkers = 5000, kQTL = 50;
constexpr int kSires = 200, kDams = 2000, kLitter = 2, kGens = 10;
// Historical population sizes: one below the programme's live genomes, whose storage the
// newborns of generation 1 take over, and one well above them, whose spare storage must go
// back once the founders are taken.
constexpr int kHistSizes[] = {2200, 4000};

const char* const kDesign =
    "title = \"Memory of a genomic programme\";\n"
    "nrep = 1;\nh2 = 0.3;\nqtlh2 = 0.3;\nphvar = 1.0;\n"
    "begin_hp;\n  hg_size = %d [0] %d [10];\n  nmfhg = %d;\nend_hp;\n"
    "begin_pop = \"breed\";\n  ng = 10;\n  begin_founder;\n"
    "    male   [n = 200,  pop = \"hp\"];\n    female [n = 2000, pop = \"hp\"];\n"
    "  end_founder;\n  ls = 2;\n  pmp = 0.5 /fix;\n  ebv_est = accur 0.6;\n  sd = ebv;\n"
    "  cd = age;\n  sr = 0.5;\n  dr = 0.25;\nend_pop;\n"
    "begin_genome;\n  begin_chr = 10;\n    chrlen = 100;\n    nmloci = 5000;\n"
    "    mpos = even;\n    nma = all 2;\n    maf = eql;\n    nqloci = 50;\n    qpos = rnd;\n"
    "    nqa = all 2;\n    qaf = eql;\n    qae = rndg 0.4;\n  end_chr;\nend_genome;\n";

long ResidentKiB(pid_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/status");
  std::string line;
  while (std::getline(in, line))
    if (line.compare(0, 6, "VmRSS:") == 0) return std::atol(line.c_str() + 6);
  return 0;
}

// The generation a progress line starts ("G3     Size=4000"), or -1.
int GenerationOf(const std::string& line) {
  if (line.size() < 2 || line[0] != 'G' || line.find("Size=") == std::string::npos) return -1;
  return std::atoi(line.c_str() + 1);
}

// Runs the design with a historical population of `hist` animals and prints its table; false
// when the run failed.
bool RunDesign(const std::string& base, const char* binary, int hist) {
  std::string work = base + "/bench_memory_XXXXXX";
  if (!mkdtemp(&work[0])) {
    std::printf("Cannot make a folder under %s\n", base.c_str());
    return false;
  }
  {
    char design[4096];
    std::snprintf(design, sizeof design, kDesign, hist, hist, hist / 11);
    std::ofstream prm(work + "/run.prm");
    prm << design;
  }
  int out[2];
  if (pipe(out) != 0) return false;
  const pid_t pid = fork();
  if (pid == 0) {
    dup2(out[1], 1);
    close(out[0]);
    close(out[1]);
    if (chdir(work.c_str()) != 0) _exit(127);
    execl(binary, binary, "run.prm", static_cast<char*>(nullptr));
    _exit(127);
  }
  close(out[1]);

  // Peak per phase: -1 the historical population, then generations 0 .. kGens.
  std::map<int, long> peak;
  int phase = -1;
  // A sample for the phase that ends and one for the phase that starts, however short it is.
  auto sample = [&] {
    const long kib = ResidentKiB(pid);
    if (kib > peak[phase]) peak[phase] = kib;
  };
  auto enter = [&](int g) {
    if (g < 0 || g == phase) return;
    sample();
    phase = g;
    sample();
  };
  std::string pending;
  for (bool open = true; open;) {
    pollfd p{out[0], POLLIN, 0};
    if (poll(&p, 1, 5) > 0) {
      char buf[4096];
      const ssize_t n = read(out[0], buf, sizeof buf);
      if (n <= 0) {
        open = false;
      } else {
        pending.append(buf, static_cast<std::size_t>(n));
        std::size_t at;
        // A progress line is flushed before its newline: look at every text start.
        while ((at = pending.find('\n')) != std::string::npos) {
          const int g = GenerationOf(pending.substr(0, at));
          enter(g);
          pending.erase(0, at + 1);
        }
        const int g = GenerationOf(pending);
        enter(g);
      }
    }
    sample();
  }
  int status = 0;
  waitpid(pid, &status, 0);
  if (std::system(("rm -rf '" + work + "'").c_str()) != 0)
    std::fprintf(stderr, "could not remove %s\n", work.c_str());
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    std::fprintf(stderr, "the run failed (status %d)\n", status);
    return false;
  }

  const double mib = 1024.0 * 1024.0;
  const double genome = 2.0 * kChrom * (kMarkers + kQTL);  // bytes of both haplotypes, 8-bit
  const double rec = sizeof(SRec<unsigned char>);
  // A pedigree entry, its by-identifier copy, their slots in the entry list, the identifier
  // index and the copy table, with an allocation header each.
  const double ped = 2.0 * (sizeof(SPedRec<unsigned char>) + 16) + 3 * sizeof(void*);
  const double allRecs = (hist + kSires + kDams + double(kGens) * kDams * kLitter) * rec;
  std::printf("Resident size of a genomic programme (%d chromosomes x %d markers, %d sires x %d "
              "dams, litters of %d, %d historical animals)\n",
              kChrom, kMarkers, kSires, kDams, kLitter, hist);
  std::printf("%-10s %10s %12s %14s %8s\n", "phase", "peak MiB", "live genomes", "needed MiB",
              "ratio");
  double worst = 0, first = 0, last = 0;
  for (const auto& [g, kib] : peak) {
    // Historical: the two generation buffers. A generation: its parents and its newborns.
    // Generation 0 has only the founders, in slabs shared with historical animals not taken
    // (the newborns to come fill them): its ratio is not part of the aim.
    const double live = g < 0 ? 2.0 * hist : g == 0 ? kSires + kDams
                                                     : kSires + kDams + kDams * kLitter;
    const double entered = g < 0 ? 0 : kSires + kDams + double(g) * kDams * kLitter;
    const double need = live * genome + allRecs + entered * ped;
    const double ratio = kib * 1024.0 / need;
    char name[16];
    std::snprintf(name, sizeof name, g < 0 ? "historical" : "G%d", g);
    std::printf("%-10s %10.0f %12.0f %14.0f %8.2f\n", name, kib / 1024.0, live, need / mib,
                ratio);
    if (g >= 1) {
      if (ratio > worst) worst = ratio;
      if (g == 1) first = kib;
      last = kib;
    }
  }
  std::printf("peak / needed, worst generation: %.2f (at most 1.2 is the aim)\n", worst);
  std::printf("peak of G%d / peak of G1: %.2f (flat: about 1)\n", kGens,
              first > 0 ? last / first : 0);
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  const std::string base = BenchFolder(argc, argv);
  const char* binary = argc > 2 ? argv[2] : ORVAK_BINARY;
  for (int hist : kHistSizes) {
    if (!RunDesign(base, binary, hist)) return 1;
    std::printf("\n");
  }
  return 0;
}
