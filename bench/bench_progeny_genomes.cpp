// Progeny creation's genome storage in a big breeding programme: 500 sires x 20,000 dams with
// litters of 2 over 15 generations, `ebv_est = accur 0.6`, default thread count. The binary
// built beside this benchmark and another one named on the command line (the version before a
// change) run the same replicate from one seed file, taking turns (which goes first alternates
// by round); per round the ratios built / other of processor time (user + sys), wall time, the
// thread switches (voluntary: a thread going to sleep, on a lock or in a pool's wait; and
// involuntary) and the peak resident size, then min / median / max over the rounds. Outputs of
// the two binaries are compared file by file (report.txt aside, which holds times). `busy`
// processes that only spin run beside the rounds, for the figures of a machine shared with
// other work.
//   bench_progeny_genomes other_binary [rounds [busy [sires dams generations]]]
//     (default 7 rounds, 0 busy, 500 20000 15)
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "bench_programme.h"
#include "bench_runs.h"

namespace {

std::string Control(const char* seedLine, int sires, int dams, int gens) {
  return ProgrammeControl(seedLine, sires, dams, gens, "accur 0.6");
}

void PrintSpread(const char* what, std::vector<double> v) {
  std::sort(v.begin(), v.end());
  std::printf("  %-44s %7.3f / %7.3f / %7.3f\n", what, v.front(), v[v.size() / 2], v.back());
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: %s other_binary [rounds [sires dams generations]]\n", argv[0]);
    return 2;
  }
  const std::string built = FullPath(ORVAK_BINARY), other = FullPath(argv[1]);
  const int rounds = argc > 2 ? std::max(1, std::atoi(argv[2])) : 7;
  const int busy = argc > 3 ? std::max(0, std::atoi(argv[3])) : 0;
  const int sires = argc > 6 ? std::atoi(argv[4]) : 500;
  const int dams = argc > 6 ? std::atoi(argv[5]) : 20000;
  const int gens = argc > 6 ? std::atoi(argv[6]) : 15;

  const std::string dir = "bench_progeny_genomes_runs";
  std::system(("rm -rf " + dir + " && mkdir -p " + dir + "/built " + dir + "/other").c_str());
  // One clock-seeded run makes the seed that every timed run starts from.
  if (!WriteFile(dir + "/built/seeding.prm", Control("", sires, dams, gens)) ||
      !RunOnce(built, dir + "/built", "seeding.prm").ok ||
      std::system(("cp " + dir + "/built/r_seeding/seed " + dir + "/bench.seed").c_str()) != 0) {
    std::printf("the seeding run of %s failed\n", built.c_str());
    return 1;
  }
  const std::string seedLine = "seed = \"../bench.seed\";\n";
  for (const char* side : {"/built", "/other"})
    if (!WriteFile(dir + side + "/programme.prm", Control(seedLine.c_str(), sires, dams, gens))) {
      std::printf("cannot write the control files under %s\n", dir.c_str());
      return 1;
    }

  std::printf("Progeny genomes: %d sires x %d dams, litters of 2, %d generations, accur 0.6,\n"
              "default threads, %d rounds, %d busy processes beside; built %s\n  against %s\n",
              sires, dams, gens, rounds, busy, built.c_str(), other.c_str());
  std::fflush(stdout);
  std::vector<pid_t> spinners;
  for (int k = 0; k < busy; ++k) {
    const pid_t pid = fork();
    if (pid == 0) {
      for (volatile unsigned long spin = 0;; spin = spin + 1) {
      }
    }
    if (pid > 0) spinners.push_back(pid);
  }
  std::vector<double> cpu, wall, vol, invol, rss, cpuB, cpuO, wallB, wallO;
  for (int r = 0; r < rounds; ++r) {
    SRun b, o;
    if (r % 2 == 0) {
      b = RunOnce(built, dir + "/built", "programme.prm");
      o = RunOnce(other, dir + "/other", "programme.prm");
    } else {
      o = RunOnce(other, dir + "/other", "programme.prm");
      b = RunOnce(built, dir + "/built", "programme.prm");
    }
    if (!b.ok || !o.ok) {
      std::printf("  round %d: the run of %s failed\n", r + 1, !b.ok ? "built" : "other");
      for (pid_t pid : spinners) kill(pid, SIGKILL);
      return 1;
    }
    std::printf("  round %d: cpu %.2f / %.2f s, wall %.2f / %.2f s, switches vol %ld / %ld, "
                "invol %ld / %ld, peak %.0f / %.0f MiB\n",
                r + 1, b.cpu, o.cpu, b.wall, o.wall, b.voluntary, o.voluntary, b.involuntary,
                o.involuntary, b.maxRssMiB, o.maxRssMiB);
    std::fflush(stdout);
    cpu.push_back(b.cpu / o.cpu);
    wall.push_back(b.wall / o.wall);
    vol.push_back(static_cast<double>(b.voluntary) / std::max(1L, o.voluntary));
    invol.push_back(static_cast<double>(b.involuntary) / std::max(1L, o.involuntary));
    rss.push_back(b.maxRssMiB / o.maxRssMiB);
    cpuB.push_back(b.cpu);
    cpuO.push_back(o.cpu);
    wallB.push_back(b.wall);
    wallO.push_back(o.wall);
  }
  for (pid_t pid : spinners) {
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
  }
  std::printf(" min / median / max\n");
  PrintSpread("built processor time, s", cpuB);
  PrintSpread("other processor time, s", cpuO);
  PrintSpread("built wall, s", wallB);
  PrintSpread("other wall, s", wallO);
  PrintSpread("processor time built / other (goal <= 0.95)", cpu);
  PrintSpread("wall built / other", wall);
  PrintSpread("voluntary switches built / other", vol);
  PrintSpread("involuntary switches built / other", invol);
  PrintSpread("peak resident built / other", rss);
  const std::vector<std::string> differ =
      Differing(dir + "/built/r_programme", dir + "/other/r_programme");
  if (differ.empty()) {
    std::printf("  output files identical\n");
  } else {
    for (const std::string& n : differ) std::printf("  output file %s DIFFERS\n", n.c_str());
  }
  std::system(("rm -rf " + dir).c_str());
  return differ.empty() ? 0 : 1;
}
