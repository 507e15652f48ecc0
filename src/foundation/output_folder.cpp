// Output folder preparation and file opening.
#include "foundation/output_folder.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "foundation/checked_file.h"
#include "foundation/file_lock.h"
#include "foundation/globals.h"
#include "foundation/messages.h"

const char* const kFolderLockName = "run.lck";

namespace {

constexpr std::size_t kFolderBuf = 500;

// The locks this process holds: its output folder itself and the open lock file in it, with
// their paths; or why the folder it prepared could not be locked.
int lockFd = -1;
int folderFd = -1;
std::string lockPath;
std::string lockFolder;
std::string unlockedReason;

void ReleaseFolderLock() {
  if (folderFd >= 0) close(folderFd);
  folderFd = -1;
  if (lockFd < 0) return;
  // Removed while still locked, so that a run that opened the file meanwhile finds it gone once
  // it gets the lock, and tries again on a new one; but only while the name still stands for
  // this run's file: another run may hold the file that took its place.
  if (NamesOpenFile(lockFd, lockPath.c_str())) unlink(lockPath.c_str());
  close(lockFd);
  lockFd = -1;
}

enum class LockResult { Held, Busy, NotRegular, Unlocked };

// Takes the lock of the lock file `path`, retrying on the file that replaced one that was
// removed meanwhile. A lock file that is not a regular file (a folder, a link, a FIFO) is
// refused; a file system that cannot create or lock the file leaves it unlocked (unlockedReason
// says why).
LockResult LockFolderFile(const std::string& path) {
  for (int attempt = 0; attempt < 100; ++attempt) {
    bool notRegular = false;
    const int fd = OpenRegularLockFile(path.c_str(), &notRegular);
    if (notRegular) return LockResult::NotRegular;
    if (fd < 0) {
      unlockedReason = std::strerror(errno);
      return LockResult::Unlocked;
    }
    int err = 0;
    switch (LockOpenFile(fd, path.c_str(), &err)) {
      case LockStatus::Held:
        lockFd = fd;
        return LockResult::Held;
      case LockStatus::Busy:
        close(fd);
        return LockResult::Busy;
      case LockStatus::Moved:  // removed by the run that held it: try the new file
        close(fd);
        continue;
      case LockStatus::Unsupported:
      case LockStatus::Failed: {
        // A file that locks nothing is no part of the results.
        unlockedReason = LockFailure(fd, err);
        if (NamesOpenFile(fd, path.c_str())) unlink(path.c_str());
        close(fd);
        return LockResult::Unlocked;
      }
    }
  }
  unlockedReason = "it kept being replaced";
  return LockResult::Unlocked;
}

// Takes the locks of `folder` (ending with "/"): the folder itself, where its file system
// allows it, and the lock file in it, which runs of earlier versions and network file systems
// go by. Either lock held by another process makes the folder busy; the folder counts as locked
// when one of the two is held.
LockResult LockFolder(const std::string& folder) {
  ReleaseFolderLock();
  static bool registered = false;
  if (!registered) {
    std::atexit(ReleaseFolderLock);
    registered = true;
  }
  unlockedReason.clear();
  lockPath = folder + kFolderLockName;
  lockFolder = folder;
  bool busy = false;
  folderFd = LockFolderItself(folder.c_str(), false, &busy);
  if (busy) return LockResult::Busy;
  const LockResult file = LockFolderFile(lockPath);
  if (file == LockResult::Busy || file == LockResult::NotRegular) {
    ReleaseFolderLock();
    return file;
  }
  if (file == LockResult::Unlocked && folderFd >= 0) {
    unlockedReason.clear();
    return LockResult::Held;
  }
  return file;
}

bool IsPathBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

// Rewrites path as PreparedFolderPath does; false when the result does not fit.
bool NormalisePath(char* path) {
  const std::string out = PreparedFolderPath(path);
  if (out.size() >= kFolderBuf) return false;
  std::memcpy(path, out.c_str(), out.size() + 1);
  return true;
}

// Checks or creates every component of the path (which ends with "/").
bool MakeComponents(const char* path) {
  std::size_t len = std::strlen(path);
  for (std::size_t i = 1; i < len; ++i) {
    if (path[i] != '/' || path[i - 1] == '/') continue;
    std::string prefix(path, i);
    struct stat st;
    if (stat(prefix.c_str(), &st) == 0) {
      if (!S_ISDIR(st.st_mode)) {
        Warn("%s - Output destination [%s] exists, but is not a directory!\n", ErrorTag,
             prefix.c_str());
        return false;
      }
      if ((st.st_mode & 0300) != 0300) {
        Warn("%s - Do not have permission to create files in [%s]\n", ErrorTag, prefix.c_str());
        return false;
      }
    } else if (errno == ENOENT) {
      // chmod after mkdir: the file-creation mask must not take any of the owner's bits away.
      if (mkdir(prefix.c_str(), 0700) != 0 || chmod(prefix.c_str(), 0700) != 0) {
        Warn("%s - There is a problem with creating directory [%s]; %s.\n", ErrorTag,
             prefix.c_str(), std::strerror(errno));
        return false;
      }
    } else {
      Warn("%s - There is a problem with creating directory [%s]; %s.\n", ErrorTag,
           prefix.c_str(), std::strerror(errno));
      return false;
    }
  }
  return true;
}

// True when the folder is the working directory or one of its parents: clearing it would
// remove the files the user works with.
bool HoldsWorkingDirectory(const char* folder) {
  char* real = realpath(folder, nullptr);
  char* cwd = getcwd(nullptr, 0);
  bool holds = false;
  if (real && cwd) {
    std::string f(real), w(cwd);
    holds = f == "/" || w == f || w.compare(0, f.size() + 1, f + "/") == 0;
  }
  free(real);
  free(cwd);
  return holds;
}

bool IsDirectory(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool SameFile(const std::string& path, const struct stat* keep) {
  struct stat st;
  return keep && stat(path.c_str(), &st) == 0 && st.st_dev == keep->st_dev &&
         st.st_ino == keep->st_ino;
}

// Names of the entries of a folder other than "." and "..".
std::vector<std::string> ListFolder(const std::string& folder, const char* shown) {
  DIR* dir = opendir(folder.c_str());
  if (!dir) Abort("Could not open [%s].\n", shown);
  std::vector<std::string> names;
  while (dirent* e = readdir(dir)) {
    if (std::strcmp(e->d_name, ".") != 0 && std::strcmp(e->d_name, "..") != 0)
      names.push_back(e->d_name);
  }
  closedir(dir);
  return names;
}

// Reads one blank-delimited word from standard input, letters A-Z lowered; false at the end.
bool ReadAnswer(std::string& word) {
  word.clear();
  int c;
  while ((c = std::getchar()) != EOF && std::isspace(c)) {
  }
  if (c == EOF) return false;
  do {
    word += static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
  } while ((c = std::getchar()) != EOF && !std::isspace(c));
  return true;
}

}  // namespace

std::string PreparedFolderPath(const char* path) {
  std::string s(path);
  std::size_t b = 0, e = s.size();
  while (b < e && IsPathBlank(s[b])) ++b;
  while (e > b && IsPathBlank(s[e - 1])) --e;
  s = s.substr(b, e - b);
  if (s.empty() || s.back() != '/') s += '/';
  std::string out;
  for (char c : s)
    if (c != '/' || out.empty() || out.back() != '/') out += c;
  return out;
}

void GetOutPutFolderName(const char* paramFile, char* out) {
  const char* slash = std::strrchr(paramFile, '/');
  std::string base = slash ? slash + 1 : paramFile;
  std::size_t dot = base.rfind('.');
  if (dot != std::string::npos) base.erase(dot);
  // The base name comes from a name of at most 503 characters: the result always fits.
  std::snprintf(out, kFolderBuf, "r_%s", base.c_str());
}

bool MyMkTree(char* path, int ask, const char* keep) {
  if (!NormalisePath(path)) {
    Warn("%s - The output folder name is too long (at most %d characters): [%s]\n", ErrorTag,
         static_cast<int>(kFolderBuf) - 2, path);
    return false;
  }
  if (!MakeComponents(path)) return false;

  std::string folder(path, std::strlen(path) - 1);  // without the final "/"
  if (folder.empty()) folder = "/";
  if (HoldsWorkingDirectory(folder.c_str())) {
    Warn("%s - Output destination [%s] is the working directory or one of its parents; "
         "its files would be removed. Choose another output folder.\n",
         ErrorTag, path);
    return false;
  }

  // Another run into this folder must neither be cleared away nor mixed with this one.
  switch (LockFolder(path)) {
    case LockResult::Busy:
      Warn("%s - Output destination [%s] is in use by another run; wait until it ends or "
           "choose another output folder.\n",
           ErrorTag, path);
      return false;
    case LockResult::NotRegular:
      Warn("%s - The lock [%s%s] of the output folder is not a regular file; remove it or "
           "choose another output folder.\n",
           ErrorTag, path, kFolderLockName);
      return false;
    case LockResult::Held:
    case LockResult::Unlocked:
      break;
  }

  struct stat keepStat;
  const struct stat* kept = keep && stat(keep, &keepStat) == 0 ? &keepStat : nullptr;
  // The lock file is this run's own: it counts as no content and stays.
  const std::string lock = lockFd >= 0 ? folder + "/" + kFolderLockName : std::string();

  bool empty = true;
  for (const std::string& name : ListFolder(folder, path)) {
    std::string entry = folder + "/" + name;
    if (!IsDirectory(entry) && !SameFile(entry, kept) && entry != lock) empty = false;
  }
  if (empty) return true;

  if (ask) {
    std::fflush(stdout);
    std::fprintf(stderr,
                 "WARNING - Output destination [%s] is not empty.\nRemove its contents (Y/N)?",
                 path);
    std::fflush(stderr);
    std::string word;
    for (;;) {
      if (!ReadAnswer(word)) {
        // End of input counts as a refusal.
        std::fputc('\n', stderr);
        return false;
      }
      if (word == "y") break;
      if (word == "n") return false;
    }
  }

  Info("Removing...\n");
  for (const std::string& name : ListFolder(folder, path)) {
    std::string entry = folder + "/" + name;
    if (entry == lock) continue;
    if (IsDirectory(entry)) {
      Info("\"%s\" is a directory. Cannot remove it.\n", entry.c_str());
    } else if (SameFile(entry, kept)) {
      Info("\"%s\" is the control file of this run. Keeping it.\n", entry.c_str());
    } else {
      if (std::remove(entry.c_str()) != 0) Abort("Cannot remove [%s].\n", entry.c_str());
      Info("%s\n", entry.c_str());
    }
  }
  Info("\n");
  return true;
}

void CheckFolderLock() {
  const char* const advice =
      "another run may have written into the folder. Do not remove the lock files or the output "
      "folders of running runs.\n";
  if (folderFd >= 0 && !NamesOpenFile(folderFd, lockFolder.c_str()))
    Abort("The output folder [%s] was removed or replaced while this run held it; %s",
          lockFolder.c_str(), advice);
  if (lockFd >= 0 && !NamesOpenFile(lockFd, lockPath.c_str()))
    Abort("The lock [%s] of the output folder was removed or replaced while this run held it; %s",
          lockPath.c_str(), advice);
}

void WarnIfFolderUnlocked() {
  if (unlockedReason.empty()) return;
  Warn("%s - The output folder is not locked: [%s] could not be locked (%s). Make sure that no "
       "other run writes into this folder.\n",
       WarnTag, lockPath.c_str(), unlockedReason.c_str());
  ++NoWarn;
}

bool NamesSameFile(const char* a, const char* b) {
  struct stat sa, sb;
  return stat(a, &sa) == 0 && stat(b, &sb) == 0 && sa.st_dev == sb.st_dev &&
         sa.st_ino == sb.st_ino;
}

FILE* OpenRegularFile(const char* path) {
  int fd = open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return nullptr;
  struct stat st;
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    close(fd);
    errno = 0;
    return nullptr;
  }
  fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  FILE* fp = fdopen(fd, "r");
  if (!fp) close(fd);
  return fp;
}

