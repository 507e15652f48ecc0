// The two files of the exchange with the user's breeding-value program.
#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "breeding/external_bv_stop.h"
#include "foundation/globals.h"
#include "foundation/messages.h"
#include "foundation/print_warn.h"
#include "sim/instantiate.h"
#include "sim/sim_class.h"
#include "system/exchange_lock.h"
#include "system/output_folder.h"
#include "system/replace_file.h"

namespace {

// The largest size of a breeding value read back: squared and summed over animals and
// replicates it stays far from the largest double.
constexpr double kMaxExternalBV = 1e100;

// The pedigree entry's place in the flag table, or 0 for an animal without an entry.
template <class T>
int SeqOf(const CInbred<T>& ped, const SRec<T>* rec) {
  if (rec->ID < 1 || rec->ID > ped.MaxNoPed || !ped.PedIdx[rec->ID]) return 0;
  return ped.PedIdx[rec->ID]->Seq;
}

// The answer read byte by byte, counting lines. A NUL byte would end a word unseen ("5\0007"
// read as 5), so it stops the run.
class CAnswerText {
 public:
  explicit CAnswerText(FILE* fp) : fp_(fp) {}

  int Get() {
    const int c = std::fgetc(fp_);
    if (c == '\0') StopExchange("Line %d of [my_bv.txt] holds a NUL byte.\n", line_);
    if (c == '\n') ++line_;
    return c;
  }

  // The rest of the line, without its line end.
  std::string Line() {
    std::string line;
    for (int c = Get(); c != EOF && c != '\n'; c = Get()) line += static_cast<char>(c);
    return line;
  }

  // The next word (characters up to white space); false at the end of the file.
  bool NextWord(std::string& word) {
    word.clear();
    int c = Get();
    while (c != EOF && std::isspace(c)) c = Get();
    for (; c != EOF && !std::isspace(c); c = Get()) word += static_cast<char>(c);
    return !word.empty();
  }

 private:
  FILE* fp_;
  int line_ = 1;
};

// The file is empty or its last byte is a line end; the file is left at its start.
bool EndsWithLineEnd(FILE* fp) {
  if (std::fseek(fp, -1, SEEK_END) != 0) return errno == EINVAL;
  const bool lineEnd = std::fgetc(fp) == '\n';
  std::rewind(fp);
  return lineEnd;
}

// Opens my_bv.txt for reading. When it cannot be read (missing, not a regular file, its last
// line cut) or must not be (another user's file that the next exchange could not remove), the
// warnings so far, a failed command's among them, come before the stop.
FILE* OpenAnswer() {
  // The user's command may leave a FIFO there: it is not waited for.
  FILE* fp = OpenRegularFile("my_bv.txt");
  // Another user's file that appeared in a folder with the sticky bit while the command ran is
  // not this run's answer; left in place, it would stop the next exchange.
  const std::string keeper = fp ? ExchangeFileKeeper("my_bv.txt") : "";
  if (!keeper.empty()) {
    std::fclose(fp);
    StopExchange("Could not use [my_bv.txt] as the command's answer; it belongs to user %s, and "
                 "in this working directory (a folder with the sticky bit) only its owner may "
                 "replace it. The external_bv command exchanges data.tmp and my_bv.txt with the "
                 "run in the working directory.\n",
                 keeper.c_str());
  }
  if (fp && EndsWithLineEnd(fp)) return fp;
  if (fp) std::fclose(fp);
  PW.DumpWarn(rptfp);
  return MyfopenRegular("my_bv.txt", "r");  // stops the run with the reason
}

// The whole word is a decimal integer that fits.
bool WholeNumber(const std::string& word, long long& value) {
  char* end = nullptr;
  errno = 0;
  value = std::strtoll(word.c_str(), &end, 10);
  return *end == '\0' && errno == 0;
}

// The whole word is a finite number.
bool FiniteNumber(const std::string& word, double& value) {
  char* end = nullptr;
  value = std::strtod(word.c_str(), &end);
  return *end == '\0' && std::isfinite(value);
}

// The line's words, taken two by two, are all pairs as the records are read; `firstId` is the
// identifier of the first pair.
bool ReadsAsPairs(const std::string& line, long long& firstId) {
  std::vector<std::string> words;
  std::size_t at = 0;
  while (true) {
    while (at < line.size() && std::isspace(static_cast<unsigned char>(line[at]))) ++at;
    if (at == line.size()) break;
    const std::size_t start = at;
    while (at < line.size() && !std::isspace(static_cast<unsigned char>(line[at]))) ++at;
    words.push_back(line.substr(start, at - start));
  }
  if (words.empty() || words.size() % 2 != 0) return false;
  for (std::size_t i = 0; i < words.size(); i += 2) {
    long long id = 0;
    double bv = 0;
    if (!WholeNumber(words[i], id) || !FiniteNumber(words[i + 1], bv)) return false;
    if (i == 0) firstId = id;
  }
  return true;
}

}  // namespace

