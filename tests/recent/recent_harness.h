#pragma once
// Helpers for the recent-population tests: control files with population blocks, their
// translation (in this process or in a child that may stop), the expected text of a control-file
// error report, and small hand-built replicates for founder choice, litters and sexes.
#include <memory>
#include <string>
#include <vector>

#include "sim/sim_class.h"
#include "support/read_control.h"
#include "support/run_binary.h"
#include "support/stop_text.h"

namespace recent_test {

using Sim = SimClass<unsigned char>;
using Rec = SRec<unsigned char>;
using Pop = CPopulation<unsigned char>;

// One population block; body holds its statements, one per line.
std::string PopBlock(const std::string& name, const std::string& body);
// The usual body: ng = 2, 10 historical males and 20 females, ls = 2.
std::string DefaultBody(const std::string& extra = "");
// A whole control file around the population blocks, with two chromosomes.
std::string ControlFile(const std::string& pops);

// Reads, matches and translates a control file, here or in a child that may stop.
using orvak_test::Translate;
using orvak_test::TranslateInChild;

using orvak_test::AbortText;
using orvak_test::FatalReport;

// A replicate built by hand: n historical animals (the first nMales male), populations
// allocated for `sizes` records each, one share-count slot per historical and recent record.
struct SReplicate {
  std::unique_ptr<Sim> S;
  std::vector<Rec> Hist;
  std::vector<Rec*> List;
  std::vector<unsigned short> Pool;
  std::vector<unsigned char> Flags;
  std::vector<std::vector<Rec>> Anim;
  std::vector<std::vector<Rec*>> Cand, Sires, Dams;
  std::vector<std::vector<SGenRec>> Gens;
  std::vector<std::vector<SGenStat>> Stats;
  std::vector<std::vector<int>> LitterCounts;

  SReplicate(int nHist, int nMales, const std::vector<int>& popSizes, int popGens = 0);
  Pop& P(int k) { return S->Pop[k]; }
  const Pop& P(int k) const { return S->Pop[k]; }
  // Adds a founder group to population k.
  SFounderGroup<unsigned char>& AddGroup(int k, bool male, int n, Pop* src = nullptr,
                                         int gen = 0);
  // Sets FounderUse of every generation from the founder groups, as the run loop does.
  void CountFounderUse();
};

}  // namespace recent_test
