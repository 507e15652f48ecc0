// Per-replicate draws of what the control file leaves random: locus positions, allele numbers and
// allele frequencies, chromosome by chromosome, then the optional genome-wide scatter.
#include <cstring>

#include "foundation/my_rnd.h"
#include "sim/instantiate.h"
#include "sim/sim_class.h"

namespace {

// "rnd" applies in every replicate, "rnd1" in the first only.
bool Drawn(const char* mode, int rep) {
  return std::strcmp(mode, "rnd") == 0 || (std::strcmp(mode, "rnd1") == 0 && rep == 1);
}

template <class T>
void DrawAlleleNumbers(SLocus<T>** loci, int n, unsigned char type, const int* list, int count) {
  for (int k = 0; k < n; ++k) {
    SLocus<T>* l = loci[k];
    if (l->Type != type) continue;
    int pick = static_cast<int>(MyRnd.genrand_real2() * count);
    if (pick > count - 1) pick = count - 1;
    l->NoAlleleInput = static_cast<T>(list[pick]);
    delete[] l->Freq;
    l->Freq = new double[l->NoAlleleInput];
  }
}

template <class T>
void DrawFrequencies(SLocus<T>** loci, int n, unsigned char type) {
  for (int k = 0; k < n; ++k) {
    SLocus<T>* l = loci[k];
    if (l->Type != type || l->NoAlleleInput < 1) continue;
    double sum = 0;
    for (int a = 0; a < l->NoAlleleInput; ++a) sum += l->Freq[a] = MyRnd.genrand_real2();
    for (int a = 0; a < l->NoAlleleInput; ++a) l->Freq[a] /= sum;
  }
}

template <class T>
void EqualFrequencies(SLocus<T>** loci, int n, unsigned char type) {
  for (int k = 0; k < n; ++k) {
    SLocus<T>* l = loci[k];
    if (l->Type != type) continue;
    for (int a = 0; a < l->NoAlleleInput; ++a) l->Freq[a] = 1.0 / l->NoAlleleInput;
  }
}

}  // namespace

template <class T>
void SimClass<T>::SampleParam(int rep) {
  for (int c = 0; c < NoChr; ++c) {
    SChrom<T>& chr = Chrom[c];
    const int m = chr.NoMrk, q = chr.NoQTL, n = m + q;
    const bool mrkPos = m > 0 && Drawn(chr.MPosMode, rep);
    const bool qtlPos = q > 0 && Drawn(chr.QPosMode, rep);
    if (mrkPos || qtlPos)
      GenerateUniqueURandPos(chr.Loci, n, chr.MPosEnd - chr.MPosStart, chr.MPosStart,
                             chr.QPosEnd - chr.QPosStart, chr.QPosStart,
                             mrkPos && qtlPos ? 2 : (mrkPos ? 1 : 0));
    if (m > 0 && Drawn(chr.NmaMode, rep))
      DrawAlleleNumbers(chr.Loci, n, 0, chr.NmaList, chr.NmaCount);
    if (q > 0 && Drawn(chr.NqaMode, rep))
      DrawAlleleNumbers(chr.Loci, n, 1, chr.NqaList, chr.NqaCount);
    if (m > 0 && Drawn(chr.MafMode, rep)) DrawFrequencies(chr.Loci, n, 0);
    if (m > 0 && std::strcmp(chr.MafMode, "eql") == 0) EqualFrequencies(chr.Loci, n, 0);
    if (q > 0 && Drawn(chr.QafMode, rep)) DrawFrequencies(chr.Loci, n, 1);
    if (q > 0 && std::strcmp(chr.QafMode, "eql") == 0) EqualFrequencies(chr.Loci, n, 1);
  }
  if (RMposG || RQposG || ((R1MposG || R1QposG) && rep == 1)) RandomizePosAcrossGenome(rep);
}

SIM_INSTANTIATE(void, SampleParam, (int))
