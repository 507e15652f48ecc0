// The cost of `ebv_est = external_bv` evaluations, on whole runs: a small breeding population
// evaluated by the user's command once per generation, 100 evaluations a run (the founders and
// 99 generations; the command an awk answer in bv.sh, as the manual's sample), from one fixed
// seed file. The program built beside this benchmark ("new") and a baseline build named on the
// command line ("base", the version before a change; scripts/build-baseline builds one from a
// revision) take turns, base first in each pair, each run in a fresh folder of its own, under
// three conditions: the machine as it is ("idle"), beside one spinning process per CPU
// ("loaded"), and beside 3,000 processes that only sleep. Printed per condition and binary: the
// median and the range of the wall time and of the processor time (user + sys of the run and of
// the children it reaped: the watcher, shell and awk of every evaluation), the ratio new / base
// of the medians with their difference per evaluation, beside the 3,000 processes the ratio
// to idle, and /proc/loadavg before and after each condition. Every run's output files
// (report.txt aside) and its last data.tmp and my_bv.txt must be the bytes of the first run of
// the new binary; those that differ are named.
//   bench_external_bv [baseline binary] [pairs (7; without a baseline 3 runs of the new binary)]
// The runs' folders are made under TMPDIR (else /tmp) and removed at the end.
#include <ftw.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "bench_runs.h"

namespace {

constexpr int kEvaluations = 100;  // the founders and the 99 generations of the population
constexpr int kSleepers = 3000;

// The answer: each animal's true breeding value (polygenic plus QTL value, columns 13 and 14).
const char kAnswer[] =
    "awk 'NR == 1 { print \"ID BV\"; next } { printf \"%d %.6f\\n\", $1, $13 + $14 }' "
    "data.tmp > my_bv.txt\n";

// 4 sires and 8 dams, litters of 4 with half of each sex, so that every generation has the
// young animals to replace all parents.
const char kControl[] = R"(title = "external_bv evaluations";
seed = "../bench.seed";
nthread = 1;
nrep = 1;
h2 = 0.3;
qtlh2 = 0.1;
phvar = 1;
begin_hp;
  hg_size = 60 [0] 60 [3];
end_hp;
begin_pop = "p";
  ng = 99;
  begin_founder;
    male [n = 4, pop = "hp"];
    female [n = 8, pop = "hp"];
  end_founder;
  ls = 4;
  pmp = 0.5 /fix;
  ebv_est = external_bv "sh bv.sh";
  sd = ebv;
  begin_popoutput;
    data;
  end_popoutput;
end_pop;
begin_genome;
  begin_chr = 1;
    chrlen = 100;
    nmloci = 10;
    mpos = rnd;
    nma = all 2;
    maf = eql;
    nqloci = 1;
    qpos = rnd;
    nqa = all 2;
    qaf = eql;
    qae = rnd;
  end_chr;
end_genome;
)";

// A seed file in the program's layout, the state made from a fixed number by the generator's
// own initialisation, so that every run, of any build and on any checkout, does the same work.
std::string SeedText() {
  unsigned long w[624];
  w[0] = 20240601UL;
  for (int i = 1; i < 624; ++i)
    w[i] = (1812433253UL * (w[i - 1] ^ (w[i - 1] >> 30)) + i) & 0xffffffffUL;
  std::string text = "State vector for MT19937:\n";
  char word[16];
  for (int i = 0; i < 624; ++i) {
    std::snprintf(word, sizeof word, "%12lu%c", w[i], i % 8 == 7 ? '\n' : ' ');
    text += word;
  }
  return text;
}

// Child processes of the benchmark, each in a session of its own (no run's watcher counts
// them as its command's), killed with their parent (PR_SET_PDEATHSIG), and ended by their
// process numbers when the object goes.
class CChildren {
 public:
  CChildren(int n, void (*body)()) {
    const pid_t parent = getpid();
    std::fflush(stdout);
    for (int i = 0; i < n; ++i) {
      const pid_t pid = fork();
      if (pid < 0) break;
      if (pid == 0) {
        if (prctl(PR_SET_PDEATHSIG, SIGKILL) != 0 || getppid() != parent) _exit(0);
        setsid();
        body();
        _exit(0);
      }
      pids_.push_back(pid);
    }
  }
  ~CChildren() {
    for (pid_t pid : pids_) kill(pid, SIGKILL);
    for (pid_t pid : pids_) waitpid(pid, nullptr, 0);
  }
  CChildren(const CChildren&) = delete;
  CChildren& operator=(const CChildren&) = delete;
  int Started() const { return static_cast<int>(pids_.size()); }

