#pragma once
// Wall-clock seconds for the benchmarks.
#include <algorithm>
#include <chrono>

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
