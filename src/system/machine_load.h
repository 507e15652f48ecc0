#pragma once
// How busy the machine is, for threads that would rather spin than sleep while they wait:
// spinning pays only while every thread that spins has a CPU of its own.
#include <cstdint>

// CPUs this process may use (JobCpuCount: its affinity mask, or its control groups' CPU quota
// where that is smaller), at least 1.
int UsableCpus();

// CPUs free for a pool of `ours` running threads (the caller among them): those this process
// may use less the threads running besides ours (OthersRunning), 0 or less when the machine is
// oversubscribed. The running count is the whole machine's, so it counts only for a process
// that may run on every CPU: one held to some CPUs (a job's CPU set) cannot tell whether the
// others run on its CPUs or elsewhere, and takes its CPUs as free, as it does when the count
// cannot be read.
int FreeCpus(int ours);

// The same from its parts: `usable` CPUs this process may use, `affinity` CPUs of its mask,
// `online` CPUs of the machine, `others` running threads besides ours (-1: not known).
int FreeCpusOf(int usable, int affinity, int online, int others);

// Threads running on the machine besides the caller's `ours` (the caller among them), from the
// running count of /proc/loadavg. The count is read at most every 10 ms, by whichever caller
// comes first after that, and the last four readings are kept: of those, OthersOfReadings
// tells. -1 when the count cannot be read.
int OthersRunning(int ours);

// A reading of the threads running besides ours, and when it was taken (steady clock).
struct SRunningReading {
  int Others;
  int64_t AtNs;
};
// How long a reading counts: a reading taken before a quiet phase tells nothing of now.
constexpr int64_t kRecentReadingNs = 1'000'000'000;
// The threads running besides ours at `nowNs` from the kept `readings`: the least of those
// taken within kRecentReadingNs, so that a process passing by does not count but one that keeps
// running does; the newest when none is that recent; -1 when there is none (Others -1: none).
int OthersOfReadings(const SRunningReading* readings, int count, int64_t nowNs);

// The threads running besides `ours` by a /proc/loadavg text ("0.50 0.40 0.30 3/250 1234"):
// the running count, the number before the slash of the fourth field, less ours, and at least
// 0; -1 when there is none.
int OthersOfLoadavg(const char* text, int ours);
