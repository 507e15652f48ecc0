// The chromosome blocks of the genome section. The blocks are read four times, each reading
// using what the earlier ones stored: lengths and locus counts, positions, allele numbers, and
// last frequencies, QTL variance shares and complete-LD requests. Statements of a block may
// come in any order; a block written begin_chr = n describes n identical chromosomes.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "control/action_codes.h"
#include "control/lex.h"
#include "control/param_util.h"
#include "foundation/err_msg.h"
#include "foundation/globals.h"
#include "foundation/messages.h"
#include "sim/instantiate.h"
#include "sim/sim_class.h"
#include "system/memory_bound.h"

namespace {

constexpr unsigned char kCldMrk = 1;
constexpr unsigned char kCldQTL = 2;
constexpr unsigned char kCldJoint = 7;

void StoreMode(char (&mode)[8], const char* text) {
  std::snprintf(mode, sizeof mode, "%s", text);
}

bool Is(const char* mode, const char* word) { return std::strcmp(mode, word) == 0; }

// One value list being read (positions, allele numbers, frequencies or variance shares).
struct SListState {
  int Locus = 0;       // next locus of the kind to take a value
  int Allele = 0;      // next allele of that locus (frequency lists)
  double Sum = 0;      // of the values taken for the current locus or list
  SCom* ModeTok = nullptr;
};

// The loci of one kind (0 markers, 1 QTL) of a chromosome: its markers come first in its block.
template <class T>
SLocus<T>* KindLoci(SChrom<T>& c, int kind) {
  return kind == 0 ? c.LocusBlock : c.LocusBlock + c.NoMrk;
}

template <class T>
int KindCount(const SChrom<T>& c, int kind) {
  return kind == 0 ? c.NoMrk : c.NoQTL;
}

// Whether the next token continues the same value list.
bool ListGoesOn(const SCom* t) { return t->Next && t->Next->Action == t->Action; }

// What the frequency table of a locus with n alleles takes on the heap.
double FreqTableBytes(int n) {
  return static_cast<double>(n) * sizeof(double) + kHeapBlockOverhead;
}

template <class T>
void GiveAlleles(SLocus<T>& locus, int n) {
  delete[] locus.Freq;
  locus.NoAlleleInput = static_cast<T>(n);
  locus.Freq = new double[n]();
}

}  // namespace

template <class T>
template <class F>
SCom* SimClass<T>::ChrPass(CLex* lex, SCom* first, F&& handle) {
  int chr = 0;
  int repeat = 1;
  SCom* again = nullptr;
  for (SCom* t = first; t; t = t->Next) {
    switch (t->Action) {
      case ActBeginChr:
        repeat = 1;
        again = nullptr;
        break;
      case ActChrCount:
        repeat = param::IntOf(t->Text);
        again = t;
        break;
      case ActEndChr:
        handle(t, chr);
        ++chr;
        --repeat;
        if (chr >= NoChr) return t;
        if (repeat > 0 && again) t = again;
        break;
      default:
        handle(t, chr);
        break;
    }
  }
  Warn("%s\n", lex->ErrMsg->GetErrMsg(9));
  Abort("Error(s) detected!\n");
}

template <class T>
void SimClass<T>::CreateChromosomes() {
  Chrom = new SChrom<T>[NoChr]();
  for (int i = 0; i < NoChr; ++i) {
    Chrom[i].MaleMapScale = 1.0;
    Chrom[i].FemaleMapScale = 1.0;
    Chrom[i].XChr = false;
    Chrom[i].CLD = 0;
  }
}

template <class T>
void SimClass<T>::CreateLoci() {
  SLocus<T>* block = new SLocus<T>[NoLoci]();
  SLocus<T>** list = new SLocus<T>*[NoLoci];
  int at = 0;
  for (int i = 0; i < NoChr; ++i) {
    SChrom<T>& c = Chrom[i];
    c.LocusBlock = block + at;
    c.Loci = c.LociInput = list + at;
    for (int k = 0; k < c.NoMrk + c.NoQTL; ++k) {
      SLocus<T>& l = block[at + k];
      l.Type = k < c.NoMrk ? 0 : 1;
      l.NoAlleleInput = 0;
      l.Labels = nullptr;
      l.Freq = nullptr;
      l.Effect = nullptr;
      list[at + k] = &l;
    }
    at += c.NoMrk + c.NoQTL;
  }
}

