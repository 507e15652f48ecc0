// The memory a process can still have: its limits, what it maps, and the machine's memory.
#include "system/memory_bound.h"

#include <sys/resource.h>
#include <sys/sysinfo.h>
#include <unistd.h>

#include <cstdio>

#include "foundation/messages.h"

double LocusTableBytes = 0;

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

}  // namespace

double AvailableMemory(std::string& what, double held,
                       const std::vector<SControlGroup>& groups) {
  struct sysinfo si;
  double best = -1;
  if (sysinfo(&si) == 0) {
    best = (static_cast<double>(si.totalram) + static_cast<double>(si.totalswap)) * si.mem_unit;
    what = "the machine's memory and swap";
  }
  // A control group counts the pages its processes keep resident (field 1).
  std::string group;
  const double groupLimit = JobMemoryLimit(groups, group);
  if (groupLimit > 0) {
    const double left = groupLimit - MappedNow(1) + held;
    if (best < 0 || left < best) {
      best = left > 0 ? left : 0;
      what = group;
    }
  }
  const struct {
    int resource;
    int statmField;
    const char* name;
  } limits[] = {{RLIMIT_AS, 0, "the address-space limit, ulimit -v"},
                {RLIMIT_DATA, 5, "the data-size limit, ulimit -d"}};
  for (const auto& l : limits) {
    struct rlimit rl;
    if (getrlimit(l.resource, &rl) != 0 || rl.rlim_cur == RLIM_INFINITY) continue;
    const double left = static_cast<double>(rl.rlim_cur) - MappedNow(l.statmField) + held;
    if (best < 0 || left < best) {
      best = left > 0 ? left : 0;
      what = l.name;
    }
  }
  return best;
}

std::string MemoryFigure(double bytes, int more) {
  char buf[64];
  if (bytes >= 1e8)
    std::snprintf(buf, sizeof buf, "%.*f GB", 1 + more, bytes / 1e9);
  else if (bytes >= 1e5)
    std::snprintf(buf, sizeof buf, "%.*f MB", 1 + more, bytes / 1e6);
  else
    std::snprintf(buf, sizeof buf, "%.*f kB", more, bytes / 1e3);
  return buf;
}

std::pair<std::string, std::string> MemoryFigures(double a, double b) {
  std::pair<std::string, std::string> figures(MemoryFigure(a), MemoryFigure(b));
  // Nine more digits reach single bytes in GB.
  for (int more = 1; more <= 9 && a != b && figures.first == figures.second; ++more)
    figures = {MemoryFigure(a, more), MemoryFigure(b, more)};
  return figures;
}

namespace {

[[noreturn]] void Refuse(const SMemoryNeed& need, double available, const std::string& what) {
  std::string parts;
  const struct {
    const char* name;
    double bytes;
  } named[] = {{"locus tables", need.Loci},
               {"animal records", need.Records},
               {"historical population", need.Historical}};
  for (const auto& n : named) {
    if (n.bytes <= 0) continue;
    parts += (parts.empty() ? "" : ", ") + std::string(n.name) + " " + MemoryFigure(n.bytes);
  }
  const auto figures = MemoryFigures(need.Total(), available);
  Abort("A replicate of this design needs at least %s of memory (%s); this run can have at "
        "most %s (%s).\nThe figure counts only the tables the parameters fix: at its peak a run "
        "often takes twice as much.\n",
        figures.first.c_str(), parts.c_str(), figures.second.c_str(), what.c_str());
}

}  // namespace

void RefuseBeyondMemory(const SMemoryNeed& need, double held,
                        const std::vector<SControlGroup>& groups) {
  std::string what;
  const double available = AvailableMemory(what, held, groups);
  if (available >= 0 && need.Total() > available) Refuse(need, available, what);
}

CLocusTableBudget::CLocusTableBudget() { available_ = AvailableMemory(what_); }

void CLocusTableBudget::Add(double bytes) {
  total_ += bytes;
  if (available_ < 0 || total_ <= available_) return;
  SMemoryNeed need;
  need.Loci = total_;
  Refuse(need, available_, what_);
}