namespace {

// A file read as text must end with a newline (an empty file is accepted) and must not be a
// folder; stops the run otherwise.
void CheckTextEnd(FILE* fp, const char* path) {
  struct stat st;
  if (fstat(fileno(fp), &st) == 0 && S_ISDIR(st.st_mode))
    Abort("Could not open [%s]; %s\n", path, std::strerror(EISDIR));
  if (std::fseek(fp, -1, SEEK_END) == 0) {
    if (std::fgetc(fp) != '\n') Abort("Last line of file \"%s\" ends without a newline.\n", path);
    std::rewind(fp);
  } else if (errno != EINVAL) {
    // Not seekable (a pipe or a terminal): its end cannot be tested.
    Abort("Could not open [%s]; %s\n", path, std::strerror(errno));
  }
  // EINVAL: the file is empty; there is no last line to test.
}

}  // namespace

FILE* Myfopen(const char* path, const char* mode) {
  FILE* fp = CheckedFopen(path, mode);
  if (!fp) Abort("Could not open [%s]; %s\n", path, std::strerror(errno));
  if (std::strcmp(mode, "r") == 0) CheckTextEnd(fp, path);
  return fp;
}

FILE* MyfopenRegular(const char* path, const char* mode) {
  const bool read = std::strcmp(mode, "r") == 0;
  FILE* fp = read ? OpenRegularFile(path) : CheckedFopenRegular(path, mode);
  if (!fp && errno == 0) Abort("Could not open [%s]; it is not a regular file\n", path);
  if (!fp) Abort("Could not open [%s]; %s\n", path, std::strerror(errno));
  if (read) CheckTextEnd(fp, path);
  return fp;
}
