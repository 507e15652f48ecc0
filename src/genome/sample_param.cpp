// Per-replicate draws of what the control file leaves random: locus positions, allele numbers and
// allele frequencies, chromosome by chromosome, then the optional genome-wide scatter.
#include <algorithm>
#include <cstring>
#include <vector>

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

// The loci each chromosome declared (its stretch of the locus block), in locus-table order. A
// genome-wide scatter moves loci to other chromosomes' slices; their allele rules stay those of
// the chromosome that declared them. Empty when every slice holds exactly its own loci (always
// so without a scatter), and the slices themselves serve.
template <class T>
std::vector<std::vector<SLocus<T>*>> DeclaredLoci(const SChrom<T>* chrom, int noChr) {
  std::vector<const SLocus<T>*> begins(noChr);
  for (int c = 0; c < noChr; ++c) begins[c] = chrom[c].LocusBlock;
  auto owner = [&](const SLocus<T>* l) {
    return static_cast<int>(std::upper_bound(begins.begin(), begins.end(), l) - begins.begin()) -
           1;
  };
  bool own = true;
  for (int c = 0; c < noChr && own; ++c)
    for (int k = 0; k < chrom[c].NoMrk + chrom[c].NoQTL && own; ++k)
      own = owner(chrom[c].Loci[k]) == c;
  std::vector<std::vector<SLocus<T>*>> declared;
  if (own) return declared;
  declared.resize(noChr);
  for (int c = 0; c < noChr; ++c) declared[c].reserve(chrom[c].NoMrkInput + chrom[c].NoQTLInput);
  for (int c = 0; c < noChr; ++c)
    for (int k = 0; k < chrom[c].NoMrk + chrom[c].NoQTL; ++k)
      declared[owner(chrom[c].Loci[k])].push_back(chrom[c].Loci[k]);
  return declared;
}

}  // namespace

template <class T>
void SimClass<T>::SampleParam(int rep) {
  std::vector<std::vector<SLocus<T>*>> declared = DeclaredLoci(Chrom, NoChr);
  for (int c = 0; c < NoChr; ++c) {
    SChrom<T>& chr = Chrom[c];
    const int m = chr.NoMrk, q = chr.NoQTL;
    const bool mrkPos = m > 0 && Drawn(chr.MPosMode, rep);
    const bool qtlPos = q > 0 && Drawn(chr.QPosMode, rep);
    if (mrkPos || qtlPos)
      GenerateUniqueURandPos(chr.Loci, m + q, chr.MPosEnd - chr.MPosStart, chr.MPosStart,
                             chr.QPosEnd - chr.QPosStart, chr.QPosStart,
                             mrkPos && qtlPos ? 2 : (mrkPos ? 1 : 0));

    // Allele numbers and frequencies by the rules of this chromosome, for the loci it declared.
    SLocus<T>** loci = declared.empty() ? chr.Loci : declared[c].data();
    const int n = declared.empty() ? m + q : static_cast<int>(declared[c].size());
    const int dm = chr.NoMrkInput, dq = chr.NoQTLInput;
    if (dm > 0 && Drawn(chr.NmaMode, rep)) DrawAlleleNumbers(loci, n, 0, chr.NmaList, chr.NmaCount);
    if (dq > 0 && Drawn(chr.NqaMode, rep)) DrawAlleleNumbers(loci, n, 1, chr.NqaList, chr.NqaCount);
    if (dm > 0 && Drawn(chr.MafMode, rep)) DrawFrequencies(loci, n, 0);
    if (dm > 0 && std::strcmp(chr.MafMode, "eql") == 0) EqualFrequencies(loci, n, 0);
    if (dq > 0 && Drawn(chr.QafMode, rep)) DrawFrequencies(loci, n, 1);
    if (dq > 0 && std::strcmp(chr.QafMode, "eql") == 0) EqualFrequencies(loci, n, 1);
  }
  if (RMposG || RQposG || ((R1MposG || R1QposG) && rep == 1)) RandomizePosAcrossGenome(rep);
}

SIM_INSTANTIATE(void, SampleParam, (int))
