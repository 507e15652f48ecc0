// A stop of the external_bv exchange that keeps the warnings before it.
#include "breeding/external_bv_stop.h"

#include <sys/wait.h>

#include <csignal>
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

int EndingSignal(int status) {
  if (status == -1) return 0;
  if (WIFSIGNALED(status)) return WTERMSIG(status);
  const int code = WIFEXITED(status) ? WEXITSTATUS(status) : 0;
  return code > 128 && code - 128 < NSIG ? code - 128 : 0;
}