template <class T>
void SimClass<T>::ChrPassLengths(CLex* lex, SCom* first) {
  ChrPass(lex, first, [&](SCom* t, int chr) {
    if (t->Action == ActChrLen && chr >= NoChr) lex->PrintError(t, true, true, 9, "\n");
    if (chr >= NoChr) return;
    SChrom<T>& c = Chrom[chr];
    switch (t->Action) {
      case ActChrLen:
        c.ChrNo = chr + 1;
        c.ChrLen = param::Round5(param::NumOf(t->Text));
        GenomeLen += c.ChrLen;
        c.MPosStart = c.QPosStart = 1e-5;
        c.MPosEnd = c.QPosEnd = c.ChrLen;
        break;
      case ActXChr: c.XChr = true; break;
      case ActMaleMapScale: c.MaleMapScale = param::NumOf(t->Text); break;
      case ActFemaleMapScale: c.FemaleMapScale = param::NumOf(t->Text); break;
      case ActNmLoci:
        c.NoMrkInput = c.NoMrk = param::IntOf(t->Text);
        break;
      case ActNqLoci:
        c.NoQTLInput = c.NoQTL = param::IntOf(t->Text);
        break;
      default: break;
    }
  });
}

template <class T>
void SimClass<T>::ChrPassPositions(CLex* lex, SCom* first) {
  SListState st[2];
  auto pdPosition = [&](SCom* t, SChrom<T>& c, int kind) {
    const int n = KindCount(c, kind);
    if (n == 0) lex->PrintError(t, true, true, 64, "\n");
    if (st[kind].Locus >= n) lex->PrintError(t, true, true, 1, "\n");
    SLocus<T>* loci = KindLoci(c, kind);
    const double pos = param::Round5(param::NumOf(t->Text));
    if (st[kind].Locus > 0 && pos <= loci[st[kind].Locus - 1].Pos)
      lex->PrintError(t, true, true, 63, "\n");
    loci[st[kind].Locus++].Pos = pos;
    if (!ListGoesOn(t) && st[kind].Locus != n) lex->PrintError(t, true, true, 1, "\n");
  };
  auto evenPositions = [&](SChrom<T>& c, int kind) {
    const char* mode = kind == 0 ? c.MPosMode : c.QPosMode;
    if (!Is(mode, "even")) return;
    const double start = kind == 0 ? c.MPosStart : c.QPosStart;
    const double end = kind == 0 ? c.MPosEnd : c.QPosEnd;
    const int n = KindCount(c, kind);
    SLocus<T>* loci = KindLoci(c, kind);
    // A single locus has no spacing: it sits at the start of the range.
    if (n == 1) loci[0].Pos = param::Round5(start);
    for (int i = 0; n > 1 && i < n; ++i)
      loci[i].Pos = param::Round5(start + i * (end - start) / (n - 1));
  };

  ChrPass(lex, first, [&](SCom* t, int chr) {
    SChrom<T>& c = Chrom[chr];
    switch (t->Action) {
      case ActMpos:
        StoreMode(c.MPosMode, t->Text);
        st[0] = SListState();
        st[0].ModeTok = t;
        break;
      case ActQpos:
        StoreMode(c.QPosMode, t->Text);
        st[1] = SListState();
        st[1].ModeTok = t;
        break;
      case ActMposStart:
      case ActQposStart: {
        const double v = param::Round5(param::NumOf(t->Text));
        if (v < 1e-10) lex->PrintError(t, true, true, 38, "\n");
        (t->Action == ActMposStart ? c.MPosStart : c.QPosStart) = v;
        break;
      }
      case ActMposEnd:
      case ActQposEnd: {
        const double v = param::Round5(param::NumOf(t->Text));
        if (v > c.ChrLen) lex->PrintError(t, true, true, 38, "\n");
        (t->Action == ActMposEnd ? c.MPosEnd : c.QPosEnd) = v;
        break;
      }
      case ActMposPd: pdPosition(t, c, 0); break;
      case ActQposPd: pdPosition(t, c, 1); break;
      case ActMposSemi: evenPositions(c, 0); break;
      case ActQposSemi: evenPositions(c, 1); break;
      case ActEndChr:
        CheckRandomPosRange(lex, chr, st[0].ModeTok, st[1].ModeTok);
        st[0] = SListState();
        st[1] = SListState();
        break;
      default: break;
    }
  });
}

