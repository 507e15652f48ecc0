#pragma once
// Warnings raised while a generation runs are collected here and printed after the
// generation's progress line is complete.

#include <cstdio>

class CPrintWarn {
 public:
  static constexpr int kCapacity = 112640;  // buffer size
  static constexpr int kMaxPending = 102400;
  static constexpr int kMaxCall = kCapacity - kMaxPending - 1;  // one call's room

  CPrintWarn();
  ~CPrintWarn();
  CPrintWarn(const CPrintWarn&) = delete;
  CPrintWarn& operator=(const CPrintWarn&) = delete;

  // Appends the formatted text (cut to kMaxCall characters); more than kMaxPending pending
  // characters stop the run. Colour codes are removed when standard output is not a terminal.
  void Warn(const char* fmt, ...) __attribute__((format(printf, 2, 3)));
  // Writes the pending text to standard error as held and, when given, to `file` without
  // colour codes; then nothing is pending.
  void DumpWarn(FILE* file);

  char* Data;
  int Len;
};

extern CPrintWarn PW;
