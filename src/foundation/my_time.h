#pragma once
// Lap timer over the elapsed real time in clock ticks.
#include <sys/times.h>

#include <cstddef>
#include <cstdio>

class CMyTime {
 public:
  CMyTime();  // marks the present

  // Formats the time since the mark as hh:mm:ss into Text, sets a new mark, returns Text.
  const char* PrintTime_Str();
  // Writes the formatted caption to standard output (whatever out is) and to rpt when given,
  // then the elapsed time and a newline to out and rpt; flushes both.
  void PrintTime(FILE* rpt, FILE* out, const char* fmt, ...) __attribute__((format(printf, 4, 5)));

  struct tms Tms;
  clock_t Mark;
  clock_t Elapsed;
  char Text[200];
};

// "hh:mm:ss" for a number of whole seconds; hours take more than two digits from 100 on.
void FormatElapsed(long long seconds, char* text, std::size_t size);
