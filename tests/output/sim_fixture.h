#pragma once
// A simulator set up by hand for tests of the breeding and output code: a small genome, one
// recent population with founders and optional later generations, haplotypes with known codes
// and a pedigree of the founders. Everything lives in the fixture's vectors.
#include <array>
#include <cstdio>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "foundation/my_rnd.h"
#include "historical/hp_buffers.h"
#include "sim/sim_class.h"

namespace orvak_test {

// One locus of the test genome.
struct LocusSpec {
  char Kind;      // 'M' marker or 'Q' QTL
  int NoAllele;
};

template <class T>
class SimFixture {
 public:
  explicit SimFixture(const std::vector<std::vector<LocusSpec>>& chromosomes)
      : sim(new SimClass<T>()), pop(new CPopulation<T>()) {
    BuildGenome(chromosomes);
    SimClass<T>& s = *sim;
    s.NThread = 1;
    s.MeanCrossover = 1.0;
    s.UnknownParent.F = -1.0;
    s.Pop = pop.get();
    s.NoPop = 1;
    s.CurPop = pop.get();
    name = "p1";
    pop->Name = &name[0];
    pop->OutGenoMale = pop->OutGenoFemale = true;
    pop->Pmp = 0.5;
    pop->SexMode = SexRandom;
    s.MaleRec = true;
    s.Inbred.UnknownPed.Seq = 0;
    s.Inbred.UnknownPed.RedIdx = 0;
    s.Inbred.NoRedPed = 1;
  }

  ~SimFixture() {
    for (SRec<T>& a : anim) FreeHaps(a);
    for (int k = 0; k < sim->Inbred.NoPed; ++k) delete pedList[k];
  }

  // Generation 0 of nMale males then nFemale females with random codes (fixed seed), and the
  // generations 1..litters.size(): generation g has nSires[g-1] sires and one dam slot per entry
  // of litters[g-1]. Pedigree tables get room for every animal.
  void Populate(int nMale, int nFemale, const std::vector<std::vector<int>>& litters = {},
                const std::vector<int>& nSires = {}, unsigned seed = 7) {
    const int ng = static_cast<int>(litters.size());
    pop->NoGen = ng;
    gens.assign(ng + 1, SGenRec());
    litterStore = litters;
    int total = nMale + nFemale;
    gens[0].Size = total;
    gens[0].First = 0;
    gens[0].Last = total - 1;
    for (int g = 1; g <= ng; ++g) {
      SGenRec& G = gens[g];
      G.NoSires = nSires[g - 1];
      G.NoDams = static_cast<int>(litters[g - 1].size());
      G.LitterSizes = litterStore[g - 1].data();
      G.First = total;
      for (int l : litters[g - 1]) G.Size += l;
      total += G.Size;
      G.Last = total - 1;
    }
    pop->Gen = gens.data();
    pop->NoAnim = total;
    pop->NoFounderMales = nMale;
    pop->NoFounderFemales = nFemale;
    anim.assign(total, SRec<T>());
    pop->Anim = anim.data();
    stat.assign(ng + 2, SGenStat());
    pop->Stat = stat.data();
    genoGen.assign(ng + 1, 1);
    pop->OutGenoGen = genoGen.data();
    crossGen.assign(ng + 1, 0);
    pop->OutCrossoverGen = crossGen.data();

    sharePool.assign(total + 1, 0);
    sim->SharePool = sharePool.data();
    sim->SharePoolUsed = 0;

    std::mt19937 rng(seed);
    for (int i = 0; i < nMale + nFemale; ++i) {
      SRec<T>& a = anim[i];
      a.ID = i + 1;
      a.Sex = i < nMale ? 1 : 0;
      a.HasRec = true;
      a.Sire = a.Dam = &sim->UnknownParent;
      a.F = 0.0;
      sim->AllocRecChr(&a);
      for (int h = 0; h < sim->NoLoci; ++h) {
        std::uniform_int_distribution<int> code(1, loci[h].NoAllele);
        a.PatHap[0][h] = static_cast<T>(code(rng));
        a.MatHap[0][h] = static_cast<T>(code(rng));
      }
      sim->MrkHomozy(&a);
      a.ShareCount = &sharePool[total];
    }
    sim->LastID = nMale + nFemale;

    for (int i = 0; i < nMale; ++i) sires.push_back(&anim[i]);
    for (int i = nMale; i < nMale + nFemale; ++i) dams.push_back(&anim[i]);
    sires.resize(std::max<size_t>(sires.size(), 1));
    dams.resize(std::max<size_t>(dams.size(), 1));
    pop->Sires = sires.data();
    pop->Dams = dams.data();

    // Pedigree: the founders with unknown parents, room for every animal.
    CInbred<T>& in = sim->Inbred;
    pedIdx.assign(total + 1, nullptr);
    pedList.assign(total, nullptr);
    redD.assign(total + 1, 0.0);
    redPed.assign(3 * (total + 1), 0);
    in.PedIdx = pedIdx.data();
    in.Ped = pedList.data();
    in.RedD = redD.data();
    in.RedPed = reinterpret_cast<int(*)[3]>(redPed.data());
    in.NoPed = 0;
    for (int i = 0; i < nMale + nFemale; ++i) {
      SPedRec<T>* e = new SPedRec<T>{++in.NoPed, &in.UnknownPed, &in.UnknownPed, &anim[i], -1};
      pedIdx[anim[i].ID] = e;
      pedList[in.NoPed - 1] = e;
    }
    mating.assign(std::max(nFemale, 1) * 4, SMD<T>());
    sim->Mating = mating.data();
  }

