// "nrep.txt" and the time lines of the replicate loop.
#include "app/run_loop_util.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>

#include "foundation/globals.h"
#include "foundation/messages.h"
#include "foundation/output_folder.h"

int ReadWantedReplicates(const char* folder, int nrep) {
  std::string path = std::string(folder) + "nrep.txt";
  // A FIFO or a device under that name is not waited for: it counts as unreadable.
  FILE* fp = OpenRegularFile(path.c_str());
  if (!fp) return nrep;
  // A number too large for any integer type counts as out of range, not as unreadable.
  char word[64];
  bool read = std::fscanf(fp, "%63s", word) == 1;
  std::fclose(fp);
  if (!read) return nrep;
  char* end = nullptr;
  errno = 0;
  long long n = std::strtoll(word, &end, 10);
  if (end == word) return nrep;
  if (errno == ERANGE || n < 1 || n > 20000) {
    Warn("%s - The specified value in nrep.txt should be between 1 and 20,000.\n", WarnTag);
    ++NoWarn;
    return nrep;
  }
  if (n != nrep) {
    Warn("%s - The number of replicates is adjusted to %d from %d by the user.\n", WarnTag,
         static_cast<int>(n), nrep);
    ++NoWarn;
  }
  return static_cast<int>(n);
}

std::string TimeLine(char fill, const char* time) {
  std::string t(time);
  int width = 59 - static_cast<int>(t.size());
  return std::string(width > 0 ? width : 0, fill) + " " + t + "\n";
}

void RunReplicateLoop(int& nrep, const std::function<void(int)>& oneRep,
                      const std::function<int(int)>& reread) {
  int rep = 1;
  for (; rep <= nrep; ++rep) {
    oneRep(rep);
    nrep = reread(nrep);
  }
  nrep = rep - 1;
}
