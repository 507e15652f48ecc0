#pragma once
// The folder a benchmark writes under: the one named as its first argument, else the folder of
// the benchmark program (the build's disk rather than a temporary folder that may live in
// memory).
#include <unistd.h>

#include <string>

inline std::string BenchFolder(int argc, char** argv) {
  if (argc > 1) return argv[1];
  char self[4096];
  const ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
  if (n <= 0) return ".";
  const std::string path(self, static_cast<std::size_t>(n));
  return path.substr(0, path.rfind('/'));
}
