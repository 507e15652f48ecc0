#pragma once
// A process's record as the kernel keeps it in /proc, and this process's children. Uses the C
// library alone (no allocation in C++ objects), so that the command's watcher may call it.
#include <sys/types.h>

struct SProcStat {
  char State = 0;  // 'R', 'S', 'T', 'Z', ...
  long Parent = 0;
  long Group = 0;
  long Session = 0;
  char Name[16] = {};  // as the kernel keeps it, at most 15 characters
};

// Reads /proc/<pid>/stat; false when the process is gone or its record cannot be read.
bool ReadProcStat(long pid, SProcStat& p);

// Calls `visit(pid, context)` for each child of this process, the children of all its threads
// (a process has a list of children per thread). Reads only this process's own records, so the
// cost does not grow with the machine's process count. Returns false when the lists cannot be
// read (a kernel without them), after looking through every process's record instead.
bool ForEachChild(void (*visit)(long pid, void* context), void* context);
