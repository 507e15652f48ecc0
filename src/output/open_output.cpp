// Naming and opening of the result files: one numbered file per replicate, or with attach_rep
// one file for all replicates, each replicate's part opened by its title line.
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>

#include "foundation/layout.h"
#include "foundation/messages.h"
#include "output/output_files.h"
#include "sim/instantiate.h"
#include "sim/sim_class.h"
#include "system/output_folder.h"

namespace {

// Longest file name, as the 512-byte name buffers of the file layer allow.
constexpr std::size_t kMaxFileName = 511;

// The ending MyOpenMergeFile gives a name: ".txt" with one file for all replicates, else the
// replicate number and ".txt".
std::string ReplicateSuffix(bool attachRep, int rep) {
  if (attachRep) return ".txt";
  char suffix[32];
  std::snprintf(suffix, sizeof suffix, "_%03d.txt", rep);
  return suffix;
}

void RefuseLongName(const std::string& name) {
  if (name.size() > kMaxFileName)
    Abort("File name is longer than %d characters: [%s]\n", static_cast<int>(kMaxFileName),
          name.c_str());
}

template <class T>
bool AnyPopulationWritesSeq(const SimClass<T>& s) {
  for (int p = 0; p < s.NoPop; ++p)
    if (s.Pop[p].GenoFormat & GenoSeq) return true;
  return false;
}

std::string Owner(const SOutFile& f) {
  return f.Pop ? "population \"" + std::string(f.Pop) + "\" (" + f.Request + ")"
               : std::string("the run (") + f.Request + ")";
}

// True when `file` is the name MyOpenMergeFile gives `stem` at some replicate: stem + ".txt" with
// one file for all replicates, else stem + "_%03d.txt" with a replicate number from 1 up.
bool IsReplicateFileOf(const std::string& file, const std::string& stem, bool attachRep) {
  if (attachRep) return file == stem + ".txt";
  const std::string head = stem + "_", tail = ".txt";
  if (file.size() <= head.size() + tail.size() || file.compare(0, head.size(), head) != 0 ||
      file.compare(file.size() - tail.size(), tail.size(), tail) != 0)
    return false;
  const std::string digits = file.substr(head.size(), file.size() - head.size() - tail.size());
  if (digits.size() > 9 || digits.find_first_not_of("0123456789") != std::string::npos)
    return false;
  const int rep = std::atoi(digits.c_str());
  char again[16];
  std::snprintf(again, sizeof again, "%03d", rep);
  return rep >= 1 && digits == again;
}

}  // namespace

template <class T>
FILE* SimClass<T>::MyOpenMergeFile(int rep, bool banner, const char* fmt, ...) {
  va_list ap;
  va_start(ap, fmt);
  va_list again;
  va_copy(again, ap);
  const int len = std::vsnprintf(nullptr, 0, fmt, ap);
  va_end(ap);
  std::string name(len > 0 ? len : 0, '\0');
  if (len > 0) std::vsnprintf(&name[0], name.size() + 1, fmt, again);
  va_end(again);

  name += ReplicateSuffix(AttachRep, rep);
  RefuseLongName(name);

  FILE* fp = MyfopenInFolder(name.c_str(), (AttachRep && rep > 1) ? "a" : "w");
  if (AttachRep && banner) PrintALineFormat1(80, '~', fp, "Replicate %3d", rep);
  return fp;
}

template <class T>
void SimClass<T>::OpenOutputStreams(int rep, bool runWide) {
  std::vector<SOutFile> files;
  if (runWide) {
    CheckOutputNames();
    if (AnyPopulationWritesSeq(*this)) AnySeq = true;
    files = RunWideFiles(*this, AnySeq, false);
  } else {
    files = PopulationFiles(*this, *CurPop);
  }
  for (const SOutFile& f : files)
    *f.Member = f.Wanted ? MyOpenMergeFile(rep, f.Banner, "%s%s", OutputFolder, f.Name.c_str())
                         : nullptr;
}

template <class T>
void SimClass<T>::OpenLinkageMaps(int rep) {
  for (const SOutFile& f : LinkageMapFiles(*this, AnySeq))
    *f.Member = f.Wanted ? MyOpenMergeFile(rep, f.Banner, "%s%s", OutputFolder, f.Name.c_str())
                         : nullptr;
}

template <class T>
void SimClass<T>::CheckOutputNames() {
  std::map<std::string, SOutFile> seen;
  std::string longest;  // the first of the longest names in the order of opening
  auto add = [&seen, &longest](const SOutFile& f) {
    if (!f.Wanted) return;
    if (f.Name.size() > longest.size()) longest = f.Name;
    auto it = seen.find(f.Name);
    if (it == seen.end()) {
      seen.emplace(f.Name, f);
      return;
    }
    const SOutFile& other = it->second;
    const char* rename = f.Pop ? f.Pop : other.Pop;
    Abort("The output file \"%s\" would be written both for %s and for %s.\n"
          "Please give population \"%s\" another name\n",
          f.Name.c_str(), Owner(other).c_str(), Owner(f).c_str(), rename);
  };
  for (const SOutFile& f : RunWideFiles(*this, AnyPopulationWritesSeq(*this))) add(f);
  for (int p = 0; p < NoPop; ++p)
    for (const SOutFile& f : PopulationFiles(*this, Pop[p])) add(f);

  // Every path must fit the opener's limit; the last replicate has the longest number. The run
  // checks this before it prepares the output folder, so a run that could not open one of its
  // files is refused with the previous results in place instead of stopping halfway.
  const std::string folder = PreparedFolderPath(OutputFolder);
  const std::string suffix = ReplicateSuffix(AttachRep, NRep);
  RefuseLongName(folder + longest + suffix);
}

template <class T>
void SimClass<T>::CheckControlFileName(const char* controlFile) {
  const char* slash = std::strrchr(controlFile, '/');
  const std::string base = slash ? slash + 1 : controlFile;
  auto refuse = [&](const std::string& file, const std::string& owner) {
    Abort("The output file \"%s\" would be written both for %s and for the copy of the control "
          "file [%s].\nPlease give the control file another name\n",
          file.c_str(), owner.c_str(), controlFile);
  };
  const struct {
    const char* file;
    const char* owner;
  } fixed[] = {{"report.txt", "the report"},
               {"seed", "the seed backup"},
               {"stat_rep.txt", "the statistics over replicates"},
               {kFolderLockName, "the lock of the output folder"}};
  for (const auto& f : fixed)
    if (base == f.file) refuse(base, f.owner);
  std::vector<SOutFile> files = RunWideFiles(*this, AnyPopulationWritesSeq(*this));
  for (int p = 0; p < NoPop; ++p)
    for (const SOutFile& f : PopulationFiles(*this, Pop[p])) files.push_back(f);
  for (const SOutFile& f : files)
    if (f.Wanted && IsReplicateFileOf(base, f.Name, AttachRep)) refuse(base, Owner(f));
}

SIM_INSTANTIATE(FILE*, MyOpenMergeFile, (int, bool, const char*, ...))
SIM_INSTANTIATE(void, OpenOutputStreams, (int, bool))
SIM_INSTANTIATE(void, OpenLinkageMaps, (int))
SIM_INSTANTIATE(void, CheckOutputNames, ())
SIM_INSTANTIATE(void, CheckControlFileName, (const char*))