  // Loci of the genome in haplotype order.
  std::vector<LocusSpec> loci;
  std::unique_ptr<SimClass<T>> sim;
  std::unique_ptr<CPopulation<T>> pop;
  std::vector<SRec<T>> anim;
  std::vector<SRec<T>*> sires, dams;
  std::vector<SGenStat> stat;
  std::vector<unsigned char> genoGen, crossGen;

 private:
  void BuildGenome(const std::vector<std::vector<LocusSpec>>& chromosomes) {
    SimClass<T>& s = *sim;
    for (const auto& c : chromosomes) loci.insert(loci.end(), c.begin(), c.end());
    const int n = static_cast<int>(loci.size());
    locusRecs.assign(n, SLocus<T>());
    labels.assign(n, {});
    effects.assign(n, {});
    table.assign(n + 1, nullptr);
    s.NoMrk = s.NoQTL = 0;
    for (int h = 0; h < n; ++h) {
      SLocus<T>& l = locusRecs[h];
      l.Type = loci[h].Kind == 'Q' ? 1 : 0;
      (l.Type ? s.NoQTL : s.NoMrk)++;
      l.NoAllele = l.NoAlleleInput = static_cast<T>(loci[h].NoAllele);
      labels[h].resize(loci[h].NoAllele + 1);
      labels[h][0] = static_cast<unsigned short>(loci[h].NoAllele);
      for (int c = 1; c <= loci[h].NoAllele; ++c) labels[h][c] = static_cast<unsigned short>(c);
      l.Labels = labels[h].data();
      l.MaxLabel = labels[h][0];
      effects[h].resize(loci[h].NoAllele);
      for (int c = 0; c < loci[h].NoAllele; ++c) effects[h][c] = 0.25 * c - 0.1 * h;
      l.Effect = effects[h].data();
      table[h] = &l;
    }
    s.NoLoci = n;
    s.NoChr = static_cast<int>(chromosomes.size());
    chrom.assign(s.NoChr, SChrom<T>());
    int offset = 0;
    for (int c = 0; c < s.NoChr; ++c) {
      SChrom<T>& ch = chrom[c];
      ch.ChrNo = c + 1;
      ch.ChrLen = 100.0;
      ch.MaleMapScale = ch.FemaleMapScale = 1.0;
      ch.Loci = table.data() + offset;
      const int len = static_cast<int>(chromosomes[c].size());
      for (int k = 0; k < len; ++k) {
        locusRecs[offset + k].Pos = 100.0 * (k + 0.5) / len;
        (loci[offset + k].Kind == 'Q' ? ch.NoQTL : ch.NoMrk)++;
      }
      offset += len;
    }
    s.Chrom = chrom.data();
    mrkIdx.assign(s.NoMrk + 1, 0);
    qtlIdx.assign(s.NoQTL + 1, 0);
    s.MrkIdx = mrkIdx.data();
    s.QTLIdx = qtlIdx.data();
    s.GetMrkQTLIdx();
  }

  static void FreeHaps(SRec<T>& a) { FreeHaplotypes(&a); }

  std::string name;
  std::vector<SLocus<T>> locusRecs;
  std::vector<SLocus<T>*> table;
  std::vector<std::vector<unsigned short>> labels;
  std::vector<std::vector<double>> effects;
  std::vector<SChrom<T>> chrom;
  std::vector<int> mrkIdx, qtlIdx;
  std::vector<SGenRec> gens;
  std::vector<std::vector<int>> litterStore;
  std::vector<unsigned short> sharePool;
  std::vector<SPedRec<T>*> pedIdx, pedList;
  std::vector<double> redD;
  std::vector<int> redPed;
  std::vector<SMD<T>> mating;
};

// A temporary file read back whole; closed and removed at the end.
class TempFile {
 public:
  TempFile() : fp_(std::tmpfile()) {}
  ~TempFile() {
    if (fp_) std::fclose(fp_);
  }
  FILE* get() const { return fp_; }
  std::string Content() const {
    std::fflush(fp_);
    std::string s;
    std::rewind(fp_);
    char buf[4096];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, fp_)) > 0) s.append(buf, n);
    std::fseek(fp_, 0, SEEK_END);
    return s;
  }

 private:
  FILE* fp_;
};

}  // namespace orvak_test
