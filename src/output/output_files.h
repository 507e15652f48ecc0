#pragma once
// The set of result files a run writes: one entry per file with the member that holds it, its
// name before the replicate suffix, and whether the control file asks for it. The opener and the
// name-clash check read the same list, so they can never disagree about which files exist.
#include <cstdio>
#include <string>
#include <vector>

template <class T>
class SimClass;
template <class T>
struct CPopulation;

struct SOutFile {
  FILE** Member;        // where the open file is kept
  std::string Name;     // e.g. "lm_mrk" or "p1_freq_qtl", without folder and replicate suffix
  bool Banner;          // replicate title line with attach_rep
  bool Wanted;          // requested, and the genome has the loci it lists
  const char* Request;  // the output statement that asks for it, for messages
  const char* Pop;      // the population it belongs to; null for a run-wide file
};

// The run-wide files in their order of opening. anySeq: some population writes merged genotypes.
// withMaps: the linkage maps too, which are opened apart when they are written.
template <class T>
std::vector<SOutFile> RunWideFiles(SimClass<T>& sim, bool anySeq, bool withMaps = true);

// The linkage maps. They are opened when they are written, after segregating-locus selection,
// with the loci kept: a kind of locus of which none is left gets no file, as in a genome
// without it.
template <class T>
std::vector<SOutFile> LinkageMapFiles(SimClass<T>& sim, bool anySeq);

// The files of one population in their order of opening.
template <class T>
std::vector<SOutFile> PopulationFiles(SimClass<T>& sim, CPopulation<T>& pop);
