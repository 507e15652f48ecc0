// The hand-built simulator of these tests.
#include "hpx_world.h"

#include <algorithm>

#include "historical/hp_buffers.h"

ChrSpec EvenChr(double len, int nMrk, int nQTL, unsigned char cld) {
  ChrSpec c{len, {}, cld};
  const int n = nMrk + nQTL;
  std::vector<int> type(static_cast<std::size_t>(n), 0);
  // QTL spread among the markers: at 1, 1 + step, 1 + 2 step, ... (wrapping onto free places).
  const int step = nQTL > 0 ? std::max(1, n / nQTL) : 1;
  for (int i = 0, k = n > 1 ? 1 : 0; i < nQTL; ++i, k = (k + step) % n) {
    while (type[static_cast<std::size_t>(k)] == 1) k = (k + 1) % n;
    type[static_cast<std::size_t>(k)] = 1;
  }
  for (int k = 0; k < n; ++k)
    c.loci.push_back({type[static_cast<std::size_t>(k)], len * (k + 0.5) / n, {0.5, 0.5}});
  return c;
}

template <class T>
HpxWorld<T>::HpxWorld(const std::vector<ChrSpec>& chroms, int nRecs, int threads)
    : sim(new SimClass<T>()) {
  SimClass<T>& s = *sim;
  int nLoci = 0;
  for (const auto& c : chroms) nLoci += static_cast<int>(c.loci.size());
  block_.assign(static_cast<std::size_t>(nLoci), SLocus<T>{});
  table_.resize(static_cast<std::size_t>(nLoci));
  freq_.reserve(static_cast<std::size_t>(nLoci));
  chroms_.assign(chroms.size(), SChrom<T>{});
  int k = 0;
  for (std::size_t c = 0; c < chroms.size(); ++c) {
    SChrom<T>& ch = chroms_[c];
    ch.ChrNo = static_cast<int>(c) + 1;
    ch.ChrLen = chroms[c].len;
    ch.MaleMapScale = chroms[c].maleScale;
    ch.FemaleMapScale = chroms[c].femaleScale;
    ch.CLD = chroms[c].cld;
    ch.Loci = ch.LociInput = table_.data() + k;
    for (const LocusSpec& spec : chroms[c].loci) {
      SLocus<T>& l = block_[static_cast<std::size_t>(k)];
      freq_.push_back(spec.freq);
      l.Type = static_cast<unsigned char>(spec.type);
      l.NoAlleleInput = l.NoAllele = static_cast<T>(spec.freq.size());
      l.Pos = spec.pos;
      l.Freq = freq_.back().data();
      table_[static_cast<std::size_t>(k++)] = &l;
      (l.Type ? ch.NoQTL : ch.NoMrk) += 1;
    }
    ch.NoMrkInput = ch.NoMrk;
    ch.NoQTLInput = ch.NoQTL;
    s.NoMrk += ch.NoMrk;
    s.NoQTL += ch.NoQTL;
  }
  s.NoChr = static_cast<int>(chroms.size());
  s.NoLoci = nLoci;
  s.Chrom = chroms_.data();
  mrkIdx_.resize(static_cast<std::size_t>(s.NoMrk) + 1);
  qtlIdx_.resize(static_cast<std::size_t>(s.NoQTL) + 1);
  s.MrkIdx = mrkIdx_.data();
  s.QTLIdx = qtlIdx_.data();
  s.GetMrkQTLIdx();
  s.NThread = threads;
  s.MafThrMrk = s.MafThrQTL = -1;
  s.AscertBias1 = s.AscertBias2 = -1;
  s.NMrkSel = s.NQTLSel = -1;

  SHistPop<T>& hp = s.HistPop;
  hp.NoPoints = 1;
  hp.Gen[0] = 0;
  hp.Size[0] = nRecs;
  hp.LastGen = 0;
  hp.NMaleFirst = hp.NMaleLast = nRecs / 2;
  recs.assign(static_cast<std::size_t>(nRecs), SRec<T>{});
  for (auto& r : recs) {
    s.AllocRecChr(&r);
    std::fill(r.PatHap[0], r.PatHap[0] + nLoci, T(1));
    std::fill(r.MatHap[0], r.MatHap[0] + nLoci, T(1));
  }
}

template <class T>
HpxWorld<T>::~HpxWorld() {
  for (auto& r : recs) FreeHaplotypes(&r);
  if (sim->NoChr > 0 && sim->Chrom[0].LociSelected) delete[] sim->Chrom[0].LociSelected;
}

template <class T>
std::vector<T> HpxWorld<T>::Genome(int i) const {
  const SRec<T>& r = recs[static_cast<std::size_t>(i)];
  std::vector<T> g(r.PatHap[0], r.PatHap[0] + sim->NoLoci);
  g.insert(g.end(), r.MatHap[0], r.MatHap[0] + sim->NoLoci);
  return g;
}

template <class T>
void HpxWorld<T>::Set(int i, int h, int pat, int mat) {
  recs[static_cast<std::size_t>(i)].PatHap[0][h] = static_cast<T>(pat);
  recs[static_cast<std::size_t>(i)].MatHap[0][h] = static_cast<T>(mat);
}

template class HpxWorld<unsigned char>;
template class HpxWorld<unsigned short>;
