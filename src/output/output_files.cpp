// The run-wide and per-population file lists and the conditions under which each file exists.
#include "output/output_files.h"

#include "sim/sim_class.h"

template <class T>
std::vector<SOutFile> RunWideFiles(SimClass<T>& s, bool anySeq, bool withMaps) {
  std::vector<SOutFile> files = {
      {&s.FpHPStat, "hp_stat", true, s.HPStat, "hp_stat", nullptr},
      {&s.FpHPHomoMrk, "hp_homo_mrk", true, s.MonitorHPHomo && s.NoMrk > 0, "monitor_hp_homo",
       nullptr},
      {&s.FpHPHomoQTL, "hp_homo_qtl", true, s.MonitorHPHomo && s.NoQTL > 0, "monitor_hp_homo",
       nullptr},
  };
  if (withMaps)
    for (const SOutFile& f : LinkageMapFiles(s, anySeq)) files.push_back(f);
  files.push_back({&s.FpEffectQTL, "effect_qtl", true, s.AlleleEffect && s.NoQTL > 0,
                   "allele_effect", nullptr});
  files.push_back({&s.FpPedigree, "pedigree", true, true, "pedigree", nullptr});
  return files;
}

template <class T>
std::vector<SOutFile> LinkageMapFiles(SimClass<T>& s, bool anySeq) {
  return {
      {&s.FpLmMrk, "lm_mrk", true, s.LinkageMap && s.NoMrk > 0, "linkage_map", nullptr},
      {&s.FpLmQTL, "lm_qtl", true, s.LinkageMap && s.NoQTL > 0, "linkage_map", nullptr},
      {&s.FpLmMrkQTL, "lm_mrk_qtl", true, anySeq && s.LinkageMap && s.NoLoci > 0, "linkage_map",
       nullptr},
  };
}

template <class T>
std::vector<SOutFile> PopulationFiles(SimClass<T>& s, CPopulation<T>& pop) {
  const std::string name = pop.Name;
  const bool seq = pop.GenoFormat & GenoSeq;
  const bool binary = pop.GenoFormat & GenoBinary;
  return {
      {&s.FpMrkQTL, name + "_mrk_qtl", true, pop.OutGeno && seq && s.NoLoci > 0, "genotype",
       pop.Name},
      {&s.FpMrk, name + "_mrk", !binary, pop.OutGeno && !seq && s.NoMrk > 0, "genotype",
       pop.Name},
      {&s.FpQTL, name + "_qtl", !binary, pop.OutGeno && !seq && s.NoQTL > 0, "genotype",
       pop.Name},
      {&s.FpFreqMrk, name + "_freq_mrk", true, pop.OutFreq && s.NoMrk > 0, "allele_freq",
       pop.Name},
      {&s.FpFreqQTL, name + "_freq_qtl", true, pop.OutFreq && s.NoQTL > 0, "allele_freq",
       pop.Name},
      {&s.FpLDDecay, name + "_ld_decay", true, pop.OutLD && s.NoMrk > 0, "ld", pop.Name},
      {&s.FpCrosso, name + "_crosso", true, pop.OutCrossover, "crossover", pop.Name},
      {&s.FpData, name + "_data", true, pop.OutData, "data", pop.Name},
      {&s.FpStat, name + "_stat", true, pop.OutStat, "stat", pop.Name},
  };
}

template std::vector<SOutFile> RunWideFiles(SimClass<unsigned char>&, bool, bool);
template std::vector<SOutFile> RunWideFiles(SimClass<unsigned short>&, bool, bool);
template std::vector<SOutFile> LinkageMapFiles(SimClass<unsigned char>&, bool);
template std::vector<SOutFile> LinkageMapFiles(SimClass<unsigned short>&, bool);
template std::vector<SOutFile> PopulationFiles(SimClass<unsigned char>&,
                                               CPopulation<unsigned char>&);
template std::vector<SOutFile> PopulationFiles(SimClass<unsigned short>&,
                                               CPopulation<unsigned short>&);
