// The least memory of a replicate, and what the process can have.
#include "app/run_memory.h"

#include <sys/resource.h>
#include <sys/sysinfo.h>
#include <unistd.h>

#include <cstdarg>
#include <cstdio>

#include "foundation/messages.h"
#include "sim/sim_class.h"

namespace {

// What the process maps now, in bytes: its whole address space (field 0 of /proc/self/statm)
// or its data and stack (field 5); 0 when it cannot be read.
double MappedNow(int field) {
  FILE* fp = std::fopen("/proc/self/statm", "r");
  if (!fp) return 0;
  unsigned long pages[7] = {};
  for (unsigned long& p : pages)
    if (std::fscanf(fp, "%lu", &p) != 1) break;
  std::fclose(fp);
  return static_cast<double>(pages[field]) * static_cast<double>(sysconf(_SC_PAGESIZE));
}

std::string Gigabytes(double bytes) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.1f GB", bytes / 1e9);
  return buf;
}

char memoryUse[256] = "the run's tables";

// Heap blocks carry a header and are rounded up; a block of n bytes takes at least n + 8.
constexpr double kBlockOverhead = 8;

}  // namespace

template <class T>
SMemoryNeed LeastReplicateMemory(const SimClass<T>& sim) {
  SMemoryNeed need;
  // Every animal has a record and a candidate slot; every newborn a share count and a flag.
  const double perRecord = sizeof(SRec<T>) + sizeof(SRec<T>*);
  const double perNewborn = sizeof(unsigned short) + 1;
  for (int p = 0; p < sim.NoPop; ++p) {
    const CPopulation<T>& pop = sim.Pop[p];
    int smallest = -1;  // the smallest litter a dam can have
    for (int c = 0; c < pop.NoLitterClasses; ++c) {
      const bool possible = pop.NoLitterClasses == 1 || pop.LitterProb[c] > 0;
      if (possible && (smallest < 0 || pop.LitterSize[c] < smallest)) smallest = pop.LitterSize[c];
    }
    double newborn = 0;
    for (int g = 1; g <= pop.NoGen; ++g)
      newborn += static_cast<double>(pop.Gen[g].NoDams) * (smallest > 0 ? smallest : 0);
    const double founders = static_cast<double>(pop.NoFounderMales) + pop.NoFounderFemales;
    need.Records += (founders + newborn) * perRecord + newborn * perNewborn;
  }
  int room = 0;
  for (int i = 0; i < sim.HistPop.NoPoints; ++i)
    if (sim.HistPop.Size[i] > room) room = sim.HistPop.Size[i];
  // Two buffers of `room` records, each record with two haplotypes of every locus.
  const double haplotypes = 2 * (static_cast<double>(sim.NoLoci) * sizeof(T) +
                                 sim.NoChr * sizeof(T*) + 2 * kBlockOverhead);
  need.Historical = 2.0 * room * (sizeof(SRec<T>) + haplotypes);
  return need;
}

double AvailableMemory(std::string& what) {
  struct sysinfo si;
  double best = -1;
  if (sysinfo(&si) == 0) {
    best = (static_cast<double>(si.totalram) + static_cast<double>(si.totalswap)) * si.mem_unit;
    what = "the machine's memory and swap";
  }
  const struct {
    int resource;
    int statmField;
    const char* name;
  } limits[] = {{RLIMIT_AS, 0, "the address-space limit"},
                {RLIMIT_DATA, 5, "the data-size limit"}};
  for (const auto& l : limits) {
    struct rlimit rl;
    if (getrlimit(l.resource, &rl) != 0 || rl.rlim_cur == RLIM_INFINITY) continue;
    const double left = static_cast<double>(rl.rlim_cur) - MappedNow(l.statmField);
    if (best < 0 || left < best) {
      best = left > 0 ? left : 0;
      what = l.name;
    }
  }
  return best;
}

void RefuseDesignBeyondMemory(const SMemoryNeed& need) {
  std::string what;
  const double available = AvailableMemory(what);
  if (available < 0 || need.Total() <= available) return;
  Abort("A replicate of this design needs at least %s of memory (animal records %s, historical "
        "population %s); this run can have at most %s (%s).\n",
        Gigabytes(need.Total()).c_str(), Gigabytes(need.Records).c_str(),
        Gigabytes(need.Historical).c_str(), Gigabytes(available).c_str(), what.c_str());
}

void SetMemoryUse(const char* fmt, ...) {
  va_list ap;
  va_start(ap, fmt);
  std::vsnprintf(memoryUse, sizeof memoryUse, fmt, ap);
  va_end(ap);
}

const char* MemoryUse() { return memoryUse; }

namespace {
char usePop[128] = "";
int useRep = 0;
}  // namespace

void SetPopulationUse(const char* pop, int rep) {
  std::snprintf(usePop, sizeof usePop, "%s", pop);
  useRep = rep;
  SetMemoryUse("the tables of population \"%s\" in replicate %d", usePop, rep);
}

void SetGenerationUse(const char* step, int g) {
  SetMemoryUse("the %s of population \"%s\" G%d in replicate %d", step, usePop, g, useRep);
}

template SMemoryNeed LeastReplicateMemory(const SimClass<unsigned char>&);
template SMemoryNeed LeastReplicateMemory(const SimClass<unsigned short>&);
