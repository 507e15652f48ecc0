// Waiting in the worker pools, measured on whole runs: a small historical population over many
// generations, whose kept meiosis pool runs one short pass per generation with a short serial
// gap between passes (300 animals x 3000 generations, 2 chromosomes x 200 two-allele markers,
// one recent generation, default threads), in 8-bit and in -16bit with heavy mutation. The built
// binary and an earlier one take turns from the same seed file, on an idle machine and with
// `busy` processes beside them that only spin; printed are the ratios built / earlier of the
// processor time (user + sys) and of the wall time, min / median / max over the rounds, and
// whether the two wrote the same files (report.txt aside, which holds the date).
//   bench_pass_wait <earlier orvak binary> [rounds (7)] [busy processes (6)] [folder]
#include <fcntl.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/time.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "bench_clock.h"
#include "bench_folder.h"

namespace {

const char* const kControl = R"(title = "Kept pool, short passes";
nrep = 1;
h2 = 0.3;
qtlh2 = 0.2;
phvar = 1.0;
%sbegin_hp;
  hg_size = 300 [0] 300 [3000];
end_hp;
begin_pop = "p";
  ng = 1;
  begin_founder;
    male [n = 10, pop = "hp"];
    female [n = 40, pop = "hp"];
  end_founder;
  ls = 2;
end_pop;
begin_genome;
  mmutr = %s;
  qmutr = %s;
  begin_chr = 2;
    chrlen = 100;
    nmloci = 200;
    mpos = rnd;
    nma = all 2;
    maf = eql;
    nqloci = 5;
    qpos = rnd;
    nqa = all 2;
    qaf = eql;
    qae = rnd;
  end_chr;
end_genome;
)";

struct SCase {
  const char* name;
  const char* mutation;  // the marker and the QTL rate
  bool wide;             // run with -16bit
};
// Recurrent mutation keeps some QTL segregating over the 3000 generations; heavy mutation
// makes new alleles at 1 % of the allele copies a generation.
const SCase kCases[] = {{"8-bit", "0.0005 /recurrent", false},
                        {"-16bit, heavy mutation", "0.01", true}};

struct STimes {
  double wall = -1.0;
  double cpu = -1.0;  // user + sys of the run
};

