#pragma once
#include <cstdio>
#include <string>

template <class F>
std::string CaptureFile(F write) {
  FILE* fp = std::tmpfile();
  write(fp);
  std::fflush(fp);
  std::rewind(fp);
  std::string text;
  char buf[4096];
  std::size_t got;
  while ((got = std::fread(buf, 1, sizeof buf, fp)) > 0) text.append(buf, got);
  std::fclose(fp);
  return text;
}