 private:
  std::vector<pid_t> pids_;
};

void Spin() {
  for (volatile unsigned long spin = 0;; spin = spin + 1) {
  }
}

void Sleep() {
  for (;;) pause();
}

long ReadLong(const char* path) {
  std::ifstream in(path);
  long v = -1;
  in >> v;
  return v;
}

// Whether the machine has room for `n` more processes: the threads on it now (from
// /proc/loadavg) plus n and a margin within ulimit -u, pid_max and threads-max. Prints the
// figures.
bool RoomForProcesses(int n) {
  std::ifstream load("/proc/loadavg");
  double a1, a5, a15;
  long running = 0, threads = 0;
  char slash;
  load >> a1 >> a5 >> a15 >> running >> slash >> threads;
  rlimit nproc{};
  getrlimit(RLIMIT_NPROC, &nproc);
  const long pidMax = ReadLong("/proc/sys/kernel/pid_max");
  const long threadsMax = ReadLong("/proc/sys/kernel/threads-max");
  const long need = threads + n + 200;
  const bool ulimitOk = nproc.rlim_cur == RLIM_INFINITY ||
                        static_cast<long>(nproc.rlim_cur) >= need || geteuid() == 0;
  const bool ok = ulimitOk && pidMax >= need && threadsMax >= need;
  std::printf("Room for %d processes: %ld threads now; ulimit -u %s%s, pid_max %ld, "
              "threads-max %ld: %s\n",
              n, threads,
              nproc.rlim_cur == RLIM_INFINITY ? "unlimited"
                                              : std::to_string(nproc.rlim_cur).c_str(),
              geteuid() == 0 ? " (root: not bound)" : "", pidMax, threadsMax,
              ok ? "enough" : "NOT ENOUGH, condition skipped");
  return ok;
}

int RemoveEntry(const char* path, const struct stat*, int, FTW*) { return std::remove(path); }

// The output files (report.txt aside) and the last exchange files of run folder `dir` that
// differ from those of `ref`, in either direction, by their paths in the run folder.
std::vector<std::string> DifferingFiles(const std::string& ref, const std::string& dir) {
  std::vector<std::string> names;
  for (const auto& [a, b] : {std::make_pair(ref, dir), std::make_pair(dir, ref)})
    for (const std::string& n : Differing(a + "/r_run", b + "/r_run"))
      if (std::find(names.begin(), names.end(), "r_run/" + n) == names.end())
        names.push_back("r_run/" + n);
  for (const char* n : {"data.tmp", "my_bv.txt"})
    if (Slurp(ref + "/" + n) != Slurp(dir + "/" + n)) names.push_back(n);
  return names;
}

struct SSide {
  const char* name;
  std::string binary;
};

struct SCondition {
  const char* name;
  std::vector<SRun> runs[2];       // per side
  std::string loadBefore, loadAfter;  // /proc/loadavg around the runs
};

// The machine's load averages and running / all threads, as /proc/loadavg gives them.
std::string LoadAverage() {
  std::ifstream f("/proc/loadavg");
  std::string line;
  std::getline(f, line);
  return line.empty() ? "unknown" : line.substr(0, line.rfind(' '));
}

class CBench {
 public:
  CBench(std::string work, std::vector<SSide> sides) : work_(work), sides_(sides) {}

