#pragma once
// Wall-clock seconds for the benchmarks, and of whole runs of the program.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

inline double Seconds(std::chrono::steady_clock::time_point since) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

// The shortest wall-clock seconds of `passes` calls of run.
template <class F>
double Best(F run, int passes = 3) {
  double best = 1e30;
  for (int pass = 0; pass < passes; ++pass) {
    auto start = std::chrono::steady_clock::now();
    run();
    best = std::min(best, Seconds(start));
  }
  return best;
}

// Writes `control` into dir/name and runs `binary -o name` in dir, its output discarded;
// returns the seconds it took, or a negative value when the file could not be written or the
// run failed.
inline double TimeProgram(const std::string& binary, const std::string& dir,
                          const std::string& name, const std::string& control) {
  FILE* f = std::fopen((dir + "/" + name).c_str(), "w");
  if (!f) return -1.0;
  std::fputs(control.c_str(), f);
  std::fclose(f);
  const std::string cmd = "cd " + dir + " && " + binary + " -o " + name + " > /dev/null 2>&1";
  const auto start = std::chrono::steady_clock::now();
  const int status = std::system(cmd.c_str());
  const double s = Seconds(start);
  return status == 0 ? s : -1.0;
}
