#pragma once
// Whole runs of the program for the benchmarks that compare two binaries: one run with its
// resource use, the control files, and the output files that differ between two runs.
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "bench_clock.h"

struct SRun {
  bool ok = false;
  double cpu = 0, wall = 0;  // seconds
  double maxRssMiB = 0;
  long voluntary = 0, involuntary = 0;
};

// Runs `binary -o control` in dir and takes its resource use from wait4.
inline SRun RunOnce(const std::string& binary, const std::string& dir,
                    const std::string& control) {
  SRun run;
  std::fflush(stdout);  // or the child's freopen writes it out again
  const auto start = std::chrono::steady_clock::now();
  const pid_t pid = fork();
  if (pid < 0) return run;
  if (pid == 0) {
    if (chdir(dir.c_str()) != 0) _exit(127);
    if (!std::freopen("/dev/null", "w", stdout) || !std::freopen("/dev/null", "w", stderr))
      _exit(127);
    execl(binary.c_str(), binary.c_str(), "-o", control.c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }
  int status = 0;
  rusage use{};
  if (wait4(pid, &status, 0, &use) != pid) return run;
  run.wall = Seconds(start);
  auto secs = [](const timeval& t) { return t.tv_sec + t.tv_usec * 1e-6; };
  run.cpu = secs(use.ru_utime) + secs(use.ru_stime);
  run.maxRssMiB = use.ru_maxrss / 1024.0;
  run.voluntary = use.ru_nvcsw;
  run.involuntary = use.ru_nivcsw;
  run.ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;
  return run;
}

inline bool WriteFile(const std::string& path, const std::string& text) {
  FILE* f = std::fopen(path.c_str(), "w");
  if (!f) return false;
  const bool ok = std::fputs(text.c_str(), f) >= 0;
  return std::fclose(f) == 0 && ok;
}

inline std::string Slurp(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The files of folder a that differ from those of folder b (report.txt aside), by name.
inline std::vector<std::string> Differing(const std::string& a, const std::string& b) {
  std::vector<std::string> names, differ;
  const std::string list = "ls " + a + " > " + a + ".list";
  if (std::system(list.c_str()) != 0) return {"(cannot list " + a + ")"};
  std::ifstream in(a + ".list");
  for (std::string n; std::getline(in, n);)
    if (n != "report.txt") names.push_back(n);
  for (const std::string& n : names)
    if (Slurp(a + "/" + n) != Slurp(b + "/" + n)) differ.push_back(n);
  return differ;
}

// The full path of a binary, so that runs can start in folders of their own.
inline std::string FullPath(const std::string& path) {
  char* p = realpath(path.c_str(), nullptr);
  if (!p) return path;
  std::string s(p);
  std::free(p);
  return s;
}
