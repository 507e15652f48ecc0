// "nrep.txt" and the time lines of the replicate loop.
#include "app/run_loop_util.h"

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "foundation/globals.h"
#include "foundation/messages.h"
#include "system/output_folder.h"

int ReadWantedReplicates(const char* folder, int nrep) {
  std::string path = std::string(folder) + "nrep.txt";
  // A FIFO or a device under that name is not waited for: it counts as unreadable.
  FILE* fp = OpenRegularFileInFolder(path.c_str());
  if (!fp) return nrep;
  // The whole file, up to a length no single number needs.
  std::string text;
  char buf[256];
  std::size_t n;
  while (text.size() <= 4096 && (n = std::fread(buf, 1, sizeof buf, fp)) > 0) text.append(buf, n);
  std::fclose(fp);
  std::size_t b = 0, e = text.size();
  while (b < e && std::isspace(static_cast<unsigned char>(text[b]))) ++b;
  while (e > b && std::isspace(static_cast<unsigned char>(text[e - 1]))) --e;
  // Nothing written yet: nothing to read.
  if (b == e) return nrep;
  // Only one whole number is taken: "1e3", "2.9" or "3abc" would otherwise be read as 1, 2
  // and 3, and two numbers as the first.
  const std::string word = text.substr(b, e - b);
  const std::size_t digits = word[0] == '+' || word[0] == '-' ? 1 : 0;
  if (word.size() == digits || word.find_first_not_of("0123456789", digits) != std::string::npos) {
    Warn("%s - nrep.txt should hold one whole number; it is ignored.\n", WarnTag);
    ++NoWarn;
    return nrep;
  }
  // A number too large for any integer type counts as out of range.
  errno = 0;
  long long wanted = std::strtoll(word.c_str(), nullptr, 10);
  if (errno == ERANGE || wanted < 1 || wanted > 20000) {
    Warn("%s - The specified value in nrep.txt should be between 1 and 20,000.\n", WarnTag);
    ++NoWarn;
    return nrep;
  }
  if (wanted != nrep) {
    Warn("%s - The number of replicates is adjusted to %d from %d by the user.\n", WarnTag,
         static_cast<int>(wanted), nrep);
    ++NoWarn;
  }
  return static_cast<int>(wanted);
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
