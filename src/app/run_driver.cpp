// One run of the simulator, shared by both allele-code widths.
#include "app/run_driver.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <exception>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "app/logo.h"
#include "app/run_memory.h"
#include "control/lex.h"
#include "foundation/globals.h"
#include "foundation/layout.h"
#include "foundation/messages.h"
#include "foundation/my_rnd.h"
#include "sim/sim_class.h"
#include "system/exchange_lock.h"
#include "system/output_folder.h"
#include "system/run_seed.h"

namespace {

// The run must not write over its own control file.
void RefuseOverwriting(const std::string& target, const char* controlFile) {
  if (NamesSameFileInFolder(target.c_str(), controlFile))
    Abort("The control file [%s] would be overwritten by the output file [%s]; move it out of "
          "the output folder.\n",
          controlFile, target.c_str());
}

// The files a run writes in the working directory: the clock seed's record and lock, and with
// external_bv the exchange with the user's command. A control file that is one of them, under
// any path or name, would be lost.
template <class T>
void RefuseWorkingFiles(const SimClass<T>& sim, const char* controlFile) {
  std::vector<std::pair<const char*, std::string>> files;
  if (RunSeed.SeedsFromClock()) {
    files.emplace_back("seed.prv", "the clock seed");
    files.emplace_back("seed.lck", "the lock of the clock seed");
  }
  for (int p = 0; p < sim.NoPop; ++p) {
    if (sim.Pop[p].EBVMethod != EBVExternal) continue;
    const std::string owner =
        "the external_bv command of population \"" + std::string(sim.Pop[p].Name) + "\"";
    files.emplace_back("data.tmp", owner);
    files.emplace_back("my_bv.txt", owner);
    break;
  }
  for (const auto& f : files)
    if (NamesSameFile(f.first, controlFile))
      Abort("The file \"%s\" in the working directory would be written for %s over the "
            "control file [%s].\nPlease give the control file another name\n",
            f.first, f.second.c_str(), controlFile);
}

// The exchange with an external_bv command is checked now, so that a run that could not make
// it stops while the output folder is as it was, not at its first exchange.
template <class T>
void RefuseUnusableExchangeOf(const SimClass<T>& sim) {
  for (int p = 0; p < sim.NoPop; ++p)
    if (sim.Pop[p].EBVMethod == EBVExternal) {
      RefuseUnusableExchange();
      return;
    }
}

// A clock seed lives only in its backup: without it the run could never be repeated.
void StopUnbackedClockSeed(const std::string& path, int err) {
  Abort("Could not back up the clock seed in [%s]; %s. Without it the run could not be "
        "repeated.\n",
        path.c_str(), std::strerror(err));
}

// The clearing of the output folder keeps folders: a folder "seed" there would take the
// backup's place.
void RefuseUnbackableClockSeed(const char* outputFolder) {
  if (!RunSeed.SeedsFromClock()) return;
  const std::string path = PreparedFolderPath(outputFolder) + "seed";
  struct stat st;
  if (stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) StopUnbackedClockSeed(path, EISDIR);
}

void BackUpSeed(const std::string& path) {
  FILE* fp = FopenInFolder(path.c_str(), "w");
  if (!fp) {
    if (RunSeed.SeedsFromClock()) StopUnbackedClockSeed(path, errno);
    Warn("%s - Couldn't open [%s] for writing; %s.\n", WarnTag, path.c_str(), std::strerror(errno));
    ++NoWarn;
    Warn("%s - Seed is not backed up.\n", WarnTag);
    ++NoWarn;
    return;
  }
  WriteSeedState(fp, RunSeed.SavedState);
  std::fclose(fp);
  Info("Seed is backed up in             : %s\n", path.c_str());
}

// Copies the control file into the output folder under its base name; a control file that
// already lies there under that name is left as it is.
void CopyControlFile(const char* folder, const char* controlFile) {
  const char* slash = std::strrchr(controlFile, '/');
  std::string target = std::string(folder) + (slash ? slash + 1 : controlFile);
  if (NamesSameFileInFolder(target.c_str(), controlFile)) return;
  FILE* in = Myfopen(controlFile, "r");
  FILE* out = MyfopenInFolder(target.c_str(), "w");
  char buf[8192];
  std::size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, in)) > 0) std::fwrite(buf, 1, n, out);
  std::fclose(in);
  std::fclose(out);
}

