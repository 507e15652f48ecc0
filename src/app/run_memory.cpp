// The least memory of a replicate, and what the process can have.
#include "app/run_memory.h"

#include <sys/resource.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "foundation/messages.h"
#include "foundation/run_stop.h"
#include "sim/sim_class.h"
#include "system/work_queue.h"

namespace {

// What every replicate makes for its loci beyond the tables of the translation: the frequency
// tables of allele numbers drawn per replicate (at the smallest number of the list) and the
// allele labels of every locus.
template <class T>
double ReplicateLocusTables(const SimClass<T>& sim) {
  double bytes = 0;
  for (int c = 0; c < sim.NoChr; ++c) {
    const SChrom<T>& chr = sim.Chrom[c];
    const SLocus<T>* locus = chr.LocusBlock;  // its markers, then its QTL
    for (int kind = 0; kind < 2; ++kind) {
      const int n = kind == 0 ? chr.NoMrk : chr.NoQTL;
      const char* mode = kind == 0 ? chr.NmaMode : chr.NqaMode;
      const int listed = kind == 0 ? chr.NmaCount : chr.NqaCount;
      const int least = kind == 0 ? chr.NmaList[0] : chr.NqaList[0];  // the list is sorted
      const bool drawn =
          listed > 0 && (std::strcmp(mode, "rnd") == 0 || std::strcmp(mode, "rnd1") == 0);
      for (int k = 0; k < n; ++k, ++locus) {
        const double alleles = drawn ? least : locus->NoAlleleInput;
        if (drawn) bytes += alleles * sizeof(double) + kHeapBlockOverhead;
        bytes += (alleles + 1) * sizeof(unsigned short) + kHeapBlockOverhead;
      }
    }
  }
  return bytes;
}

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
  need.Loci = LocusTableBytes + ReplicateLocusTables(sim);
  const double haplotypes = 2 * (static_cast<double>(sim.NoLoci) * sizeof(T) +
                                 sim.NoChr * sizeof(T*) + 2 * kHeapBlockOverhead);
  need.Historical = 2.0 * room * (sizeof(SRec<T>) + haplotypes);
  return need;
}

void RefuseDesignBeyondMemory(const SMemoryNeed& need) {
  // The translation's locus tables are allocated already: what they take is counted as
  // available again.
  RefuseBeyondMemory(need, LocusTableBytes);
}

void AbortThreadStart(const CThreadStartFailed& e) {
  std::string limits;
  struct rlimit rl;
  if (getrlimit(RLIMIT_AS, &rl) == 0 && rl.rlim_cur != RLIM_INFINITY)
    limits += "; the address space is limited to " +
              MemoryFigure(static_cast<double>(rl.rlim_cur)) + " (ulimit -v)";
  if (getrlimit(RLIMIT_NPROC, &rl) == 0 && rl.rlim_cur != RLIM_INFINITY)
    limits += "; the user may run " + std::to_string(rl.rlim_cur) +
              " processes and threads (ulimit -u)";
  Abort("Could not start %d worker threads; %s.\nThe memory or the threads this process may "
        "have ran out%s. Lower nthread (with nthread = n a run has up to 2n+1 threads, each "
        "worker with a stack of %d MB) or the size of the design, or raise the limit.\n",
        e.Threads(), e.Reason(), limits.c_str(),
        static_cast<int>(kWorkerStackBytes >> 20));
}

template SMemoryNeed LeastReplicateMemory(const SimClass<unsigned char>&);
template SMemoryNeed LeastReplicateMemory(const SimClass<unsigned short>&);
