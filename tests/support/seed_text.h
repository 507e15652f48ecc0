#pragma once
// The text of a seed file as a run writes it, for tests that start a run from a seed of their own.
#include <cstdio>
#include <string>

namespace orvak_test {

// A saved generator state whose 624 words are first, first + 1, ..., eight to a line.
inline std::string SeedText(unsigned long first) {
  std::string text = "State vector for MT19937:\n";
  for (int i = 0; i < 624; ++i) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "%12lu", first + i);
    text += buf;
    text += i % 8 == 7 ? "\n" : " ";
  }
  return text;
}

}  // namespace orvak_test
