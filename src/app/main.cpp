// Program entry: program-wide state, command line, banner, reading and matching the control
// file, then one run through the driver of the chosen allele-code width.
#include <malloc.h>
#include <unistd.h>

#include <cctype>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>
#include <string>

#include "app/logo.h"
#include "app/run_driver.h"
#include "app/run_memory.h"
#include "control/lex.h"
#include "control/match_control.h"
#include "foundation/console.h"
#include "foundation/err_msg.h"
#include "foundation/globals.h"
#include "foundation/layout.h"
#include "foundation/messages.h"
#include "foundation/my_rnd.h"
#include "foundation/run_stop.h"
#include "system/output_folder.h"

namespace {

constexpr std::size_t kMaxArgument = 1000;

void SetProgramState() {
  rptfp = nullptr;
  NoWarn = 0;
  _16Bit = false;
  Epsilon = 2.220446049250313e-15;
  _MaxNoPop = 1000;
  _MaxNoGen = 1000000;
  _MaxNLT = 80000000;
  IsTerminal = isatty(STDOUT_FILENO) == 1;
  // One malloc arena for all threads. Each further arena, opened when threads allocate at the
  // same time, reserves 64 MB of address space, and only where the limit (ulimit -v) leaves
  // room for it: a run could then fail at a limit above one at which it passed, when an arena
  // took the room a later thread's stack needed. The workers allocate little (their genomes
  // come from the block pools), so they hardly contend for the one arena.
  mallopt(M_ARENA_MAX, 1);
  // Past a file-size limit a write then fails, and the run stops naming the file, instead of
  // being killed without a word.
  std::signal(SIGXFSZ, SIG_IGN);
  ErrorTag = IsTerminal ? "\033[0;31mError\033[0m" : "Error";
  WarnTag = IsTerminal ? "\033[0;31mWarning\033[0m" : "Warning";
}

std::string Lowered(const char* s) {
  std::string out(s);
  for (char& c : out)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return out;
}

// Puts a control-file name into the reader, refusing an empty name and one that does not fit.
void SetFileName(CLex& lex, const std::string& name) {
  if (name.empty()) Abort("No input file is specified.\n");
  if (name.size() >= sizeof lex.FileName)
    Abort("The control file name is too long (at most %d characters): %s\n",
          static_cast<int>(sizeof lex.FileName) - 1, name.c_str());
  std::memcpy(lex.FileName, name.c_str(), name.size() + 1);
}

// Opens the control file once, so that a missing file or one without a final newline stops
// the run here. A FIFO or a terminal is refused first: the file is read more than once, and
// opening a FIFO without a writer would block.
void TryControlFile(const CLex& lex) {
  RefuseIrregularControlFile(lex.FileName);
  std::fclose(Myfopen(lex.FileName, "r"));
}

// Reads one blank-delimited word from standard input; false at the end of input.
bool ReadWord(std::string& word) {
  word.clear();
  int c;
  while ((c = std::getchar()) != EOF && std::isspace(c)) {
  }
  if (c == EOF) return false;
  do word += static_cast<char>(c);
  while ((c = std::getchar()) != EOF && !std::isspace(c));
  return true;
}

}  // namespace

int main(int argc, char** argv) try {
  KeepRunningWithoutConsole();
  SetProgramState();
  auto msgs = std::make_unique<CErrMsg>();
  CLex lex;
  lex.ErrMsg = msgs.get();

  if (argc > 4) Abort("Too many arguments.\n");
  bool overwrite = false;
  const char* fileArg = nullptr;
  for (int i = 1; i < argc; ++i) {
    if (std::strlen(argv[i]) > kMaxArgument) Abort("Invalid command: %s\n", argv[i]);
    std::string arg = Lowered(argv[i]);
    if (arg == "-o")
      overwrite = true;
    else if (arg == "-16bit")
      _16Bit = true;
    else if (!fileArg)
      fileArg = argv[i];
  }
  if (fileArg) {
    SetFileName(lex, fileArg);
    TryControlFile(lex);
  }

  char* banner = MakeBanner(_16Bit);
  Info("%s", TheDisclaimer);
  PrintTextInBox(0, banner, stdout);

  if (!fileArg) {
    std::printf("Enter parameter file:");
    std::fflush(stdout);
    std::string word;
    if (!ReadWord(word)) {
      // A batch job started without an argument: it must not pass for a completed run.
      Info("\n");
      delete[] banner;
      Abort("No control file is given: standard input ended before a file name was read.\n");
    }
    SetFileName(lex, word);
  }
  TryControlFile(lex);

  SetMemoryUse("the tokens of the control file");
  MatchControlFile(lex);
  StopOnControlFileErrors(lex);

  int result = _16Bit ? Run16bit(&lex, msgs.get(), overwrite, banner)
                      : Run8bit(&lex, msgs.get(), overwrite, banner);
  delete[] banner;  // the driver releases it; this covers a driver that returned early
  if (result != 0) return 1;

  FinishRun();
  return 0;
} catch (const CThreadStartFailed& e) {
  // Every stop below comes here after the workers have ended.
  AbortThreadStart(e);
} catch (const CAllocFailed& e) {
  Abort("%s", e.what());
} catch (const std::bad_alloc&) {
  Abort("Out of memory: %s could not be allocated.\n", MemoryUse());
} catch (const std::exception& e) {
  Abort("Internal error: %s\nPlease report the error to %s\n", e.what(), kMaintainerContact);
} catch (...) {
  Abort("Internal error: an unknown exception.\nPlease report the error to %s\n",
        kMaintainerContact);
}
