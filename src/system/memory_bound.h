#pragma once
// The memory a run can still have, and the refusal of a design whose tables cannot fit in it,
// given before the tables are allocated rather than by the system halfway through.
#include <string>
#include <utility>
#include <vector>

#include "system/job_limits.h"

// Heap blocks carry a header and are rounded up; a block of n bytes takes at least n + 8.
constexpr double kHeapBlockOverhead = 8;

// What a design needs at the least, in bytes, by the parts the message names.
struct SMemoryNeed {
  double Loci = 0;        // locus records and allele-frequency tables
  double Records = 0;     // animal records of the recent populations and their slots
  double Historical = 0;  // historical records and haplotypes
  double Total() const { return Loci + Records + Historical; }
};

// The memory this process can still take, in bytes, or -1 when nothing bounds it: the least of
// the address-space and data limits less what the process maps now, of the memory limit of its
// control groups `groups` less what it keeps resident, and of the machine's memory and swap.
// `held` bytes the process has already allocated for the need are counted as free again.
// `what` names the bound that was the least.
double AvailableMemory(std::string& what, double held = 0,
                       const std::vector<SControlGroup>& groups = OwnControlGroups("memory"));

// A size for messages: "1.3 GB" from 0.1 GB on, "52.4 MB" below, "12 kB" below 0.1 MB; `more`
// digits after those.
std::string MemoryFigure(double bytes, int more = 0);
// Two sizes for one message, each as MemoryFigure writes it, with as many more digits as it
// takes to tell them apart.
std::pair<std::string, std::string> MemoryFigures(double a, double b);

// Stops the run, with the figures, when the need exceeds what is available; `held` and
// `groups` as above.
void RefuseBeyondMemory(const SMemoryNeed& need, double held = 0,
                        const std::vector<SControlGroup>& groups = OwnControlGroups("memory"));

// The locus tables of the control file: their bytes are added up before each allocation, and a
// design whose tables cannot fit is refused before they are made.
class CLocusTableBudget {
 public:
  CLocusTableBudget();
  // Adds bytes about to be allocated; refuses the run when the total no longer fits.
  void Add(double bytes);
  double Total() const { return total_; }

 private:
  double total_ = 0;
  double available_;
  std::string what_;
};

// What the locus tables of the control file took (set by the translation), for the check of a
// whole replicate.
extern double LocusTableBytes;
