// The hand-built simulator of the historical-population tests.
#include "historical/hist_world.h"

#include <algorithm>
#include <cstring>

#include "historical/hist_schedule.h"
#include "historical/hp_buffers.h"

template <class T>
HistWorld<T>::HistWorld(const std::vector<ChromSpec>& chroms, int threads)
    : sim(new SimClass<T>()) {
  SimClass<T>& s = *sim;
  int nLoci = 0;
  for (const auto& c : chroms) nLoci += static_cast<int>(c.pos.size());
  block_.assign(nLoci, SLocus<T>{});
  table_.resize(nLoci);
  freq_.assign(nLoci, {0.5, 0.5});
  chroms_.assign(chroms.size(), SChrom<T>{});
  int k = 0;
  for (std::size_t c = 0; c < chroms.size(); ++c) {
    SChrom<T>& ch = chroms_[c];
    ch.ChrNo = static_cast<int>(c) + 1;
    ch.ChrLen = chroms[c].len;
    ch.MaleMapScale = ch.FemaleMapScale = 1.0;
    ch.XChr = chroms[c].x;
    std::strncpy(ch.NmaMode, chroms[c].nma, sizeof ch.NmaMode - 1);
    ch.CLD = chroms[c].cld;
    ch.Loci = table_.data() + k;
    for (std::size_t i = 0; i < chroms[c].pos.size(); ++i, ++k) {
      SLocus<T>& l = block_[k];
      l.Type = chroms[c].type.empty() ? 0 : static_cast<unsigned char>(chroms[c].type[i]);
      l.NoAlleleInput = l.NoAllele = 2;
      l.Pos = chroms[c].pos[i];
      l.Freq = freq_[k].data();
      l.Labels = new unsigned short[3]{2, 1, 2};
      l.MaxLabel = 2;
      table_[k] = &l;
      (l.Type ? ch.NoQTL : ch.NoMrk) += 1;
    }
    s.NoMrk += ch.NoMrk;
    s.NoQTL += ch.NoQTL;
  }
  s.NoChr = static_cast<int>(chroms.size());
  s.NoLoci = nLoci;
  s.Chrom = chroms_.data();
  mrkIdx_.resize(s.NoMrk + 1);
  qtlIdx_.resize(s.NoQTL + 1);
  s.MrkIdx = mrkIdx_.data();
  s.QTLIdx = qtlIdx_.data();
  s.GetMrkQTLIdx();
  types.resize(nLoci);
  for (int i = 0; i < nLoci; ++i) types[i] = static_cast<char>(table_[i]->Type);
  s.NThread = threads;
  s.MeanCrossover = 1.0;
  s.MonitorHPHomo = false;
  // The mutation operator as the run loop hands it the genome.
  mrkMut_.assign(s.NoMrk + 1, 0);
  qtlMut_.assign(s.NoQTL + 1, 0);
  s.Mut.Loci = table_.data();
  s.Mut.MrkIdx = s.MrkIdx;
  s.Mut.QTLIdx = s.QTLIdx;
  s.Mut.NoMrk = s.NoMrk;
  s.Mut.NoQTL = s.NoQTL;
  s.Mut.NoMrkSlots = 2 * s.NoMrk;
  s.Mut.NoQTLSlots = 2 * s.NoQTL;
  s.Mut.NoThreads = threads;
  s.Mut.MrkMutated = mrkMut_.data();
  s.Mut.QTLMutated = qtlMut_.data();
}

template <class T>
HistWorld<T>::~HistWorld() {
  for (auto& l : block_) delete[] l.Labels;
  for (auto& r : bufA) FreeHaplotypes(&r);
  for (auto& r : bufB) FreeHaplotypes(&r);
}

template <class T>
void HistWorld<T>::SetSchedule(const std::vector<int>& gen, const std::vector<int>& size,
                               int nMaleFirst, int nMaleLast) {
  SHistPop<T>& hp = sim->HistPop;
  hp.NoPoints = static_cast<int>(gen.size());
  std::copy(gen.begin(), gen.end(), hp.Gen);
  std::copy(size.begin(), size.end(), hp.Size);
  hp.LastGen = gen.back();
  hp.NMaleFirst = nMaleFirst;
  hp.NMaleLast = nMaleLast;
  schedule = HistSizeSchedule(hp.Gen, hp.Size, hp.NoPoints);
  int room = *std::max_element(size.begin(), size.end());
  bufA.assign(room, SRec<T>{});
  bufB.assign(room, SRec<T>{});
  for (auto& r : bufA) sim->AllocRecChr(&r);
  for (auto& r : bufB) sim->AllocRecChr(&r);
}

template <class T>
void HistWorld<T>::SampleFirstGeneration() {
  sim->SampleFirstGeneration(bufA.data());
}

template <class T>
SRec<T>* HistWorld<T>::RunGenerations(bool rows) {
  return sim->HPGenerations(bufA.data(), bufB.data(), schedule.data(), types.data(), rows);
}

template class HistWorld<unsigned char>;
template class HistWorld<unsigned short>;
