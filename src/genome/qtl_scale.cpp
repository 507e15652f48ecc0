// Scaling of the QTL effects to the requested variance on the last historical generation, and
// the QTL values and phenotypes of that generation.
#include <cmath>
#include <cstring>
#include <vector>

#include "foundation/err_msg.h"
#include "foundation/messages.h"
#include "sim/instantiate.h"
#include "sim/sim_class.h"
#include "system/work_queue.h"

namespace {

// Sample variance from a sum and a sum of squares of n values; 0 below two values.
double SampleVar(double sum, double ss, int n) {
  return n > 1 ? (ss - sum * sum / n) / (n - 1) : 0.0;
}

}  // namespace

template <class T>
double SimClass<T>::KeptShareScale(int c) const {
  const SChrom<T>& chr = Chrom[c];
  if (chr.NoQTL >= chr.NoQTLBeforeSel) return 1.0;
  double before = 0, kept = 0;
  for (int k = 0; k < chr.NoMrkBeforeSel + chr.NoQTLBeforeSel; ++k)
    if (chr.LociBeforeSel[k]->Type == 1) before += chr.LociBeforeSel[k]->VarQTL;
  for (int k = 0; k < chr.NoMrk + chr.NoQTL; ++k)
    if (chr.Loci[k]->Type == 1) kept += chr.Loci[k]->VarQTL;
  return kept > 0 ? before / kept : 1.0;
}

