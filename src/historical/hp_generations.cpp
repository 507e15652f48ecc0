// The historical generations after the first: random mating on one meiosis pool kept for all of
// them, with the two generation buffers swapped every generation.
#include <algorithm>
#include <cstddef>
#include <cstdio>
#include <utility>

#include "foundation/layout.h"
#include "foundation/messages.h"
#include "foundation/my_rnd.h"
#include "foundation/stream_copy.h"
#include "historical/hist_schedule.h"
#include "sim/sim_class.h"
#include "system/work_queue.h"

template <class T>
SRec<T>* SimClass<T>::HPGenerations(SRec<T>* cur, SRec<T>* spare, const int* schedule,
                                    char* types, bool rows) {
  const SHistPop<T>& hp = HistPop;
  const int lastGen = hp.LastGen;
  if (lastGen <= 0) return cur;
  const int room = *std::max_element(hp.Size, hp.Size + hp.NoPoints);
  const int step = lastGen / 10 + 1;
  const bool mutate = Mut.MrkMutRate > 0 || Mut.QTLMutRate > 0;

  HPLocusPos.resize(static_cast<std::size_t>(NoLoci));
  for (int k = 0; k < NoLoci; ++k) HPLocusPos[k] = Chrom[0].Loci[k]->Pos;

  SHPInfo<T> info{};
  CThread_WQ wq(0, static_cast<unsigned long>(room), NThread, 8, 8, 3);
  wq.StartWorkers([&] { MeiosisBase_Thread(&wq, &info, &NoPatCrossover, &NoMatCrossover); });

  int parentMales = hp.NMaleFirst;
  int parentFemales = hp.Size[0] - hp.NMaleFirst;
  int i = 1;  // next listed point
  for (int g = 1; g <= lastGen; ++g) {
    const int n = schedule[g];
    const int males = HistMales(schedule, lastGen, g, hp.NMaleFirst, hp.NMaleLast);
    const int females = n - males;
    const bool rowDue = g % step == 0;
    const bool listed = i < hp.NoPoints && g == hp.Gen[i];
    if (rows && (rowDue || listed) && g != lastGen) {
      Progress(listed ? "*%-5s %8s %8s %8s" : " %-5s %8s %8s %8s", FormatNum(g), FormatNum(n),
               FormatNum(males), FormatNum(females));
    }
    const std::size_t bytes = 2 * static_cast<std::size_t>(n) * NoLoci * sizeof(T);
    info = SHPInfo<T>{spare, cur, males, parentMales, parentFemales, StreamPass(bytes)};
    // Items of exactly 8 offspring; one seed per offspring, drawn here in offspring order.
    wq.Recut(0, static_cast<unsigned long>(n), 8);
    wq.DrawSeeds(MyRnd);
    wq.RunWorkerPass(false);
    if (mutate) Mut.Mutate(spare, n);
    std::swap(cur, spare);
    parentMales = males;
    parentFemales = females;

    const bool monitored =
        MonitorHPHomo && ((MonitorFreq > 0 && g % MonitorFreq == 0) || g == lastGen);
    if (monitored || rowDue || listed) {
      HPHomozygosity(cur, n, males, types);
      if (monitored) SaveHPHomo(g);
      if (rowDue || listed) {
        if (rows && g != lastGen) Progress("   %8.4f   %8.4f\n", HomoMrk, HomoQTL);
        if (listed) ++i;
      }
    }
  }
  wq.Terminate();
  HPLocusPos.clear();
  HPLocusPos.shrink_to_fit();
  return cur;
}

template SRec<unsigned char>* SimClass<unsigned char>::HPGenerations(SRec<unsigned char>*,
                                                                     SRec<unsigned char>*,
                                                                     const int*, char*, bool);
template SRec<unsigned short>* SimClass<unsigned short>::HPGenerations(SRec<unsigned short>*,
                                                                       SRec<unsigned short>*,
                                                                       const int*, char*, bool);
