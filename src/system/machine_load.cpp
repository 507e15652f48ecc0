// The machine's load as a pool's waiting threads see it.
#include "system/machine_load.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>

#include "system/job_limits.h"

namespace {
constexpr int64_t kEveryNs = 10'000'000;  // 10 ms between readings
constexpr int kKept = 4;                  // readings of which the least counts

int64_t NowNs() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

// The threads running besides `ours` by /proc/loadavg; -1 when it cannot be read.
int ReadOthers(int ours) {
  const int fd = open("/proc/loadavg", O_RDONLY | O_CLOEXEC);
  if (fd < 0) return -1;
  char text[128];
  const ssize_t n = read(fd, text, sizeof text - 1);
  close(fd);
  if (n <= 0) return -1;
  text[n] = '\0';
  return OthersOfLoadavg(text, ours);
}

// The last readings, each slot written by the caller that took the reading: the milliseconds
// of its time above kOthersBits bits of the others' count, so that a count and its time are
// read together; -1 in a slot not written yet (the first call always takes a reading).
constexpr int kOthersBits = 21;  // OthersOfLoadavg gives at most 2^20
std::atomic<int64_t> gReadings[kKept] = {-1, -1, -1, -1};
std::atomic<unsigned> gNext{0};
std::atomic<int64_t> gReadAt{-kEveryNs};
std::atomic<bool> gUnknown{false};
}  // namespace

int OthersOfLoadavg(const char* text, int ours) {
  const char* p = text;
  for (int field = 0; field < 3; ++field) {
    while (*p == ' ') ++p;
    while (*p && *p != ' ') ++p;
  }
  while (*p == ' ') ++p;
  char* end = nullptr;
  const long running = std::strtol(p, &end, 10);
  if (end == p || *end != '/' || running < 0) return -1;
  // Ours may be counted before all of them run: never fewer than none.
  return static_cast<int>(std::max(0L, std::min(running, 1L << 20) - ours));
}

int UsableCpus() {
  static const int cpus = std::max(1, static_cast<int>(JobCpuCount()));
  return cpus;
}

int OthersRunning(int ours) {
  const int64_t now = NowNs();
  int64_t at = gReadAt.load(std::memory_order_relaxed);
  if (now - at >= kEveryNs &&
      gReadAt.compare_exchange_strong(at, now, std::memory_order_relaxed)) {
    const int others = ReadOthers(ours);
    gUnknown.store(others < 0, std::memory_order_relaxed);
    const unsigned slot = gNext.fetch_add(1, std::memory_order_relaxed) % kKept;
    gReadings[slot].store(((now / 1'000'000) << kOthersBits) | std::max(0, others),
                          std::memory_order_relaxed);
  }
  if (gUnknown.load(std::memory_order_relaxed)) return -1;
  SRunningReading readings[kKept];
  for (int k = 0; k < kKept; ++k) {
    const int64_t r = gReadings[k].load(std::memory_order_relaxed);
    readings[k] = r < 0 ? SRunningReading{-1, 0}
                        : SRunningReading{static_cast<int>(r & ((1 << kOthersBits) - 1)),
                                          (r >> kOthersBits) * 1'000'000};
  }
  return OthersOfReadings(readings, kKept, now);
}

int OthersOfReadings(const SRunningReading* readings, int count, int64_t nowNs) {
  int least = -1, newest = -1;
  for (int k = 0; k < count; ++k) {
    const SRunningReading& r = readings[k];
    if (r.Others < 0) continue;
    if (nowNs - r.AtNs < kRecentReadingNs && (least < 0 || r.Others < least)) least = r.Others;
    if (newest < 0 || r.AtNs > readings[newest].AtNs) newest = k;
  }
  return least >= 0 ? least : newest >= 0 ? readings[newest].Others : -1;
}

int FreeCpusOf(int usable, int affinity, int online, int others) {
  if (others < 0 || affinity < online) return usable;
  return std::min(usable, online - others);
}

int FreeCpus(int ours) {
  static const int affinity = static_cast<int>(AffinityCpuCount());
  static const int online = std::max(1, static_cast<int>(sysconf(_SC_NPROCESSORS_ONLN)));
  return FreeCpusOf(UsableCpus(), affinity, online, OthersRunning(ours));
}
