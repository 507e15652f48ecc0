// Creation of a generation's animals: records, identifiers and pedigree entries on the main
// thread, genomes on the animal-creation pool. Each animal's meiosis draws only from its own
// seed, so genomes do not depend on the number of threads. Crossover text goes into one buffer
// per worker, is set aside per work item, and reaches the file after the pool in item order, so
// the crossover file is the same for every thread count.
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <new>
#include <vector>

#include "foundation/memory_use.h"
#include "foundation/messages.h"
#include "foundation/my_rnd.h"
#include "genome/share_count.h"
#include "sim/instantiate.h"
#include "sim/sim_class.h"
#include "system/seed_ahead.h"
#include "system/work_queue.h"

namespace {

// Index in [0, n) from a uniform draw; n-1 when the product rounds up to n.
int DrawIndex(int n) {
  int k = static_cast<int>(MyRnd.genrand_real2() * n);
  return k < n ? k : n - 1;
}

// Moves everything the buffer holds into text, leaving the buffer empty for the next item.
void MoveItemText(CWriteBuffer* buffer, std::vector<char>& text) {
  char* data = nullptr;
  std::size_t size = 0;
  FILE* mem = open_memstream(&data, &size);
  if (!mem) throw std::bad_alloc();
  buffer->Out = mem;
  buffer->Dump();
  buffer->Out = nullptr;
  std::fclose(mem);
  text.assign(data, data + size);
  std::free(data);
}

}  // namespace

template <class T>
void SimClass<T>::Mate(int g, bool randomUnion) {
  const SGenRec& gen = CurPop->Gen[g];
  const int first = gen.First;
  SetGenerationUse("newborns", g);
  AssignSex(g, randomUnion);

  // The animals of the generation, parents first.
  std::vector<SRec<T>*> sires, dams;
  if (randomUnion) {
    for (int k = 0; k < gen.Size; ++k) {
      sires.push_back(CurPop->Sires[DrawIndex(gen.NoSires)]);
      dams.push_back(CurPop->Dams[DrawIndex(gen.NoDams)]);
    }
  } else {
    for (int m = 0; m < NoMating; ++m) {
      for (int k = 0; k < gen.LitterSizes[m]; ++k) {
        sires.push_back(Mating[m].Sire);
        dams.push_back(Mating[m].Dam);
      }
    }
    // The litters must fill the generation's place exactly, or records of another generation
    // would be overwritten.
    if (static_cast<int>(sires.size()) != gen.Size)
      Abort("Pop \"%s\" G%d: the mating list holds %d progeny for a generation of %d\n",
            CurPop->Name, g, static_cast<int>(sires.size()), gen.Size);
  }
  const int count = static_cast<int>(sires.size());

  auto pedEntry = [this](const SRec<T>* parent) {
    SPedRec<T>* e = Inbred.PedIdx[parent->ID];
    return e ? e : &Inbred.UnknownPed;
  };
  for (int k = 0; k < count; ++k) {
    SRec<T>* rec = &CurPop->Anim[first + k];
    rec->ID = ++LastID;
    TakeShareSlot(rec, SharePool, SharePoolUsed, gen.FounderUse);
    rec->NMPrg = rec->NFPrg = 0;
    rec->Gen = g;
    rec->Sire = sires[k];
    rec->Dam = dams[k];

    SPedRec<T>* e = new SPedRec<T>;
    e->Rec = rec;
    e->Sire = pedEntry(rec->Sire);
    e->Dam = pedEntry(rec->Dam);
    e->RedIdx = -1;
    Inbred.PedIdx[rec->ID] = e;
    e->Seq = ++Inbred.NoPed;
    Inbred.Ped[Inbred.NoPed - 1] = e;
    rec->F = -1.0;
  }

  // Genomes on the pool: one seed per animal in record order, drawn before any worker starts.
  CThread_WQ queue(first, first + count, NThread, 256, 8, 3);
  queue.DrawSeeds(MyRnd);
  const int nWorkers = queue.NoThreads;
  const bool crossoverOut = CurPop->OutCrossoverGen && CurPop->OutCrossoverGen[g];
  std::vector<std::vector<SCrossoP>> crossovers(nWorkers, std::vector<SCrossoP>(NoChr));
  std::vector<std::unique_ptr<CWriteBuffer>> buffers(nWorkers);
  if (crossoverOut) {
    for (auto& b : buffers) {
      b = std::make_unique<CWriteBuffer>();
      b->Grow = true;
    }
  }
  if (crossoverOut) CrossoverText.assign(queue.NoItems(), {});
  std::atomic<int> nextWorker{0};
  queue.StartWorkers([&] {
    const int w = nextWorker++;
    CreateAnim_Thread(&queue, crossovers[w].data(), buffers[w].get());
  });
  queue.RunWorkerPass(true);
  queue.Terminate();

  if (crossoverOut) {
    // Items in range order: the order one worker taking every item would give.
    for (const std::vector<char>& text : CrossoverText)
      if (!text.empty()) std::fwrite(text.data(), 1, text.size(), FpCrosso);
    CrossoverText.clear();
    CrossoverText.shrink_to_fit();
    buffers.clear();
    std::fflush(FpCrosso);
  }

  for (int k = 0; k < count; ++k) {
    SRec<T>* rec = &CurPop->Anim[first + k];
    if (rec->Sex == 1) {
      ++rec->Sire->NMPrg;
      ++rec->Dam->NMPrg;
    } else {
      ++rec->Sire->NFPrg;
      ++rec->Dam->NFPrg;
    }
  }
}

template <class T>
void SimClass<T>::CreateAnim_Thread(CThread_WQ* queue, SCrossoP* crossovers,
                                    CWriteBuffer* buffer) {
  CSeedAhead seeded;
  // The item's genomes are taken from the store in one go: the workers do not queue on its lock.
  CGenomeBatch rooms(Genomes, GenomeBytes());
  SWork item;
  while (queue->GetWork(item)) {
    rooms.Reserve(item.Last - item.First);
    for (unsigned long i = item.First; i < item.Last; ++i) {
      SRec<T>* rec = &CurPop->Anim[i];
      CMyRnd& rnd = seeded.For(queue->Seeds, i, item.Last);
      AllocRecChr(rec, &rooms);
      Meiosis(rec, &rnd, crossovers, buffer);
      MrkHomozy(rec);
    }
    if (buffer) MoveItemText(buffer, CrossoverText[item.Id]);
    queue->FinishItem();
  }
}

SIM_INSTANTIATE(void, Mate, (int, bool))
SIM_INSTANTIATE(void, CreateAnim_Thread, (CThread_WQ*, SCrossoP*, CWriteBuffer*))
