// Fuzz target for the control-file reader, the grammar, the statement translation and the
// consistency checks: the start-up of a run up to the point where the output folder would be
// prepared, with the control-file name check and the memory estimate. Every input is what a
// user could write; it must be refused with a message or accepted, never crash, hang or read
// out of bounds.
//
// A fatal stop ends the input, not the process: this program links its own ClaimAbort and
// EndAbort, which throw to the input's frame; what was built for the input is released on the way,
// the simulator's tables by its own FreeGlobalMem, so that a leak of one input is a failure.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "app/run_memory.h"
#include "control/lex.h"
#include "control/match_control.h"
#include "foundation/abort_end.h"
#include "foundation/err_msg.h"
#include "foundation/globals.h"
#include "foundation/messages.h"
#include "sim/sim_class.h"

namespace {

struct SStopped {};

std::string controlPath;

// The simulator with the tables its translation built, released however the input ends.
struct SReleaseSim {
  template <class T>
  void operator()(SimClass<T>* sim) const {
    sim->FreeGlobalMem();
    delete sim;
  }
};

void WriteControlFile(const std::uint8_t* data, std::size_t size) {
  FILE* fp = std::fopen(controlPath.c_str(), "wb");
  if (!fp) std::abort();
  if (size > 0 && std::fwrite(data, 1, size, fp) != size) std::abort();
  if (std::fclose(fp) != 0) std::abort();
}

// Reads and matches the file, reports every marked token, then translates and checks it, as
// the entry and the run driver do before the output folder is prepared.
template <class T>
void TranslateAndCheck(CErrMsg* msgs) {
  _16Bit = sizeof(T) == 2;
  _MAXNOALLELE = _16Bit ? 65535 : 255;
  auto lex = std::make_unique<CLex>();
  lex->ErrMsg = msgs;
  std::snprintf(lex->FileName, sizeof lex->FileName, "%s", controlPath.c_str());
  MatchControlFile(*lex);
  StopOnControlFileErrors(*lex);

  std::unique_ptr<SimClass<T>, SReleaseSim> sim(new SimClass<T>());
  sim->ErrMsg = msgs;
  sim->RetrieveParam(lex.get());
  sim->CheckParam();
  sim->CheckControlFileName(lex->FileName);
  // The estimate only: whether it fits depends on the machine, not on the input.
  (void)LeastReplicateMemory(*sim);
}

}  // namespace

void ClaimAbort() {}
void EndAbort() { throw SStopped{}; }

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  // The control file lives in a folder of its own under TMPDIR, removed when the fuzzer ends
  // normally; after a crash it stays beside the input kept in the artifacts.
  const char* base = std::getenv("TMPDIR");
  static std::string dir = std::string(base && *base ? base : "/tmp") + "/orvak_fuzz_XXXXXX";
  if (!mkdtemp(dir.data())) std::abort();
  controlPath = dir + "/control.prm";
  std::atexit([] {
    std::remove(controlPath.c_str());
    rmdir(dir.c_str());
  });
  IsTerminal = false;
  ErrorTag = "Error";
  WarnTag = "Warning";
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // The entry refuses an empty file and one whose last byte is not a line end before reading.
  if (size == 0 || data[size - 1] != '\n') return 0;
  WriteControlFile(data, size);
  rptfp = nullptr;
  NoWarn = 0;
  static CErrMsg msgs;
  try {
    // Both widths, chosen by the input's length so that an input always takes the same one.
    if (size % 2 == 0)
      TranslateAndCheck<unsigned char>(&msgs);
    else
      TranslateAndCheck<unsigned short>(&msgs);
  } catch (const SStopped&) {
  }
  return 0;
}
