// Allele-frequency files of a population: one line per locus in map order (markers and QTL in
// their own files, a QTL line with the variance of its genotypic values), and with `mafbin` the
// loci per minor-allele-frequency class, tabled after the last generation.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

#include "foundation/globals.h"
#include "foundation/layout.h"
#include "sim/instantiate.h"
#include "sim/sim_class.h"

namespace {

// The minor-allele-frequency table of one file: class counts of every written generation as a
// share of the loci of the kind.
void WriteMafTable(FILE* f, int k, const std::vector<int>& gens, const SGenStat* stat,
                   int* SGenStat::*bins, int nLoci) {
  PrintALineFormat1(80, '-', f, "Distribution of minor allele frequency");
  std::fputs("Bin\\Gen.        ", f);
  for (int g : gens) std::fprintf(f, "%15d ", g);
  std::fputs("\n", f);
  for (int j = 0; j < k; ++j) {
    std::fprintf(f, j < k - 1 ? "%3.2f<= maf <%3.2f  " : "%3.2f<= maf<=%3.2f  ", 0.5 * j / k,
                 0.5 * (j + 1) / k);
    for (int g : gens) {
      const int c = (stat[g].*bins)[j];
      std::fprintf(f, "%6d(%6.2f%%) ", c, 100.0 * c / nLoci);
    }
    std::fputs("\n", f);
  }
}

}  // namespace

template <class T>
void SimClass<T>::SaveAlleleFreq(int first, int last, int gen) {
  CPopulation<T>& p = *CurPop;
  const int k = p.MafBins;
  if (first == 0) {
    if (NoMrk > 0)
      std::fprintf(FpFreqMrk, "%-7s %4s %3s  %s\n", "ID", "Gen", "Chr", "Allele:Freq ...");
    if (NoQTL > 0)
      std::fprintf(FpFreqQTL, "%-7s %4s %3s %-10s  %s\n", "ID", "Gen", "Chr", "Var",
                   "Allele:Freq ...");
  }

  if (p.OutFreqGen[gen]) {
    SGenStat& row = p.Stat[gen];
    if (k > 0) {
      std::fill(row.MAFBinsMrk, row.MAFBinsMrk + k, 0);
      std::fill(row.MAFBinsQTL, row.MAFBinsQTL + k, 0);
    }
    SLocus<T>** table = Chrom[0].Loci;

    // Allele counts of every locus, codes 1 .. NoAllele at offset[h] + code.
    std::vector<size_t> offset(NoLoci + 1, 0);
    for (int h = 0; h < NoLoci; ++h) offset[h + 1] = offset[h] + table[h]->NoAllele + 1;
    std::vector<long long> count(offset[NoLoci], 0);
    for (int r = first; r <= last; ++r) {
      const T* pat = p.Anim[r].PatHap[0];
      const T* mat = p.Anim[r].MatHap[0];
      for (int h = 0; h < NoLoci; ++h) {
        ++count[offset[h] + pat[h]];
        ++count[offset[h] + mat[h]];
      }
    }

    // Variance of each QTL's genotypic values over the generation; a generation of one animal
    // has none and shows 0, as does a rounding error below 0 when all values are equal.
    const int n = last - first + 1;
    std::vector<double> var(NoLoci, 0.0);
    for (int q = 0; q < NoQTL; ++q) {
      const int h = QTLIdx[q];
      const double* e = table[h]->Effect;
      double sum = 0.0, ss = 0.0;
      for (int r = first; r <= last; ++r) {
        const double g = e[p.Anim[r].PatHap[0][h] - 1] + e[p.Anim[r].MatHap[0][h] - 1];
        sum += g;
        ss += g * g;
      }
      var[h] = n > 1 ? std::max(0.0, (ss - sum * sum / n) / (n - 1)) : 0.0;
    }

    const SGenStat& genRow = p.Stat[p.Anim[first].Gen];
    const double D = 2.0 * (genRow.NMale + genRow.NFemale);
    const int genNo = p.Anim[first].Gen;
    int mrkNo = 0, qtlNo = 0, h = 0;
    for (int c = 1; c <= NoChr; ++c) {
      const int nLoci = Chrom[c - 1].NoMrk + Chrom[c - 1].NoQTL;
      for (int i = 0; i < nLoci; ++i, ++h) {
        const SLocus<T>& l = *Chrom[c - 1].Loci[i];
        FILE* f;
        if (l.Type == 0) {
          f = FpFreqMrk;
          std::fprintf(f, "M%-6d %4d %3d ", ++mrkNo, genNo, c);
        } else {
          f = FpFreqQTL;
          std::fprintf(f, "Q%-6d %4d %3d %10.6f ", ++qtlNo, genNo, c, var[h]);
        }
        double maf = l.NoAllele > 1 ? 1.0 : 0.0;
        for (int a = 1; a <= l.NoAllele; ++a) {
          const double fa = count[offset[h] + a] / D;
          if (fa > 0) std::fprintf(f, " %3d:%8.6f", AlleleLabel ? l.Labels[a] : a, fa);
          maf = std::min(maf, fa);
        }
        std::fputs("\n", f);
        if (k > 0) {
          // A frequency table that does not sum to one could give a MAF above 0.5; it is
          // counted in the last class rather than past the end of the table.
          int j = static_cast<int>(std::floor(maf / (0.5 / k) + Epsilon));
          if (j > k - 1) j = k - 1;
          if (j < 0) j = 0;
          int* bins = l.Type == 0 ? row.MAFBinsMrk : row.MAFBinsQTL;
          ++bins[j];
        }
      }
    }
  }

  if (gen == p.NoGen && k > 0) {
    std::vector<int> gens;
    for (int g = 0; g <= p.NoGen; ++g)
      if (p.OutFreqGen[g]) gens.push_back(g);
    if (NoMrk != 0) WriteMafTable(FpFreqMrk, k, gens, p.Stat, &SGenStat::MAFBinsMrk, NoMrk);
    if (NoQTL != 0) WriteMafTable(FpFreqQTL, k, gens, p.Stat, &SGenStat::MAFBinsQTL, NoQTL);
  }
  if (NoMrk > 0) std::fflush(FpFreqMrk);
  if (NoQTL > 0) std::fflush(FpFreqQTL);
}

SIM_INSTANTIATE(void, SaveAlleleFreq, (int, int, int))