template <class T>
void SimClass<T>::WriteBVData(int g, int first, int last, bool founders) {
  const CPopulation<T>& p = *CurPop;
  const bool withEBV = p.EBVMethod != EBVNone;
  // A population without generation 1 (ng = 0) has no sires or dams to mark.
  const int noSires = g <= p.NoGen ? p.Gen[g].NoSires : 0;
  const int noDams = g <= p.NoGen ? p.Gen[g].NoDams : 0;

  // Flags by pedigree entry; a later mark replaces an earlier one.
  std::vector<char> flag(Inbred.NoPed + 1, '-');
  for (int i = 0; i < noSires; ++i) flag[SeqOf(Inbred, p.Sires[i])] = 'S';
  for (int i = 0; i < noDams; ++i) flag[SeqOf(Inbred, p.Dams[i])] = 'D';
  if (!founders)
    for (int i = first; i <= last; ++i) flag[SeqOf(Inbred, &p.Anim[i])] = 'P';
  flag[0] = '-';
  const int end = founders ? p.NoFounderMales + p.NoFounderFemales - 1 : last;

  // Written to a new file of the run's own and renamed over the old one: a symbolic link
  // under the name is replaced, not followed, a FIFO or a device neither blocks the run nor
  // swallows the data, and a file that another user left there is not kept. The command reads
  // it at once: no sync is needed.
  const auto write = [&](FILE* fp) {
    std::fprintf(fp, "%-7s %-7s %-7s %-4s %-4s %-3s %-5s %-5s %-8s %-8s %-9s %-9s %-9s %-9s",
                 "Progeny", "Sire", "Dam", "Flag", "Sex", "G", "NMPrg", "NFPrg", "F", "Homo",
                 "Phen", "Res", "Polygene", "QTL");
    if (withEBV) std::fprintf(fp, " %-9s", "Inputed_BV");
    std::fprintf(fp, "\n");
    for (int i = 0; i <= end; ++i) {
      const SRec<T>& r = p.Anim[i];
      std::fprintf(fp, "%-7d %-7d %-7d", r.ID, r.Sire->ID, r.Dam->ID);
      std::fprintf(fp, "  %c  ", flag[SeqOf(Inbred, &r)]);
      std::fprintf(fp, " %-3s", r.Sex == 1 ? "M" : "F");
      std::fprintf(fp, " %-4d", r.Gen);
      std::fprintf(fp, " %-5d", r.NMPrg);
      std::fprintf(fp, " %-5d", r.NFPrg);
      std::fprintf(fp, " %f %f", r.F, r.Homo);
      if (r.HasRec)
        std::fprintf(fp, " %+f", r.Phen);
      else
        std::fprintf(fp, "       ---");
      std::fprintf(fp, " %+f %+f %+f", r.Res, r.Polygene, r.QTL);
      if (withEBV) std::fprintf(fp, " %+f", r.EBV);
      std::fprintf(fp, "\n");
    }
  };
  SReplaceHow how;
  how.FollowLink = false;
  how.Durable = false;
  if (!ReplaceFile("data.tmp", NewFileMode(), write, how))
    Abort("Could not write [data.tmp]; %s\n", std::strerror(errno));
}

template <class T>
int SimClass<T>::ReadExternalBV() {
  FILE* fp = OpenAnswer();
  CAnswerText text(fp);
  // The header is skipped whole, however long it is. A first line that reads as the records
  // of known animals is an answer written without its header: taking it for the header would
  // lose a breeding value without a word. A UTF-8 byte-order mark before it is no part of it.
  std::string header = text.Line();
  if (header.compare(0, 3, "\xEF\xBB\xBF") == 0) header.erase(0, 3);
  long long firstId = 0;
  if (ReadsAsPairs(header, firstId) && firstId >= 1 && firstId <= Inbred.MaxNoPed &&
      Inbred.PedIdx[firstId])
    StopExchange("The first line of [my_bv.txt] is a header line and is skipped, but it reads "
                 "as the breeding value of ID %lld: write a header line before the first "
                 "pair.\n",
                 firstId);
  int applied = 0;
  for (;;) {
    std::string idText, bvText;
    if (!text.NextWord(idText)) break;
    // Only a whole-number identifier and a finite value make a pair: "1.0" would otherwise be
    // read as the pair (1, .0), shifting every later value onto the wrong animal.
    long long id = 0;
    double bv = 0;
    if (!text.NextWord(bvText) || !WholeNumber(idText, id) || !FiniteNumber(bvText, bv))
      StopExchange("Could not read an ID and a breeding value in [my_bv.txt] after %d "
                   "pair(s).\n",
                   applied);
    if (id < 1 || id > Inbred.MaxNoPed || !Inbred.PedIdx[id])
      StopExchange("ID %lld does not exist in the simulated data set!!! Max=%d\n", id,
                   Inbred.NoPed);
    // Sums of squares over animals and replicates must stay finite for the statistics.
    if (std::fabs(bv) > kMaxExternalBV)
      StopExchange("Breeding value %s of ID %lld in [my_bv.txt] is out of range: its size must "
                   "not exceed 1e100.\n",
                   bvText.c_str(), id);
    Inbred.PedIdx[id]->Rec->EBV = bv;
    ++applied;
  }
  std::fclose(fp);
  return applied;
}

SIM_INSTANTIATE(void, WriteBVData, (int, int, int, bool))
SIM_INSTANTIATE(int, ReadExternalBV, ())
