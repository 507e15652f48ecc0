// The memory use the run names: one step of one generation, or a table of the run.
#include "foundation/memory_use.h"

#include <cstdarg>
#include <cstdio>

namespace {
char memoryUse[256] = "the run's tables";
char usePop[128] = "";
int useRep = 0;
}  // namespace

void SetMemoryUse(const char* fmt, ...) {
  va_list ap;
  va_start(ap, fmt);
  std::vsnprintf(memoryUse, sizeof memoryUse, fmt, ap);
  va_end(ap);
}

const char* MemoryUse() { return memoryUse; }

void SetPopulationUse(const char* pop, int rep) {
  std::snprintf(usePop, sizeof usePop, "%s", pop);
  useRep = rep;
  SetMemoryUse("the tables of population \"%s\" in replicate %d", usePop, rep);
}

void SetGenerationUse(const char* step, int g) {
  SetMemoryUse("the %s of population \"%s\" G%d in replicate %d", step, usePop, g, useRep);
}
