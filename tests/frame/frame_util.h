#pragma once
// Small helpers shared by the frame tests.
#include <cstdio>
#include <functional>
#include <string>

namespace frame_test {

// What `write` puts into a fresh temporary file.
inline std::string CaptureFile(const std::function<void(FILE*)>& write) {
  FILE* f = std::tmpfile();
  write(f);
  std::fflush(f);
  std::rewind(f);
  std::string out;
  char buf[4096];
  std::size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) out.append(buf, n);
  std::fclose(f);
  return out;
}

inline std::string StripEscapes(std::string s) {
  for (std::size_t p; (p = s.find("\033[")) != std::string::npos;) s.erase(p, s.find('m', p) - p + 1);
  return s;
}

}  // namespace frame_test
