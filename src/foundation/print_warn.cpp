// The deferred-warning collector.
#include "foundation/print_warn.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <vector>

#include "foundation/console.h"
#include "foundation/globals.h"
#include "foundation/messages.h"

CPrintWarn PW;

CPrintWarn::CPrintWarn() : Data(new char[kCapacity]), Len(0) { Data[0] = '\0'; }

CPrintWarn::~CPrintWarn() { delete[] Data; }

void CPrintWarn::Warn(const char* fmt, ...) {
  char* start = Data + Len;
  va_list ap;
  va_start(ap, fmt);
  int n = std::vsnprintf(start, static_cast<std::size_t>(kMaxCall) + 1, fmt, ap);
  va_end(ap);
  if (n < 0) n = 0;
  if (n > kMaxCall) n = kMaxCall;
  Len += n;
  if (Len > kMaxPending) Abort("Too many warning messages!");
  if (!IsTerminal) {
    RemoveColourCodes(start);
    Len = static_cast<int>(start - Data) + static_cast<int>(std::strlen(start));
  }
}

void CPrintWarn::DumpWarn(FILE* file) {
  if (Len == 0) return;
  EndProgressLine();
  std::fflush(stdout);  // the warnings follow the progress line they belong to
  std::fwrite(Data, 1, static_cast<std::size_t>(Len), stderr);
  if (file) {
    std::vector<char> copy(Data, Data + Len + 1);
    RemoveColourCodes(copy.data());
    std::fputs(copy.data(), file);
  }
  Len = 0;
  Data[0] = '\0';
  DropBrokenConsole();
}