// Runs `binary -o run.prm [-16bit]` in dir, its output discarded.
STimes Run(const std::string& binary, const std::string& dir, bool wide) {
  STimes t;
  const auto start = std::chrono::steady_clock::now();
  const pid_t pid = fork();
  if (pid < 0) return t;
  if (pid == 0) {
    const int null = open("/dev/null", O_WRONLY);
    dup2(null, 1);
    dup2(null, 2);
    if (chdir(dir.c_str()) != 0) _exit(127);
    if (wide)
      execl(binary.c_str(), binary.c_str(), "-o", "run.prm", "-16bit", static_cast<char*>(nullptr));
    else
      execl(binary.c_str(), binary.c_str(), "-o", "run.prm", static_cast<char*>(nullptr));
    _exit(127);
  }
  int status = 0;
  rusage use{};
  if (wait4(pid, &status, 0, &use) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
    return t;
  t.wall = Seconds(start);
  auto sec = [](const timeval& v) { return v.tv_sec + 1e-6 * v.tv_usec; };
  t.cpu = sec(use.ru_utime) + sec(use.ru_stime);
  return t;
}

bool Write(const std::string& path, const std::string& text) {
  std::ofstream f(path);
  f << text;
  return static_cast<bool>(f);
}

// The control file of a case; from the seed file `seed`, or seeded from the clock when empty.
std::string Control(const std::string& seed, const char* mutation) {
  const std::string line = seed.empty() ? "" : "seed = \"" + seed + "\";\n";
  char text[4096];
  std::snprintf(text, sizeof text, kControl, line.c_str(), mutation, mutation);
  return text;
}

// Processes that only spin, started and ended by the benchmark.
class CBusy {
 public:
  explicit CBusy(int n) {
    for (int i = 0; i < n; ++i) {
      const pid_t pid = fork();
      if (pid == 0) {
        volatile unsigned long spin = 0;
        for (;;) spin = spin + 1;
      }
      if (pid > 0) pids_.push_back(pid);
    }
  }
  ~CBusy() {
    for (pid_t pid : pids_) kill(pid, SIGKILL);
    for (pid_t pid : pids_) waitpid(pid, nullptr, 0);
  }
  CBusy(const CBusy&) = delete;
  CBusy& operator=(const CBusy&) = delete;

 private:
  std::vector<pid_t> pids_;
};

// The machine's load average and running threads as /proc/loadavg gives them.
std::string LoadAverage() {
  std::ifstream f("/proc/loadavg");
  std::string line;
  std::getline(f, line);
  return line.empty() ? "unknown" : line;
}

void PrintSpread(const char* what, std::vector<double> v) {
  std::sort(v.begin(), v.end());
  std::printf("  %-28s %6.2f / %6.2f / %6.2f\n", what, v.front(), v[v.size() / 2], v.back());
}

// One case at one load: `rounds` rounds in which the two binaries take turns, the one to start
// alternating. False when a run failed.
bool Measure(const std::string& built, const std::string& earlier, const std::string& work,
             const SCase& c, int rounds, int busy) {
  std::vector<double> cpu, wall, cpuBuilt, cpuEarlier, wallBuilt, wallEarlier;
  CBusy load(busy);
  const std::string before = LoadAverage();
  for (int r = 0; r < rounds; ++r) {
    STimes b, e;
    if (r % 2 == 0) {
      b = Run(built, work + "/built", c.wide);
      e = Run(earlier, work + "/earlier", c.wide);
    } else {
      e = Run(earlier, work + "/earlier", c.wide);
      b = Run(built, work + "/built", c.wide);
    }
    if (b.wall < 0 || e.wall < 0) {
      std::printf("  a run failed (%s)\n", b.wall < 0 ? "built" : "earlier");
      return false;
    }
    cpu.push_back(b.cpu / e.cpu);
    wall.push_back(b.wall / e.wall);
    cpuBuilt.push_back(b.cpu);
    cpuEarlier.push_back(e.cpu);
    wallBuilt.push_back(b.wall);
    wallEarlier.push_back(e.wall);
  }
  std::printf(" %s, %s (%d rounds), min / median / max:\n", c.name,
              busy ? (std::to_string(busy) + " busy processes beside").c_str() : "idle", rounds);
  // Other work on the machine counts too: "idle" means no busy processes of the benchmark's.
  std::printf("  /proc/loadavg before and after: %s | %s\n", before.c_str(),
              LoadAverage().c_str());
  PrintSpread("processor time built, s", cpuBuilt);
  PrintSpread("processor time earlier, s", cpuEarlier);
  PrintSpread("wall built, s", wallBuilt);
  PrintSpread("wall earlier, s", wallEarlier);
  PrintSpread("ratio processor time", cpu);
  PrintSpread("ratio wall", wall);
  std::fflush(stdout);
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {  // as `make bench` runs it: nothing to compare with
    std::printf("usage: %s <earlier orvak binary> [rounds] [busy] [folder]\n", argv[0]);
    return 0;
  }
  std::string built = ORVAK_BINARY, earlier = argv[1];
  for (std::string* path : {&built, &earlier}) {
    if (char* full = realpath(path->c_str(), nullptr)) {
      *path = full;
      std::free(full);
    }
  }
  const int rounds = argc > 2 ? std::max(1, std::atoi(argv[2])) : 7;
  const int busy = argc > 3 ? std::max(0, std::atoi(argv[3])) : 6;
  char* folderArgv[] = {argv[0], argc > 4 ? argv[4] : nullptr};
  std::string work = BenchFolder(argc > 4 ? 2 : 1, folderArgv) + "/bench_pass_wait_XXXXXX";
  if (!mkdtemp(&work[0])) {
    std::printf("Cannot make a folder for the runs\n");
    return 1;
  }
  std::printf("Waiting in the worker pools: %s against %s\n", built.c_str(), earlier.c_str());
  int failed = 0;
  for (const SCase& c : kCases) {
    // A clock-seeded run of the built binary leaves the seed that every run then starts from.
    const std::string seeded = work + "/seeded";
    if (std::system(("mkdir -p '" + seeded + "' '" + work + "/built' '" + work + "/earlier'")
                        .c_str()) != 0 ||
        !Write(seeded + "/run.prm", Control("", c.mutation)) ||
        Run(built, seeded, c.wide).wall < 0) {
      std::printf(" %s: the seeding run failed\n", c.name);
      ++failed;
      continue;
    }
    const std::string seed = work + "/seed";
    if (std::rename((seeded + "/r_run/seed").c_str(), seed.c_str()) != 0 ||
        !Write(work + "/built/run.prm", Control(seed, c.mutation)) ||
        !Write(work + "/earlier/run.prm", Control(seed, c.mutation))) {
      std::printf(" %s: cannot keep the seed\n", c.name);
      ++failed;
      continue;
    }
    if (!Measure(built, earlier, work, c, rounds, 0)) ++failed;
    if (busy > 0 && !Measure(built, earlier, work, c, rounds, busy)) ++failed;
    const std::string diff = "diff -rq -x report.txt '" + work + "/built/r_run' '" + work +
                             "/earlier/r_run' > /dev/null";
    std::printf("  files the two wrote: %s\n",
                std::system(diff.c_str()) == 0 ? "the same" : "DIFFERENT");
  }
  if (std::system(("rm -rf '" + work + "'").c_str()) != 0)
    std::fprintf(stderr, "could not remove %s\n", work.c_str());
  return failed ? 1 : 0;
}
