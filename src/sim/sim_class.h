#pragma once
// The simulator: one object per run, a class template over the allele-code type T
// (unsigned char: at most 255 alleles per locus; unsigned short: at most 65535).
// Data members are public and have no constructor of their own: the run driver builds the lock,
// the timer and the genotype buffer, the parameter translation stores every default, and the
// run loop allocates every table before use. Member functions live in the subsystem folders;
// their declarations are grouped by area in sim/decl/.
#include <cstdio>
#include <vector>

#include <boost/thread/mutex.hpp>

#include "foundation/my_time.h"
#include "foundation/write_buffer.h"
#include "genome/genome_store.h"
#include "sim/breeding_types.h"
#include "sim/genome_types.h"
#include "sim/hist_pop_types.h"
#include "sim/mutation_types.h"
#include "sim/population_types.h"
#include "sim/rec.h"
#include "sim/stat_types.h"

class CLex;
class CErrMsg;
class CLDPlanes;

template <class T>
class SimClass {
 public:
  boost::mutex Mutex;
  int NThread;
  char* Title;
  int NRep;
  int NoChr;
  double GenomeLen;
  double MissRateMrk, MissShapeMrk, MissRateQTL, MissShapeQTL;
  double ErrRateMrk, ErrShapeMrk, ErrRateQTL, ErrShapeQTL;
  double Interference;
  bool CompleteInterference;
  double MeanCrossover;
  unsigned long long NoPatCrossover, NoMatCrossover;
  double HomoMrk, HomoQTL;
  bool RMposG, RQposG, R1MposG, R1QposG;
  SChrom<T>* Chrom;
  int* MrkIdx;
  int* QTLIdx;
  // 1 at the haplotype index of every QTL, 0 at every marker; rebuilt with the index lists.
  std::vector<char> LocusQTL;
  double H2, QTLH2, PhVar;
  double VarPoly, VarQTL, VarRes;
  bool MaleRec;
  bool SkipInbreeding;
  SRec<T> UnknownParent;
  int NoPop;
  int LastID;
  bool JointPop, EBVLock;
  char OutputFolder[500];
  bool LinkageMap, AlleleEffect, HPStat, MonitorHPHomo, AlleleLabel;
  int MonitorFreq;
  bool TitleGiven;
  bool AttachRep;
  FILE *FpHPStat, *FpHPHomoMrk, *FpHPHomoQTL, *FpLmMrk, *FpLmQTL, *FpLmMrkQTL, *FpFreqMrk,
      *FpFreqQTL, *FpEffectQTL, *FpData, *FpPedigree, *FpStat, *FpCrosso, *FpLDDecay, *FpMrk,
      *FpQTL, *FpMrkQTL;
  bool AnySeq;
  SHistPop<T> HistPop;
  bool SelectSegLoci;
  double MafThrMrk, MafThrQTL, AscertBias2, AscertBias1;
  int NMrkSel, NQTLSel;
  int NoQTL, NoMrk, NoLoci;
  double AvgAlleleQTL;
  int MaxAlleleQTL, MinAlleleQTL;
  double AvgAlleleMrk;
  int MaxAlleleMrk, MinAlleleMrk;
  double AvgAllele;
  int MaxAllele, MinAllele;
  CMyTime Timer;
  char SystemCmd[2000];
  bool SystemGiven, SystemNRep;
  int NoBorn;
  int SharePoolUsed;
  unsigned short* SharePool;
  unsigned char* IDFlag;
  CMutation<T> Mut;
  CPopulation<T>* Pop;
  CPopulation<T>* CurPop;
  CErrMsg* ErrMsg;
  CInbred<T> Inbred;
  CMME<T> MME;
  CSort<T> Sort;
  SSumSS RepSumLHG[16];
  int NoMating;
  SMD<T>* Mating;
  double** CoanMat;
  CWriteBuffer GenoBuf;
  // Storage of every genome of the replicate (historical and recent), freed at its end.
  CGenomeStore Genomes;

#include "sim/decl/run_frame.inc"
#include "sim/decl/run_loop.inc"
#include "sim/decl/parameters.inc"
#include "sim/decl/recent_pop.inc"
#include "sim/decl/genome.inc"
#include "sim/decl/mutation.inc"
#include "sim/decl/historical.inc"
#include "sim/decl/progeny.inc"
#include "sim/decl/output.inc"
#include "sim/decl/selection.inc"
#include "sim/decl/statistics.inc"
#include "sim/decl/ebv.inc"
#include "sim/decl/ld.inc"
#include "sim/decl/hp_extras.inc"
#include "sim/decl/mating.inc"
#include "sim/decl/checks.inc"
};
