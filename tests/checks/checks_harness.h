#pragma once
// Helpers for the consistency-check and external-EBV tests: a control file assembled from
// replaceable sections, its translation and checks in a child process, and what a stop prints.
#include <string>

#include "support/run_binary.h"
#include "support/stop_text.h"

namespace checks_test {

// A valid control file with two chromosomes; each test replaces the section it is about.
struct SControl {
  std::string Global = "nrep = 1;\nh2 = 0.3;\nqtlh2 = 0.1;\nphvar = 1;\n";
  std::string Hp = "hg_size = 100 [0] 100 [10];\n";
  std::string Pops = DefaultPop();
  std::string Genome;  // genome-level statements before the chromosome blocks
  std::string Chr1 = DefaultChr();
  std::string Chr2 = DefaultChr();

  // A population block: ng generations, the founders, litter sizes `ls` and extra statements.
  static std::string Pop(const std::string& name, const std::string& extra,
                         const std::string& founders = Founders(10, 20), int ng = 2,
                         const std::string& ls = "2");
  static std::string Founders(int males, int females) {
    return "male [n = " + std::to_string(males) + ", pop = \"hp\"];\nfemale [n = " +
           std::to_string(females) + ", pop = \"hp\"];\n";
  }
  static std::string DefaultPop() { return Pop("p1", ""); }
  // A chromosome block; `extra` goes in front of end_chr.
  static std::string Chr(const std::string& extra, const std::string& nma = "all 2",
                         const std::string& maf = "eql", const std::string& nqa = "all 2",
                         const std::string& qaf = "eql", const std::string& qae = "rnd",
                         int nq = 2);
  static std::string DefaultChr() { return Chr(""); }

  std::string Text() const;
};

// What one translation followed by the checks printed.
struct SChecked {
  int Status = -1;     // 0 when the checks passed, 1 after a stop, 2 when the grammar refused
  std::string Info;    // standard output before the trailer
  std::string Err;     // standard error
  int Warnings = -1;   // NoWarn after the checks (only when they passed)
  std::string OutLD;   // one digit per population: its LD output switch after the checks
};

// Translates `control` and runs the consistency checks in a child process with plain tags;
// 16-bit allele codes when wide is set.
SChecked Check(const SControl& control, bool wide = false);

using orvak_test::AbortText;
// The closing stop of the checks.
inline std::string ChecksStop() { return AbortText("Error(s) detected in the control file!\n"); }

}  // namespace checks_test
