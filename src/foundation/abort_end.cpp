// The process end of a fatal stop: only one thread ends the process, since exit() must not run
// twice at once.
#include "foundation/abort_end.h"

#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <thread>

namespace {
std::atomic<std::thread::id> abortOwner{std::thread::id()};
}  // namespace

void ClaimAbort() {
  std::thread::id none;
  if (abortOwner.compare_exchange_strong(none, std::this_thread::get_id())) return;
  if (none == std::this_thread::get_id()) {
    std::fflush(nullptr);
    _exit(1);
  }
  for (;;) pause();
}

void EndAbort() { std::exit(1); }
