// Minimal message routines; to be completed with colour handling, bounds and the report rules.
#include "foundation/messages.h"

#include <cstdarg>
#include <cstdlib>

#include "foundation/globals.h"

void Info(const char* fmt, ...) {
  va_list ap;
  va_start(ap, fmt);
  vfprintf(stdout, fmt, ap);
  va_end(ap);
}

void InfoRpt(const char*, ...) {}

void Warn(const char* fmt, ...) {
  va_list ap;
  va_start(ap, fmt);
  vfprintf(stderr, fmt, ap);
  va_end(ap);
}

void Abort(const char* fmt, ...) {
  va_list ap;
  va_start(ap, fmt);
  fprintf(stderr, "%s - ", ErrorTag);
  vfprintf(stderr, fmt, ap);
  va_end(ap);
  fprintf(stderr, "Aborted.\n");
  std::exit(1);
}

void Write2Report(char*) {}