// Deletes the simulator with the tables its parameter translation built: the run releases
// them at its end, a run refused before it (the output folder not made or not cleared) holds
// them still. A stop thrown from inside the run may leave them half rebuilt, and the process
// ends with it: they are left as they are then.
struct SReleaseSim {
  template <class T>
  void operator()(SimClass<T>* sim) const {
    if (std::uncaught_exceptions() == 0) sim->FreeGlobalMem();  // a second release finds none
    delete sim;
  }
};

template <class T>
int RunWith(CLex* lex, CErrMsg* msgs, bool overwrite, char*& banner, int maxAllele,
            bool notice) {
  _MAXNOALLELE = maxAllele;

  // Builds the lock, starts the timer and the genotype buffer; every other member is zero
  // until the parameter translation stores its defaults.
  std::unique_ptr<SimClass<T>, SReleaseSim> sim(new SimClass<T>());
  sim->GenoBuf.Grow = false;

  sim->ErrMsg = msgs;
  SetMemoryUse("the tables of the control file's parameters");
  sim->RetrieveParam(lex);
  if (sim->OutputFolder[0] == '\0') GetOutPutFolderName(lex->FileName, sim->OutputFolder);

  // Whatever can refuse the run does so before the output folder is touched, so that a refused
  // run leaves the previous results in place. The checks' findings are shown at their usual
  // place, after the copy of the control file, unless they stop the run here.
  HoldMessages(true);
  sim->CheckParam();
  sim->RefuseByParameters();  // its message follows the checks' findings
  HoldMessages(false);
  sim->CheckControlFileName(lex->FileName);
  RefuseWorkingFiles(*sim, lex->FileName);
  RefuseUnusableExchangeOf(*sim);
  RefuseDesignBeyondMemory(LeastReplicateMemory(*sim));
  RefuseUnbackableClockSeed(sim->OutputFolder);
  // The user's seed file may lie in the output folder: it is read before the folder is cleared.
  RunSeed.PrepareSeed();
  if (!MyMkTree(sim->OutputFolder, overwrite ? 0 : 1, lex->FileName)) {
    delete[] banner;
    banner = nullptr;
    return 1;
  }
  sim->Timer = CMyTime();  // the answer to the clear-folder question is not timed

  const std::string folder = sim->OutputFolder;
  const std::string report = folder + "report.txt";
  RefuseOverwriting(report, lex->FileName);
  rptfp = MyfopenInFolder(report.c_str(), "w");
  PrintDateTime(rptfp, static_cast<long>(std::time(nullptr)));
  if (notice) std::fputs(TheDisclaimer, rptfp);
  PrintTextInBox(0, banner, rptfp);
  delete[] banner;
  banner = nullptr;
  if (sim->TitleGiven) {
    PrintMax40CharInBox(0, rptfp, sim->Title);
    PrintMax40CharInBox(0, stdout, sim->Title);
  }
  Info("Parameter file                   : %s\n", lex->FileName);
  Info("Output folder                    : %s\n", sim->OutputFolder);
  WarnIfFolderUnlocked();

  RunSeed.InitSeed(MyRnd);
  const std::string seed = folder + "seed";
  RefuseOverwriting(seed, lex->FileName);
  BackUpSeed(seed);
  CopyControlFile(sim->OutputFolder, lex->FileName);

  WriteHeldMessages();
  SetMemoryUse("the run-wide tables");
  sim->Run();
  sim->Timer.PrintTime(rptfp, stdout, "Overall time : ");
  return 0;
}

}  // namespace

int Run8bit(CLex* lex, CErrMsg* msgs, bool overwrite, char*& banner) {
  return RunWith<unsigned char>(lex, msgs, overwrite, banner, 255, true);
}

int Run16bit(CLex* lex, CErrMsg* msgs, bool overwrite, char*& banner) {
  return RunWith<unsigned short>(lex, msgs, overwrite, banner, 65535, false);
}
