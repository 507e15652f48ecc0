// Statements of the global section and of the output section.
#include <cstring>
#include <limits>
#include <string>

#include "control/action_codes.h"
#include "control/lex.h"
#include "control/param_util.h"
#include "system/run_seed.h"
#include "sim/instantiate.h"
#include "sim/sim_class.h"

namespace {

// Blanks, tabs and line ends around a file name do not belong to it.
std::string Trim(const std::string& s) {
  const char* ws = " \t\r\n";
  const std::size_t a = s.find_first_not_of(ws);
  if (a == std::string::npos) return std::string();
  const std::size_t b = s.find_last_not_of(ws);
  return s.substr(a, b - a + 1);
}

}  // namespace

template <class T>
void SimClass<T>::DeriveVariances() {
  VarPoly = (H2 - QTLH2) * PhVar;
  VarQTL = QTLH2 * PhVar;
  VarRes = PhVar - VarPoly - VarQTL;
  // With h2 = 1 the difference is zero up to a few rounding steps of phvar, and may fall below
  // it: such a residue is no variance, and its square root would be NaN.
  if (VarRes <= 8.0 * std::numeric_limits<double>::epsilon() * PhVar) VarRes = 0.0;
}

template <class T>
bool SimClass<T>::RetrieveGlobalParam(CLex* lex, SCom* tok, const char* text) {
  switch (tok->Action) {
    case ActTitle: {
      const std::string title = param::Unquote(text);
      delete[] Title;
      Title = new char[title.size() + 1];
      std::memcpy(Title, title.c_str(), title.size() + 1);
      if (title.size() > 1000) lex->PrintError(tok, true, true, 59, "\n");
      TitleGiven = true;
      return true;
    }
    case ActSeed: {
      std::string name = param::Unquote(text);
      if (name.size() > 500) lex->PrintError(tok, true, true, 37, "\n");
      name = Trim(name);
      if (name.empty()) lex->PrintError(tok, true, true, 65, "\n");
      param::SlashesForward(name);
      if (NamesPreviousSeedFile(name.c_str())) lex->PrintError(tok, true, true, 36, "\n");
      std::memcpy(RunSeed.SeedFileName, name.c_str(), name.size() + 1);
      return true;
    }
    case ActNThread:
      NThread = param::IntOf(text);
      return true;
    case ActNRep:
      NRep = param::IntOf(text);
      return true;
    case ActH2:
      H2 = param::NumOf(text);
      if (QTLH2 > -1 && QTLH2 > H2) lex->PrintError(tok, true, true, 53, "\n");
      if (PhVar > -1 && QTLH2 > -1) DeriveVariances();
      return true;
    case ActQtlH2:
      QTLH2 = param::NumOf(text);
      if (H2 > -1 && QTLH2 > H2) lex->PrintError(tok, true, true, 53, "\n");
      if (PhVar > -1 && H2 > -1) DeriveVariances();
      return true;
    case ActPhVar:
      PhVar = param::NumOf(text);
      if (PhVar < 0.001) lex->PrintError(tok, true, true, 49, "\n");
      if (H2 > -1 && QTLH2 > -1) DeriveVariances();
      return true;
    case ActNoMaleRec:
      MaleRec = false;
      return true;
    case ActJointPop:
      JointPop = true;
      return true;
    case ActUnlockEbv:
      EBVLock = false;
      return true;
    case ActSkipInbreeding:
      SkipInbreeding = true;
      return true;
    case ActSystem: {
      const std::string cmd = param::Unquote(text);
      // The member holds at most 1999 characters; a longer command is refused, not cut.
      if (cmd.size() >= sizeof SystemCmd) lex->PrintError(tok, true, true, 11, "\n");
      SystemGiven = true;
      std::memcpy(SystemCmd, cmd.c_str(), cmd.size() + 1);
      return true;
    }
    case ActSystemNRep:
      SystemNRep = true;
      return true;
    default:
      return false;
  }
}

template <class T>
bool SimClass<T>::RetrieveOutputParam(CLex* lex, SCom* tok, const char* text) {
  switch (tok->Action) {
    case ActOutputFolder: {
      if (std::strlen(text) > 500) lex->PrintError(tok, true, true, 37, "\n");
      std::string path = param::Unquote(text);
      if (path == "." || path == "..") lex->PrintError(tok, true, true, 25, "\n");
      param::SlashesForward(path);
      std::memcpy(OutputFolder, path.c_str(), path.size() + 1);
      return true;
    }
    case ActAttachRep:
      AttachRep = true;
      for (int i = 0; Pop && i < NoPop; ++i)
        if (Pop[i].GenoFormat & GenoBinary) lex->PrintError(tok, true, true, 35, "\n");
      return true;
    case ActLinkageMap:
      LinkageMap = true;
      return true;
    case ActAlleleEffect:
      AlleleEffect = true;
      return true;
    case ActAlleleLabel:
      AlleleLabel = true;
      return true;
    case ActHpStat:
      HPStat = true;
      return true;
    case ActMonitorHpHomo:
      MonitorHPHomo = true;
      return true;
    case ActMonitorHpHomoFreq:
      MonitorFreq = param::IntOf(text);
      return true;
    default:
      return false;
  }
}

SIM_INSTANTIATE(void, DeriveVariances, ())
SIM_INSTANTIATE(bool, RetrieveGlobalParam, (CLex*, SCom*, const char*))
SIM_INSTANTIATE(bool, RetrieveOutputParam, (CLex*, SCom*, const char*))