  // Runs binary `side` in a fresh folder named `tag`; checks it and its outputs against the
  // reference run (the first run of the new binary, which becomes the reference).
  bool Run(int side, const std::string& tag, bool countEvaluations, SRun* run) {
    const std::string dir = work_ + "/" + tag;
    const std::string script =
        std::string(kAnswer) + (countEvaluations ? "echo >> evaluations\n" : "");
    if (mkdir(dir.c_str(), 0755) != 0 || !WriteFile(dir + "/run.prm", kControl) ||
        !WriteFile(dir + "/bv.sh", script)) {
      std::printf("cannot make the run folder %s\n", dir.c_str());
      return false;
    }
    *run = RunOnce(sides_[side].binary, dir, "run.prm");
    if (!run->ok) {
      std::printf("the run of %s in %s failed\n", sides_[side].binary.c_str(), dir.c_str());
      return false;
    }
    if (countEvaluations) {
      const std::string counted = Slurp(dir + "/evaluations");
      const long calls = std::count(counted.begin(), counted.end(), '\n');
      if (calls != kEvaluations) {
        std::printf("%s ran the command %ld times, not %d\n", sides_[side].name, calls,
                    kEvaluations);
        return false;
      }
    }
    if (reference_.empty()) {
      reference_ = tag;
      return true;
    }
    for (const std::string& n : DifferingFiles(work_ + "/" + reference_, dir)) {
      std::printf("  %s: %s differs from that of %s\n", tag.c_str(), n.c_str(),
                  reference_.c_str());
      ++differences_;
    }
    return true;
  }

  // `pairs` turns of every side, base first; false when a run failed.
  bool Measure(SCondition* c, int pairs) {
    c->loadBefore = LoadAverage();
    for (int k = 0; k < pairs; ++k)
      for (int side = static_cast<int>(sides_.size()) - 1; side >= 0; --side) {
        SRun run;
        const std::string tag =
            std::string(c->name) + "_" + sides_[side].name + "_" + std::to_string(k + 1);
        if (!Run(side, tag, false, &run)) return false;
        c->runs[side].push_back(run);
      }
    c->loadAfter = LoadAverage();
    return true;
  }

  int Differences() const { return differences_; }

 private:
  std::string work_, reference_;
  std::vector<SSide> sides_;  // new first, then base when there is one
  int differences_ = 0;
};

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  const std::size_t n = v.size();
  return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

struct SFigures {
  double wall, wallMin, wallMax, cpu, cpuMin, cpuMax;
};

SFigures Figures(const std::vector<SRun>& runs) {
  std::vector<double> wall, cpu;
  for (const SRun& r : runs) {
    wall.push_back(r.wall);
    cpu.push_back(r.cpu);
  }
  return {Median(wall), *std::min_element(wall.begin(), wall.end()),
          *std::max_element(wall.begin(), wall.end()), Median(cpu),
          *std::min_element(cpu.begin(), cpu.end()), *std::max_element(cpu.begin(), cpu.end())};
}

void PrintRow(const char* condition, const char* what, const SFigures& f) {
  std::printf("%-12s %-10s %7.3f  %7.3f-%-7.3f   %7.3f  %7.3f-%.3f\n", condition, what, f.wall,
              f.wallMin, f.wallMax, f.cpu, f.cpuMin, f.cpuMax);
}

// A ratio row: the ratio of the medians, and their difference per evaluation in ms.
void PrintRatio(const char* what, const SFigures& top, const SFigures& bottom) {
  std::printf("%-12s %-10s %7.3f  %+8.2f ms/ev     %7.3f  %+8.2f ms/ev\n", "", what,
              top.wall / bottom.wall, 1e3 * (top.wall - bottom.wall) / kEvaluations,
              top.cpu / bottom.cpu, 1e3 * (top.cpu - bottom.cpu) / kEvaluations);
}

void PrintHeader() {
  std::printf("\n%-12s %-10s %7s  %-15s   %7s  %s\n", "condition", "binary", "wall s",
              "min-max", "cpu s", "min-max");
}