// Every frequency table is counted in the budget before it is allocated, so that a design whose
// tables cannot fit is refused before the memory is taken.
template <class T>
void SimClass<T>::ChrPassAlleleNumbers(CLex* lex, SCom* first, CLocusTableBudget& budget) {
  SListState st[2];
  auto checkLimit = [&](SCom* t, long long n) {
    if (n <= _MAXNOALLELE) return;
    // The 8-bit limit is the one a user can lift.
    if (_MAXNOALLELE < 65535)
      lex->PrintError(t, true, true, 52, " %d; run with -16bit for up to 65535\n", _MAXNOALLELE);
    else
      lex->PrintError(t, true, true, 52, " %d\n", _MAXNOALLELE);
  };
  auto giveAll = [&](SChrom<T>& c, int kind, int n) {
    SLocus<T>* loci = KindLoci(c, kind);
    budget.Add(static_cast<double>(KindCount(c, kind)) * FreqTableBytes(n));
    for (int i = 0; i < KindCount(c, kind); ++i) GiveAlleles(loci[i], n);
  };
  auto mode = [&](SCom* t, SChrom<T>& c, int kind) {
    StoreMode(kind == 0 ? c.NmaMode : c.NqaMode, t->Text);
    (kind == 0 ? c.NmaCount : c.NqaCount) = 0;
    st[kind] = SListState();
    st[kind].ModeTok = t;
    if (kind == 0 && Is(t->Text, "unique")) {
      const long long n = 2LL * HistPop.Size[0];
      checkLimit(t, n);
      giveAll(c, 0, static_cast<int>(n));
    }
  };
  auto all = [&](SCom* t, SChrom<T>& c, int kind) {
    const int n = param::IntOf(t->Text);
    checkLimit(t, n);
    (kind == 0 ? c.NmaList : c.NqaList)[0] = n;
    (kind == 0 ? c.NmaCount : c.NqaCount) = 0;
    giveAll(c, kind, n);
  };
  auto pd = [&](SCom* t, SChrom<T>& c, int kind) {
    const int count = KindCount(c, kind);
    // A list for a chromosome without loci of the kind has nothing to go to.
    if (count == 0) lex->PrintError(t, true, true, 51, "\n");
    if (st[kind].Locus >= count) lex->PrintError(t, true, true, 1, "\n");
    const int n = param::IntOf(t->Text);
    checkLimit(t, n);
    budget.Add(FreqTableBytes(n));
    GiveAlleles(KindLoci(c, kind)[st[kind].Locus++], n);
    if (!ListGoesOn(t) && st[kind].Locus != count) lex->PrintError(t, true, true, 1, "\n");
  };
  auto rnd = [&](SCom* t, SChrom<T>& c, int kind) {
    int* list = kind == 0 ? c.NmaList : c.NqaList;
    int& count = kind == 0 ? c.NmaCount : c.NqaCount;
    if (count >= 30) lex->PrintError(t, true, true, 1, "\n");
    const int n = param::IntOf(t->Text);
    checkLimit(t, n);
    list[count++] = n;
    if (ListGoesOn(t)) return;
    std::sort(list, list + count);
    if (std::adjacent_find(list, list + count) != list + count)
      lex->PrintError(t, false, true, 42, "\n");
  };

  ChrPass(lex, first, [&](SCom* t, int chr) {
    SChrom<T>& c = Chrom[chr];
    switch (t->Action) {
      case ActNma: mode(t, c, 0); break;
      case ActNqa: mode(t, c, 1); break;
      case ActNmaAll: all(t, c, 0); break;
      case ActNqaAll: all(t, c, 1); break;
      case ActNmaPd: pd(t, c, 0); break;
      case ActNqaPd: pd(t, c, 1); break;
      case ActNmaRnd: rnd(t, c, 0); break;
      case ActNqaRnd: rnd(t, c, 1); break;
      default: break;
    }
  });
}

