// A stop of the external_bv exchange that keeps the warnings before it.
#include "breeding/external_bv_stop.h"

#include <cstdarg>
#include <cstdio>

#include "foundation/globals.h"
#include "foundation/messages.h"
#include "foundation/print_warn.h"

void StopExchange(const char* fmt, ...) {
  char text[2000];
  va_list ap;
  va_start(ap, fmt);
  std::vsnprintf(text, sizeof text, fmt, ap);
  va_end(ap);
  PW.DumpWarn(rptfp);
  Abort("%s", text);
}
