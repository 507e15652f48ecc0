// Lap timer.
#include "foundation/my_time.h"

#include <unistd.h>

#include <cstdarg>

CMyTime::CMyTime() : Tms(), Mark(times(&Tms)), Elapsed(0), Text{} {}

void FormatElapsed(long long seconds, char* text, std::size_t size) {
  long long s = seconds, m = 0, h = 0;
  if (s >= 60) {
    m = s / 60;
    s %= 60;
  }
  if (m >= 60) {
    h = m / 60;
    m %= 60;
  }
  std::snprintf(text, size, "%02lld:%02lld:%02lld", h, m, s);
}

const char* CMyTime::PrintTime_Str() {
  clock_t now = times(&Tms);
  Elapsed = now - Mark;
  long ticks = sysconf(_SC_CLK_TCK);
  FormatElapsed(static_cast<long long>(Elapsed) / (ticks > 0 ? ticks : 100), Text, sizeof Text);
  Mark = now;
  return Text;
}

void CMyTime::PrintTime(FILE* rpt, FILE* out, const char* fmt, ...) {
  va_list ap;
  va_start(ap, fmt);
  if (rpt) {
    va_list again;
    va_copy(again, ap);
    std::vfprintf(rpt, fmt, again);
    va_end(again);
  }
  std::vfprintf(stdout, fmt, ap);
  va_end(ap);
  PrintTime_Str();
  std::fprintf(out, "%s\n", Text);
  if (rpt) std::fprintf(rpt, "%s\n", Text);
  std::fflush(out);
  if (rpt) std::fflush(rpt);
}