template <class T>
void SimClass<T>::ScaleQAEffect(SRec<T>* recs, int n, double& scale) {
  scale = 1.0;
  double sp = 0, ssp = 0;
  for (int i = 0; i < n; ++i) {
    sp += recs[i].Polygene;
    ssp += recs[i].Polygene * recs[i].Polygene;
  }

  // QTL in genome order: their locus and whether they sit on an X.
  SLocus<T>** table = NoChr > 0 ? Chrom[0].Loci : nullptr;
  std::vector<int> place;
  std::vector<char> onX;
  // Listed variance shares: segregating-locus selection may have dropped some QTL of a
  // chromosome; the kept ones then share the variance of all its QTL, and chromosomes left
  // without QTL give their part to the others.
  const bool selected = SelectSegLoci && NoChr > 0 && Chrom[0].LociSelected;
  std::vector<double> shareScale;
  int chromsWithQTL = 0;
  for (int c = 0; c < NoChr; ++c) {
    const SChrom<T>& chr = Chrom[c];
    const double f = selected && chr.NoQTL > 0 ? KeptShareScale(c) : 1.0;
    for (int q = 0; q < chr.NoQTL; ++q) {
      place.push_back(chr.QTLIdx[q]);
      onX.push_back(chr.XChr);
      shareScale.push_back(f);
    }
    if (chr.NoQTLInput > 0) ++chromsWithQTL;
    if (selected && chr.NoQTLBeforeSel > 0 && chr.NoQTL == 0) --chromsWithQTL;
  }
  const int nQTL = static_cast<int>(place.size());

  // Genotypic value of animal i at QTL q: both codes' effects, the maternal one only for a
  // male's X.
  auto genotypic = [&](int i, int q) {
    const int h = place[q];
    const double* e = table[h]->Effect;
    const double mat = e[recs[i].MatHap[0][h] - 1];
    return onX[q] && recs[i].Sex == 1 ? mat : e[recs[i].PatHap[0][h] - 1] + mat;
  };

  // Centre every QTL on the mean effect per allele copy carried by the generation. Centring comes
  // first: with X-linked QTL it changes males and females by different amounts, so the variance
  // to scale must be taken afterwards.
  for (int q = 0; q < nQTL; ++q) {
    double sum = 0, copies = 0;
    for (int i = 0; i < n; ++i) {
      sum += genotypic(i, q);
      copies += onX[q] && recs[i].Sex == 1 ? 1 : 2;
    }
    if (copies == 0) continue;
    const double m = sum / copies;
    SLocus<T>* l = table[place[q]];
    for (int a = 0; a < l->NoAllele; ++a) l->Effect[a] -= m;
  }

  if (NoChr > 0 && std::strcmp(Chrom[0].QaeMode, "pd") == 0) {
    // Shares sum to one on each chromosome carrying QTL; spreading the QTL variance over those
    // chromosomes keeps the total at the requested value.
    const int k = chromsWithQTL > 0 ? chromsWithQTL : 1;
    int failures = 0;
    for (int q = 0; q < nQTL; ++q) {
      double sum = 0, ss = 0;
      for (int i = 0; i < n; ++i) {
        const double g = genotypic(i, q);
        sum += g;
        ss += g * g;
      }
      const double vq = SampleVar(sum, ss, n);
      SLocus<T>* l = table[place[q]];
      const double r = l->VarQTL * shareScale[q] / k;
      double f;
      if (vq < 1e-12) {
        if (r > 1e-6) {
          Info("%4d: Requested %g - Simulated %g\n", place[q] + 1, r, vq);
          ++failures;
          scale = 1.0;
          continue;
        }
        f = 1.0;
      } else {
        f = std::sqrt(r) / std::sqrt(vq);
      }
      scale = f;
      for (int a = 0; a < l->NoAllele; ++a) l->Effect[a] *= f;
    }
    if (failures > 0) {
      Warn("%s\n", ErrMsg->GetErrMsg(57));
      Abort("Error(s) detected!\n");
    }
  } else {
    double sum = 0, ss = 0;
    for (int i = 0; i < n; ++i) {
      double v = 0;
      for (int q = 0; q < nQTL; ++q) v += genotypic(i, q);
      sum += v;
      ss += v * v;
    }
    const double v = SampleVar(sum, ss, n);
    double f;
    if (v < 1e-12) {
      if (VarQTL > 1e-6) {
        scale = 1.0;
        Warn("%s\n", ErrMsg->GetErrMsg(56));
        Abort("Error(s) detected!\n");
      }
      f = 1.0;
    } else {
      f = std::sqrt(VarQTL) / std::sqrt(v);
    }
    scale = f;
    for (int q = 0; q < nQTL; ++q) {
      SLocus<T>* l = table[place[q]];
      for (int a = 0; a < l->NoAllele; ++a) l->Effect[a] *= f;
    }
  }

  // QTL values with the final effects (the QTL-value pool computes them again).
  for (int i = 0; i < n; ++i) {
    recs[i].QTL = 0;
    for (int c = 0; c < NoChr; ++c)
      AddQTLEffects(c, recs[i].PatHap[0], recs[i].MatHap[0], Chrom[c].XChr && recs[i].Sex == 1,
                    recs[i].QTL);
  }

  const double sd = std::sqrt(SampleVar(sp, ssp, n) > 0 ? SampleVar(sp, ssp, n) : 0.0);
  // Without any spread there is nothing to scale: the values are only centred.
  const double fp = sd < 1e-6 && (VarPoly < 1e-6 || sd < 1e-12) ? 1.0 : std::sqrt(VarPoly) / sd;
  const double mp = n > 0 ? sp / n : 0.0;
  for (int i = 0; i < n; ++i) recs[i].Polygene = (recs[i].Polygene - mp) * fp;
}

template <class T>
void SimClass<T>::Compute_QTL_Var_Thread(CThread_WQ* wq, SRec<T>* recs, int nMales) {
  SWork item;
  while (wq->GetWork(item)) {
    for (unsigned long i = item.First; i < item.Last; ++i) {
      SRec<T>& r = recs[i];
      r.QTL = 0;
      const bool male = static_cast<long>(i) < nMales;
      for (int c = 0; c < NoChr; ++c)
        AddQTLEffects(c, r.PatHap[0], r.MatHap[0], Chrom[c].XChr && male, r.QTL);
      r.Phen = r.HasRec ? r.Res + r.Polygene + r.QTL : 0.0;
    }
    wq->FinishItem();
  }
}

#define QTL_SCALE_INSTANTIATE(T)                                        \
  template double SimClass<T>::KeptShareScale(int) const;             \
  template void SimClass<T>::ScaleQAEffect(SRec<T>*, int, double&);   \
  template void SimClass<T>::Compute_QTL_Var_Thread(CThread_WQ*, SRec<T>*, int);
QTL_SCALE_INSTANTIATE(unsigned char)
QTL_SCALE_INSTANTIATE(unsigned short)
