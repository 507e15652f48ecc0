// The processes' records in /proc.
#include "system/process_table.h"

#include <dirent.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

// "pid (name) state ppid pgrp session ...": the name may hold anything, the last ')' ends it.
bool ReadProcStat(long pid, SProcStat& p) {
  char path[40];
  std::snprintf(path, sizeof path, "/proc/%ld/stat", pid);
  FILE* f = std::fopen(path, "re");
  if (!f) return false;
  char text[512];
  const std::size_t n = std::fread(text, 1, sizeof text - 1, f);
  std::fclose(f);
  text[n] = '\0';
  const char* first = std::strchr(text, '(');
  const char* last = std::strrchr(text, ')');
  if (!first || !last || last < first) return false;
  std::size_t len = static_cast<std::size_t>(last - first - 1);
  if (len > sizeof p.Name - 1) len = sizeof p.Name - 1;
  std::memcpy(p.Name, first + 1, len);
  p.Name[len] = '\0';
  return std::sscanf(last + 1, " %c %ld %ld %ld", &p.State, &p.Parent, &p.Group, &p.Session) ==
         4;
}

namespace {

// Reads a whole file into a buffer of the C library's (freed by the caller); null when it
// cannot be opened.
char* ReadWhole(const char* path) {
  FILE* f = std::fopen(path, "re");
  if (!f) return nullptr;
  std::size_t size = 0, cap = 4096;
  char* text = static_cast<char*>(std::malloc(cap));
  while (text) {
    size += std::fread(text + size, 1, cap - 1 - size, f);
    if (size < cap - 1) break;
    char* more = static_cast<char*>(std::realloc(text, cap * 2));
    if (!more) std::free(text);
    text = more;
    cap *= 2;
  }
  std::fclose(f);
  if (text) text[size] = '\0';
  return text;
}

// Without the lists: every process whose parent is this one.
void VisitByParent(void (*visit)(long, void*), void* context) {
  DIR* dir = opendir("/proc");
  if (!dir) return;
  const long self = getpid();
  while (const dirent* e = readdir(dir)) {
    char* end;
    const long pid = std::strtol(e->d_name, &end, 10);
    SProcStat p;
    if (pid > 0 && *end == '\0' && ReadProcStat(pid, p) && p.Parent == self) visit(pid, context);
  }
  closedir(dir);
}

}  // namespace

bool ForEachChild(void (*visit)(long pid, void* context), void* context) {
  // A thread that ends meanwhile takes its list along and hands its children to another
  // thread; each list is read whole before its children are visited, since a visit may reap.
  DIR* tasks = opendir("/proc/self/task");
  bool listed = false;
  while (const dirent* e = tasks ? readdir(tasks) : nullptr) {
    char* end;
    const long tid = std::strtol(e->d_name, &end, 10);
    if (tid <= 0 || *end != '\0') continue;
    char path[64];
    std::snprintf(path, sizeof path, "/proc/self/task/%ld/children", tid);
    char* text = ReadWhole(path);
    if (!text) continue;
    listed = true;
    for (char* p = text;;) {
      const long pid = std::strtol(p, &end, 10);
      if (end == p) break;
      visit(pid, context);
      p = end;
    }
    std::free(text);
  }
  if (tasks) closedir(tasks);
  if (listed) return true;
  VisitByParent(visit, context);
  return false;
}
