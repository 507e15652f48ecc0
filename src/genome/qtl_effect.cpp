// QTL allele effects of a replicate: effect arrays sized to the alleles the last historical
// generation carries, the allele-count statistics, and the draws of the effects.
#include <cmath>
#include <cstdio>
#include <cstring>

#include "foundation/layout.h"
#include "foundation/my_rnd.h"
#include "sim/instantiate.h"
#include "sim/sim_class.h"

template <class T>
void SimClass<T>::AllocQAEffectMem() {
  int singleMrk = 0, singleQTL = 0;
  for (int c = 0; c < NoChr; ++c) {
    SChrom<T>& chr = Chrom[c];
    chr.NoMrkNonSeg = chr.NoQTLNonSeg = 0;
    for (int k = 0; k < chr.NoMrk + chr.NoQTL; ++k) {
      SLocus<T>* l = chr.Loci[k];
      if (l->Type == 1) {
        delete[] l->Effect;
        l->Effect = new double[l->NoAllele]();
      }
      if (l->NoAllele != 1) continue;
      if (l->Type == 1) {
        ++chr.NoQTLNonSeg;
        ++singleQTL;
      } else {
        ++chr.NoMrkNonSeg;
        ++singleMrk;
      }
    }
  }
  const int segMrk = NoMrk - singleMrk, segQTL = NoQTL - singleQTL;
  std::printf("   No. segregating markers  : %-7s out of %s\n", FormatNum(segMrk),
              FormatNum(NoMrk));
  std::printf("   No. segregating QTL      : %-7s out of %s\n", FormatNum(segQTL),
              FormatNum(NoQTL));
  std::fflush(stdout);
  RepSumLHG[0].Sum += segMrk;
  RepSumLHG[0].SumSq += static_cast<double>(segMrk) * segMrk;
  RepSumLHG[1].Sum += segQTL;
  RepSumLHG[1].SumSq += static_cast<double>(segQTL) * segQTL;
}

template <class T>
void SimClass<T>::SampleQAEffect() {
  AvgAlleleQTL = AvgAlleleMrk = AvgAllele = 0;
  MaxAlleleQTL = MinAlleleQTL = MaxAlleleMrk = MinAlleleMrk = MaxAllele = MinAllele = 0;
  double sumQ = 0, sumM = 0;
  int maxQ = 0, maxM = 0, minQ = 10000000, minM = 10000000;
  SLocus<T>** table = NoChr > 0 ? Chrom[0].Loci : nullptr;
  for (int h = 0; h < NoLoci; ++h) {
    const int a = table[h]->NoAllele;
    if (table[h]->Type == 1) {
      sumQ += a;
      if (a > maxQ) maxQ = a;
      if (a < minQ) minQ = a;
    } else {
      sumM += a;
      if (a > maxM) maxM = a;
      if (a < minM) minM = a;
    }
  }
  if (NoQTL > 0) {
    AvgAlleleQTL = sumQ / NoQTL;
    MaxAlleleQTL = maxQ;
    MinAlleleQTL = minQ;
  }
  if (NoMrk > 0) {
    AvgAlleleMrk = sumM / NoMrk;
    MaxAlleleMrk = maxM;
    MinAlleleMrk = minM;
  }
  if (NoLoci > 0) {
    AvgAllele = (sumQ + sumM) / NoLoci;
    MaxAllele = maxQ > maxM ? maxQ : maxM;
    MinAllele = minQ < minM ? minQ : minM;
  }
  if (NoQTL == 0) return;

  // The draws are scaled so that their root mean square matches the requested variance per
  // allele copy before the scaling to the base population.
  const double b = std::sqrt(VarQTL / NoQTL * 0.5);
  const char* mode = Chrom[0].QaeMode;
  double sd = 0;
  if (std::strcmp(mode, "pd") == 0) {
    sd = b / 0.7483314773547883;
  } else if (std::strcmp(mode, "rndg") == 0) {
    const double a = Chrom[0].QaeShape;
    sd = b / std::sqrt(a + a * a);
  } else if (std::strcmp(mode, "rndn") == 0) {
    sd = b;
  } else if (std::strcmp(mode, "rnd") == 0) {
    sd = b / 0.5773502691896257;
  }

  for (int c = 0; c < NoChr; ++c) {
    const SChrom<T>& chr = Chrom[c];
    const bool pd = std::strcmp(chr.QaeMode, "pd") == 0;
    const bool gamma = std::strcmp(chr.QaeMode, "rndg") == 0;
    const bool normal = std::strcmp(chr.QaeMode, "rndn") == 0;
    const bool uniform = std::strcmp(chr.QaeMode, "rnd") == 0;
    for (int k = 0; k < chr.NoMrk + chr.NoQTL; ++k) {
      SLocus<T>* l = chr.Loci[k];
      if (l->Type != 1) continue;
      if (l->NoAllele < 2) {
        if (l->NoAllele == 1) l->Effect[0] = 0;  // a locus without alleles has no effect slot
        continue;
      }
      for (int a = 0; a < l->NoAllele; ++a) {
        double e = 0;
        if (pd || gamma) {
          e = MyRnd.GRand(pd ? 0.4 : chr.QaeShape) * sd;
        } else if (normal) {
          e = MyRnd.NormalRnd() * sd;
        } else if (uniform) {
          e = MyRnd.genrand_real2() * sd;
        }
        if ((pd || gamma || uniform) && MyRnd.genrand_real2() < 0.5) e = -e;
        l->Effect[a] = e;
      }
    }
  }
}

SIM_INSTANTIATE(void, AllocQAEffectMem, ())
SIM_INSTANTIATE(void, SampleQAEffect, ())