template <class T>
SCom* SimClass<T>::ChrPassFrequencies(CLex* lex, SCom* first) {
  SListState st[2];
  const char* kindName[2] = {"marker", "QTL"};

  // Listed frequencies must be those of a distribution: a shortfall would leave draws that
  // match no allele. Sums within the tolerance are rescaled to one.
  auto checkSum = [&](SCom* t, SLocus<T>& locus, int n, double sum, int kind, int number) {
    if (std::fabs(sum - 1) > param::kFreqSumTolerance)
      lex->PrintError(t, true, true, 14, ": the allele frequencies of %s %d sum to %.10g, not 1\n",
                      kindName[kind], number, sum);
    if (std::fabs(sum - 1) > 1e-12)
      for (int a = 0; a < n; ++a) locus.Freq[a] /= sum;
  };
  auto mode = [&](SCom* t, SChrom<T>& c, int kind) {
    char(&m)[8] = kind == 0 ? c.MafMode : c.QafMode;
    StoreMode(m, t->Text);
    st[kind] = SListState();
    const char* na = kind == 0 ? c.NmaMode : c.NqaMode;
    bool incompatible = false;
    if (Is(m, "pd"))
      incompatible = Is(na, "rnd") || Is(na, "rnd1") || (kind == 0 && Is(na, "unique"));
    else if (Is(m, "rnd"))
      incompatible = kind == 0 && Is(na, "unique");
    else if (Is(m, "rnd1"))
      incompatible = Is(na, "rnd");
    if (incompatible) lex->PrintError(t, true, true, 10, "\n");
    if (Is(m, "all") && !Is(na, "all")) lex->PrintError(t, true, true, 67, "\n");
  };
  auto pd = [&](SCom* t, SChrom<T>& c, int kind) {
    const int count = KindCount(c, kind);
    if (count == 0) lex->PrintError(t, true, true, 51, "\n");
    SListState& s = st[kind];
    if (s.Locus >= count) lex->PrintError(t, true, true, 1, "\n");
    SLocus<T>& locus = KindLoci(c, kind)[s.Locus];
    const double f = param::NumOf(t->Text);
    locus.Freq[s.Allele++] = f;
    s.Sum += f;
    if (s.Allele == locus.NoAlleleInput) {
      checkSum(t, locus, s.Allele, s.Sum, kind, s.Locus + 1);
      ++s.Locus;
      s.Allele = 0;
      s.Sum = 0;
    }
    if (!ListGoesOn(t) && (s.Locus != count || s.Allele != 0))
      lex->PrintError(t, true, true, 1, "\n");
  };
  auto all = [&](SCom* t, SChrom<T>& c, int kind) {
    const int count = KindCount(c, kind);
    if (count == 0) lex->PrintError(t, true, true, 51, "\n");
    SListState& s = st[kind];
    SLocus<T>* loci = KindLoci(c, kind);
    const int n = loci[0].NoAlleleInput;
    if (s.Allele >= n) lex->PrintError(t, true, true, 1, "\n");
    const double f = param::NumOf(t->Text);
    loci[0].Freq[s.Allele++] = f;
    s.Sum += f;
    if (ListGoesOn(t)) return;
    if (s.Allele != n) lex->PrintError(t, true, true, 1, "\n");
    checkSum(t, loci[0], n, s.Sum, kind, 1);
    for (int i = 1; i < count; ++i) {
      if (loci[i].NoAlleleInput != n) Abort("Cannot cycle allele frequencies!\n");
      std::copy(loci[0].Freq, loci[0].Freq + n, loci[i].Freq);
    }
  };
  auto share = [&](SCom* t, SChrom<T>& c) {
    const int count = c.NoQTL;
    if (count == 0) lex->PrintError(t, true, true, 51, "\n");
    SListState& s = st[1];
    if (s.Locus >= count) lex->PrintError(t, true, true, 1, "\n");
    const double x = param::NumOf(t->Text);
    KindLoci(c, 1)[s.Locus++].VarQTL = x * VarQTL;
    s.Sum += x;
    if (ListGoesOn(t)) return;
    if (s.Locus != count) lex->PrintError(t, true, true, 1, "\n");
    if (s.Sum < 0.9999999999 || s.Sum > 1.0000000001) lex->PrintError(t, true, true, 44, "\n");
  };

  return ChrPass(lex, first, [&](SCom* t, int chr) {
    SChrom<T>& c = Chrom[chr];
    switch (t->Action) {
      case ActMaf: mode(t, c, 0); break;
      case ActQaf: mode(t, c, 1); break;
      case ActMafPd: pd(t, c, 0); break;
      case ActQafPd: pd(t, c, 1); break;
      case ActMafAll: all(t, c, 0); break;
      case ActQafAll: all(t, c, 1); break;
      case ActQae:
        StoreMode(c.QaeMode, t->Text);
        st[1] = SListState();
        break;
      case ActQaeShape: c.QaeShape = param::NumOf(t->Text); break;
      case ActQaePd: share(t, c); break;
      case ActCld:
        if (Is(t->Text, "m")) c.CLD |= kCldMrk;
        else if (Is(t->Text, "q")) c.CLD |= kCldQTL;
        else if (Is(t->Text, "mq")) c.CLD = kCldJoint;
        break;
      case ActEndChr: SortLPos_CheckLPos(chr); break;
      default: break;
    }
  });
}

