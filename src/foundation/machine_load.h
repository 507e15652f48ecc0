#pragma once
// How busy the machine is, for threads that would rather spin than sleep while they wait:
// spinning pays only while every thread that spins has a CPU of its own.

// CPUs this process may use (JobCpuCount: its affinity mask, or its control groups' CPU quota
// where that is smaller), at least 1.
int UsableCpus();

// CPUs this process may use that the threads running on the machine besides the caller leave
// free (OthersRunning(1)), at least 1; UsableCpus() when the running count cannot be read.
int FreeCpus();

// Threads running on the machine besides the caller's `ours` (the caller among them), from the
// running count of /proc/loadavg. The count is read at most every 10 ms, by whichever caller
// comes first after that; the least of the last four readings is taken, so that a process
// passing by does not count but one that keeps running does. -1 when the count cannot be read.
int OthersRunning(int ours);

// The running count of a /proc/loadavg text ("0.50 0.40 0.30 3/250 1234"): the number before
// the slash of the fourth field; -1 when there is none.
int RunningOfLoadavg(const char* text);
