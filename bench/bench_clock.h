#pragma once
// Wall-clock seconds for the benchmarks.
#include <chrono>

inline double Seconds(std::chrono::steady_clock::time_point since) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}