template <class T>
void SimClass<T>::RetrieveChr(CLex* lex, SCom*& cur) {
  SCom* first = cur;
  CreateChromosomes();
  ChrPassLengths(lex, first);
  // Summed wide: hundreds of chromosomes of millions of loci pass the range of an int.
  long long mrk = 0, qtl = 0;
  for (int c = 0; c < NoChr; ++c) {
    mrk += Chrom[c].NoMrk;
    qtl += Chrom[c].NoQTL;
  }
  if (mrk + qtl > _MaxNLT) Abort("Number of loci in total cannot be larger than %d\n", _MaxNLT);
  NoMrk = static_cast<int>(mrk);
  NoQTL = static_cast<int>(qtl);
  NoLoci = NoMrk + NoQTL;
  CLocusTableBudget budget;
  budget.Add(static_cast<double>(NoLoci) * (sizeof(SLocus<T>) + sizeof(SLocus<T>*)));
  CreateLoci();
  ChrPassPositions(lex, first);
  ChrPassAlleleNumbers(lex, first, budget);
  LocusTableBytes = budget.Total();
  SCom* last = ChrPassFrequencies(lex, first);
  // Genome-level statements written between chromosome blocks count as if written before them.
  for (SCom* t = first; t != last; t = t->Next) RetrieveGenomeParam(lex, t, t->Text);
  cur = last;
}

SIM_INSTANTIATE(void, CreateChromosomes, ())
SIM_INSTANTIATE(void, CreateLoci, ())
SIM_INSTANTIATE(void, ChrPassLengths, (CLex*, SCom*))
SIM_INSTANTIATE(void, ChrPassPositions, (CLex*, SCom*))
SIM_INSTANTIATE(void, ChrPassAlleleNumbers, (CLex*, SCom*, CLocusTableBudget&))
SIM_INSTANTIATE(SCom*, ChrPassFrequencies, (CLex*, SCom*))
SIM_INSTANTIATE(void, RetrieveChr, (CLex*, SCom*&))