// The rows of one condition: each binary's figures, new / base, and with `idle` each binary's
// ratio to its idle figures.
void PrintCondition(const SCondition& c, const std::vector<SSide>& sides,
                    const SCondition* idle) {
  SFigures f[2];
  for (std::size_t side = sides.size(); side-- > 0;) {
    f[side] = Figures(c.runs[side]);
    PrintRow(side + 1 == sides.size() ? c.name : "", sides[side].name, f[side]);
  }
  if (sides.size() == 2) PrintRatio("new/base", f[0], f[1]);
  if (idle)
    for (std::size_t side = sides.size(); side-- > 0;)
      PrintRatio((std::string(sides[side].name) + "/idle").c_str(), f[side],
                 Figures(idle->runs[side]));
  // Other work on the machine slows the runs too: the idle condition is only as idle as this.
  std::printf("%-12s /proc/loadavg before %s, after %s\n", "", c.loadBefore.c_str(),
              c.loadAfter.c_str());
  std::fflush(stdout);
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<SSide> sides = {{"new", FullPath(ORVAK_BINARY)}};
  if (argc > 1) sides.push_back({"base", FullPath(argv[1])});
  const int pairs = argc > 2 ? std::max(1, std::atoi(argv[2])) : sides.size() == 2 ? 7 : 3;
  const char* tmp = std::getenv("TMPDIR");
  std::string work = std::string(tmp && *tmp ? tmp : "/tmp") + "/bench_external_bv.XXXXXX";
  if (!mkdtemp(&work[0]) || !WriteFile(work + "/bench.seed", SeedText())) {
    std::printf("cannot make a folder for the runs under %s\n", tmp ? tmp : "/tmp");
    return 1;
  }
  const long cpus = sysconf(_SC_NPROCESSORS_ONLN);
  std::printf("external_bv: %d evaluations a run (12 parents, 99 generations, the awk answer), "
              "%d %s\n  new  %s\n",
              kEvaluations, pairs,
              sides.size() == 1 ? "runs" : pairs == 1 ? "pair base, new" : "pairs base, new",
              sides[0].binary.c_str());
  if (sides.size() == 2)
    std::printf("  base %s\n", sides[1].binary.c_str());
  else
    std::printf("  no baseline (usage: %s [baseline binary] [pairs]): absolute figures only\n",
                argv[0]);
  std::printf("loaded: beside %ld spinning processes; 3000-procs: beside %d sleeping ones\n",
              cpus, kSleepers);
  const bool room = RoomForProcesses(kSleepers);
  std::fflush(stdout);

  CBench bench(work, sides);
  SCondition idle{"idle", {}, "", ""}, loaded{"loaded", {}, "", ""},
      crowded{"3000-procs", {}, "", ""};
  bool ok = true;
  // One first run of each binary counts the command's calls and warms the caches.
  for (std::size_t side = 0; ok && side < sides.size(); ++side) {
    SRun run;
    ok = bench.Run(static_cast<int>(side), std::string("first_") + sides[side].name, true, &run);
  }
  if (ok) PrintHeader();
  if (ok && (ok = bench.Measure(&idle, pairs))) PrintCondition(idle, sides, nullptr);
  if (ok) {
    CChildren spinners(static_cast<int>(cpus), Spin);
    if (spinners.Started() < cpus) {
      std::printf("only %d of the %ld spinning processes could be started\n",
                  spinners.Started(), cpus);
      ok = false;
    } else if ((ok = bench.Measure(&loaded, pairs))) {
      PrintCondition(loaded, sides, nullptr);
    }
  }
  if (ok && room) {
    CChildren sleepers(kSleepers, Sleep);
    if (sleepers.Started() < kSleepers)
      std::printf("only %d of the %d sleeping processes could be started: condition skipped\n",
                  sleepers.Started(), kSleepers);
    else if ((ok = bench.Measure(&crowded, pairs)))
      PrintCondition(crowded, sides, &idle);
  }
  std::printf("(medians over the runs; a ratio row gives the ratio of the medians and their "
              "difference per evaluation)\noutput files: %s\n",
              bench.Differences() ? "DIFFERENT (named above)"
              : ok                ? "the same in every run"
                                  : "the same in the runs made before the failed one");
  if (nftw(work.c_str(), RemoveEntry, 16, FTW_DEPTH | FTW_PHYS) != 0)
    std::fprintf(stderr, "could not remove %s\n", work.c_str());
  return ok && bench.Differences() == 0 ? 0 : 1;
}
