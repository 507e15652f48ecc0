// Files of a replicate written by the run loop (QTL effects, pedigree), the user's command, and
// the output routines it calls that are not built yet.
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "foundation/console.h"
#include "foundation/messages.h"
#include "sim/instantiate.h"
#include "sim/sim_class.h"
#include "system/command_signals.h"

namespace {

// The signals a user's command gets at their default actions although the run ignores them, at
// their defaults while it lives, then the run's own again. The run writes nothing while the
// command runs.
class CDefaultActions {
 public:
  CDefaultActions() {
    struct sigaction dfl = {};
    dfl.sa_handler = SIG_DFL;
    sigemptyset(&dfl.sa_mask);
    for (int k = 0; k < kCount; ++k) sigaction(kCommandDefaultSignals[k], &dfl, &saved_[k]);
  }
  ~CDefaultActions() {
    for (int k = 0; k < kCount; ++k) sigaction(kCommandDefaultSignals[k], &saved_[k], nullptr);
  }
  CDefaultActions(const CDefaultActions&) = delete;
  CDefaultActions& operator=(const CDefaultActions&) = delete;

 private:
  static constexpr int kCount = sizeof kCommandDefaultSignals / sizeof kCommandDefaultSignals[0];
  struct sigaction saved_[kCount];
};

}  // namespace

template <class T>
void SimClass<T>::SaveQTLEffects() {
  FILE* fp = FpEffectQTL;
  if (!fp) return;
  fprintf(fp, "%-7s %3s   %s\n", "ID", "Chr", "Allele:Effect ...");
  int q = 0;
  for (int c = 0; c < NoChr; ++c) {
    const SChrom<T>& chr = Chrom[c];
    for (int k = 0; k < chr.NoMrk + chr.NoQTL; ++k) {
      const SLocus<T>& l = *chr.Loci[k];
      if (l.Type != 1) continue;
      fprintf(fp, "Q%-6d %3d  ", ++q, c + 1);
      for (int a = 1; a <= l.NoAllele; ++a)
        fprintf(fp, " %3d:% 9.6f", l.Labels[a], l.Effect[a - 1]);
      fputc('\n', fp);
    }
  }
  fflush(fp);
}

template <class T>
void SimClass<T>::SavePedigree() {
  if (FpPedigree) {
    fputs("Progeny\tSire\tDam\tSex\n", FpPedigree);
    for (int id = 1; Inbred.PedCopy && id <= Inbred.MaxNoPed; ++id) {
      const SPedRec<T>* e = Inbred.PedCopy[id - 1];
      if (!e) continue;
      fprintf(FpPedigree, "%d\t%d\t%d", id, e->Sire ? e->Sire->Seq : 0, e->Dam ? e->Dam->Seq : 0);
      fputs(e->Rec && e->Rec->Sex == 1 ? "\tM\n" : "\tF\n", FpPedigree);
    }
    fclose(FpPedigree);
    FpPedigree = nullptr;
  }
  if (JointPop) ReleaseJointPedigree();
  delete[] Inbred.PedIdx;
  Inbred.PedIdx = nullptr;
  if (Inbred.PedCopy) {
    for (int id = 1; id <= Inbred.MaxNoPed; ++id) delete Inbred.PedCopy[id - 1];
    delete[] Inbred.PedCopy;
    Inbred.PedCopy = nullptr;
  }
}

template <class T>
void SimClass<T>::RunUserCommand(int rep) {
  if (!SystemGiven) return;
  std::string cmd = SystemCmd;
  if (SystemNRep) cmd += " " + std::to_string(rep);
  // The command's own output follows what the run has printed so far, on a line of its own.
  EndProgressLine();
  std::fflush(stdout);
  DropBrokenConsole();
  // The command's own result does not matter to the run. It gets the signal actions the
  // external_bv command gets, as from a shell.
  {
    const CDefaultActions asFromShell;
    int ignored = std::system(cmd.c_str());
    (void)ignored;
  }
  Info("System command : %s\n", cmd.c_str());
}

// With joint_pop the populations share one pedigree, released once the replicate's file is out.
template <class T>
void SimClass<T>::ReleaseJointPedigree() {
  Inbred.FreePed();
}

SIM_INSTANTIATE(void, SaveQTLEffects, ())
SIM_INSTANTIATE(void, SavePedigree, ())
SIM_INSTANTIATE(void, RunUserCommand, (int))
SIM_INSTANTIATE(void, ReleaseJointPedigree, ())
