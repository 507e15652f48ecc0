#pragma once
// A small genome written out by hand for the genome tests: chromosomes with their loci (kind and
// position), the locus table, index lists, and animals with haplotypes given as code strings.
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "genome/share_count.h"
#include "sim/sim_class.h"

namespace genome_test {

struct LocusSpec {
  char Kind;   // 'M' marker, 'Q' QTL
  double Pos;  // cM
  int Alleles = 4;
};

struct ChromSpec {
  double Len;
  std::vector<LocusSpec> Loci;  // in the order wanted in the locus table
  bool X = false;
};

template <class T>
class Genome {
 public:
  explicit Genome(const std::vector<ChromSpec>& chroms) : sim(std::make_unique<SimClass<T>>()) {
    int total = 0;
    for (const ChromSpec& c : chroms) total += static_cast<int>(c.Loci.size());
    block_.resize(total);
    table_.resize(total);
    chrom_.resize(chroms.size());
    for (auto& c : chrom_) std::memset(static_cast<void*>(&c), 0, sizeof c);
    int h = 0, nm = 0, nq = 0;
    for (std::size_t c = 0; c < chroms.size(); ++c) {
      SChrom<T>& chr = chrom_[c];
      chr.ChrNo = static_cast<int>(c) + 1;
      chr.ChrLen = chroms[c].Len;
      chr.MaleMapScale = chr.FemaleMapScale = 1.0;
      chr.XChr = chroms[c].X;
      chr.MPosStart = chr.QPosStart = 1e-5;
      chr.MPosEnd = chr.QPosEnd = chroms[c].Len;
      std::strcpy(chr.MPosMode, "pd");
      std::strcpy(chr.QPosMode, "pd");
      std::strcpy(chr.NmaMode, "pd");
      std::strcpy(chr.NqaMode, "pd");
      std::strcpy(chr.MafMode, "pd");
      std::strcpy(chr.QafMode, "pd");
      std::strcpy(chr.QaeMode, "rndn");
      chr.Loci = chr.LociInput = table_.data() + h;
      chr.LocusBlock = block_.data() + h;
      for (const LocusSpec& s : chroms[c].Loci) {
        SLocus<T>& l = block_[h];
        l.Type = s.Kind == 'Q' ? 1 : 0;
        l.Pos = s.Pos;
        l.NoAllele = l.NoAlleleInput = static_cast<T>(s.Alleles);
        l.Freq = new double[s.Alleles];
        for (int a = 0; a < s.Alleles; ++a) l.Freq[a] = 1.0 / s.Alleles;
        if (l.Type == 1) l.Effect = new double[s.Alleles]();
        table_[h] = &l;
        if (l.Type == 1) {
          ++chr.NoQTL;
          ++nq;
        } else {
          ++chr.NoMrk;
          ++nm;
        }
        ++h;
      }
      chr.NoMrkInput = chr.NoMrk;
      chr.NoQTLInput = chr.NoQTL;
    }
    mrkIdx_.resize(nm + 1);
    qtlIdx_.resize(nq + 1);
    SimClass<T>& s = *sim;
    s.NoChr = static_cast<int>(chroms.size());
    s.Chrom = chrom_.data();
    s.NoMrk = nm;
    s.NoQTL = nq;
    s.NoLoci = total;
    s.MrkIdx = mrkIdx_.data();
    s.QTLIdx = qtlIdx_.data();
    s.MeanCrossover = 1.0;
    s.GetMrkQTLIdx();
  }

  ~Genome() {
    for (auto& r : recs_) FreeAtReplicateEnd(r.get());
    for (SLocus<T>& l : block_) {
      delete[] l.Effect;
      delete[] l.Freq;
    }
  }

  // The QTL effects: QTL number q (genome order) gets effects e (element c-1 for code c).
  void SetEffects(int q, std::vector<double> e) {
    SLocus<T>* l = sim->Chrom[0].Loci[sim->QTLIdx[q]];
    delete[] l->Effect;
    l->Effect = new double[e.size()];
    for (std::size_t a = 0; a < e.size(); ++a) l->Effect[a] = e[a];
  }

  // A new animal with its own genome and count; haplotypes as digit strings in locus-table order
  // (empty: left unwritten).
  SRec<T>* Animal(const std::string& pat = "", const std::string& mat = "", int sex = 0) {
    recs_.push_back(std::make_unique<SRec<T>>());
    SRec<T>* r = recs_.back().get();
    std::memset(static_cast<void*>(r), 0, sizeof *r);
    counts_.push_back(std::make_unique<unsigned short>(1));
    r->ShareCount = counts_.back().get();
    r->Sex = static_cast<unsigned char>(sex);
    sim->AllocRecChr(r);
    for (std::size_t h = 0; h < pat.size(); ++h) r->PatHap[0][h] = static_cast<T>(pat[h] - '0');
    for (std::size_t h = 0; h < mat.size(); ++h) r->MatHap[0][h] = static_cast<T>(mat[h] - '0');
    return r;
  }

  static std::string Codes(const T* hap, int n) {
    std::string s;
    for (int h = 0; h < n; ++h) s += static_cast<char>('0' + hap[h]);
    return s;
  }

  std::unique_ptr<SimClass<T>> sim;

 private:
  std::vector<SChrom<T>> chrom_;
  std::vector<SLocus<T>> block_;
  std::vector<SLocus<T>*> table_;
  std::vector<int> mrkIdx_, qtlIdx_;
  std::vector<std::unique_ptr<SRec<T>>> recs_;
  std::vector<std::unique_ptr<unsigned short>> counts_;
};

}  // namespace genome_test
