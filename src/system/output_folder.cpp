// Output folder preparation and file opening.
#include "system/output_folder.h"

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

#include "foundation/globals.h"
#include "foundation/messages.h"
#include "system/checked_file.h"
#include "system/file_lock.h"

const char* const kFolderLockName = "run.lck";

namespace {

constexpr std::size_t kFolderBuf = 500;

// The output folder this process prepared, open from its preparation to the process's end: the
// run's files are made through it, so that they stay in this folder wherever it is moved. With
// it the locks the process holds: the folder itself (folderLocked) and the open lock file in it;
// or why the folder could not be locked.
int folderFd = -1;
bool folderLocked = false;
int lockFd = -1;
std::string lockFolder;  // the folder's prepared path, "out/"
std::string lockPath;    // the lock file's path, "out/run.lck"
std::string unlockedReason;

void ReleaseFolderLock() {
  if (lockFd >= 0) {
    // Removed while still locked, so that a run that opened the file meanwhile finds it gone
    // once it gets the lock, and tries again on a new one; but only while the name still stands
    // for this run's file: another run may hold the file that took its place.
    if (NamesOpenFile(lockFd, kFolderLockName, folderFd)) unlinkat(folderFd, kFolderLockName, 0);
    close(lockFd);
    lockFd = -1;
  }
  if (folderFd >= 0) close(folderFd);
  folderFd = -1;
  folderLocked = false;
}

enum class LockResult { Held, Busy, NotRegular, Unlocked };

// Takes the lock of the lock file in the output folder, retrying on the file that replaced one
// that was removed meanwhile. A lock file that is not a regular file (a folder, a link, a FIFO)
// is refused; a file system that cannot create or lock the file leaves it unlocked
// (unlockedReason says why).
LockResult LockFolderFile() {
  for (int attempt = 0; attempt < 100; ++attempt) {
    bool notRegular = false;
    const int fd = OpenRegularLockFile(kFolderLockName, &notRegular, folderFd);
    if (notRegular) return LockResult::NotRegular;
    if (fd < 0) {
      unlockedReason = std::strerror(errno);
      return LockResult::Unlocked;
    }
    int err = 0;
    switch (LockOpenFile(fd, kFolderLockName, &err, folderFd)) {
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
        if (NamesOpenFile(fd, kFolderLockName, folderFd))
          unlinkat(folderFd, kFolderLockName, 0);
        close(fd);
        return LockResult::Unlocked;
      }
    }
  }
  unlockedReason = "it kept being replaced";
  return LockResult::Unlocked;
}

// Takes the locks of the output folder open as folderFd: the folder itself, where its file
// system allows it, and the lock file in it, which runs of earlier versions and network file
// systems go by. Either lock held by another process makes the folder busy; the folder counts as
// locked when one of the two is held.
LockResult LockFolder() {
  unlockedReason.clear();
  bool busy = false;
  folderLocked = LockOpenFolder(folderFd, false, &busy);
  if (busy) {
    ReleaseFolderLock();
    return LockResult::Busy;
  }
  const LockResult file = LockFolderFile();
  if (file == LockResult::Busy || file == LockResult::NotRegular) {
    ReleaseFolderLock();
    return file;
  }
  if (file == LockResult::Unlocked && folderLocked) {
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

// Checks the components of the path (which ends with "/") and creates the missing ones. Only a
// folder in which something is made is checked, by the system's own answer: the folder above
// each missing component, where mkdir tells, and the output folder itself, which receives the
// run's files. Folders the path only passes through need no write permission (a read-only
// parent folder owned by another user, as an automounted home has).
bool MakeComponents(const char* path) {
  auto noPermission = [](const std::string& folder) {
    Warn("%s - Do not have permission to create files in [%s]\n", ErrorTag, folder.c_str());
    return false;
  };
  auto problem = [](const std::string& folder) {
    Warn("%s - There is a problem with creating directory [%s]; %s.\n", ErrorTag,
         folder.c_str(), std::strerror(errno));
    return false;
  };
  std::string parent = path[0] == '/' ? "/" : ".";
  const std::size_t len = std::strlen(path);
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
    } else if (errno == ENOENT) {
      if (mkdir(prefix.c_str(), 0700) != 0) return errno == EACCES ? noPermission(parent)
                                                                   : problem(prefix);
      // The file-creation mask must not take any of the owner's bits away.
      if (chmod(prefix.c_str(), 0700) != 0) return problem(prefix);
    } else {
      return problem(prefix);
    }
    parent = prefix;
  }
  if (faccessat(AT_FDCWD, parent.c_str(), W_OK | X_OK, AT_EACCESS) != 0)
    return noPermission(parent);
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

// Whether the entry `name` of the output folder is a folder (or a link to one).
bool IsDirectory(const std::string& name) {
  struct stat st;
  return fstatat(folderFd, name.c_str(), &st, 0) == 0 && S_ISDIR(st.st_mode);
}

// Whether the entry `name` of the output folder is the file `keep` (none: false).
bool SameFile(const std::string& name, const struct stat* keep) {
  struct stat st;
  return keep && fstatat(folderFd, name.c_str(), &st, 0) == 0 && st.st_dev == keep->st_dev &&
         st.st_ino == keep->st_ino;
}

// Names of the entries of the output folder other than "." and "..".
std::vector<std::string> ListFolder(const char* shown) {
  const int fd = openat(folderFd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  DIR* dir = fd >= 0 ? fdopendir(fd) : nullptr;
  if (!dir) {
    if (fd >= 0) close(fd);
    Abort("Could not open [%s].\n", shown);
  }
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
  std::string folder(path, std::strlen(path) - 1);  // without the final "/"
  if (folder.empty()) folder = "/";
  const auto holdsWorkingDirectory = [&] {
    if (!HoldsWorkingDirectory(folder.c_str())) return false;
    Warn("%s - Output destination [%s] is the working directory or one of its parents; "
         "its files would be removed. Choose another output folder.\n",
         ErrorTag, path);
    return true;
  };
  // An existing folder is refused before any permission is asked for, so that every user gets
  // the same answer; a path through folders still to be made ("new/..") is known once they are.
  if (holdsWorkingDirectory() || !MakeComponents(path) || holdsWorkingDirectory()) return false;

  // The folder of an earlier call is given up; from here on this folder is the one the run
  // writes into, under whatever name it comes to have.
  ReleaseFolderLock();
  static bool registered = false;
  if (!registered) {
    std::atexit(ReleaseFolderLock);
    registered = true;
  }
  folderFd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (folderFd < 0) Abort("Could not open [%s].\n", path);
  lockFolder = path;
  lockPath = lockFolder + kFolderLockName;

  // Another run into this folder must neither be cleared away nor mixed with this one.
  switch (LockFolder()) {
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
  auto isLock = [](const std::string& name) { return lockFd >= 0 && name == kFolderLockName; };

  bool empty = true;
  for (const std::string& name : ListFolder(path))
    if (!IsDirectory(name) && !SameFile(name, kept) && !isLock(name)) empty = false;
  if (empty) return true;

  if (ask) {
    std::fflush(stdout);
    std::fprintf(stderr,
                 "WARNING - Output destination [%s] is not empty.\nRemove its contents (Y/N)?",
                 path);
    std::fflush(stderr);
    std::string word;
    for (;;) {
      // End of input counts as a refusal. The question's line is ended here unless the
      // terminal's echo of the answer ended it.
      const bool answered = ReadAnswer(word);
      if (answered && word == "y") break;
      if (answered && word != "n") continue;
      if (!answered || !isatty(STDIN_FILENO)) std::fputc('\n', stderr);
      std::fprintf(stderr,
                   "Output destination [%s] left as it is; run with -o to clear it without "
                   "asking.\n",
                   path);
      return false;
    }
  }

  Info("Removing...\n");
  for (const std::string& name : ListFolder(path)) {
    if (isLock(name)) continue;
    const std::string entry = folder + "/" + name;
    if (IsDirectory(name)) {
      Info("\"%s\" is a directory. Cannot remove it.\n", entry.c_str());
    } else if (SameFile(name, kept)) {
      Info("\"%s\" is the control file of this run. Keeping it.\n", entry.c_str());
    } else {
      if (unlinkat(folderFd, name.c_str(), 0) != 0)
        Abort("Cannot remove [%s].\n", entry.c_str());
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
  if (!folderLocked && lockFd < 0) return;
  if (!NamesOpenFile(folderFd, lockFolder.c_str()))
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

std::string WorkingDirectoryShown() {
  char* cwd = getcwd(nullptr, 0);
  const std::string shown = cwd ? cwd : ".";
  free(cwd);
  return shown;
}

bool NamesSameFile(const char* a, const char* b) {
  struct stat sa, sb;
  return stat(a, &sa) == 0 && stat(b, &sb) == 0 && sa.st_dev == sb.st_dev &&
         sa.st_ino == sb.st_ino;
}

namespace {

// The folder through which `path` is opened and the name there: the output folder's descriptor
// and the plain name for a path made of the prepared folder path and a name ("out/report.txt");
// the working directory and the path itself for any other path, and before the folder is
// prepared.
int FolderOf(const char* path, const char** name) {
  const std::size_t n = lockFolder.size();
  if (folderFd >= 0 && std::strncmp(path, lockFolder.c_str(), n) == 0 && path[n] != '\0' &&
      !std::strchr(path + n, '/')) {
    *name = path + n;
    return folderFd;
  }
  *name = path;
  return AT_FDCWD;
}

FILE* OpenRegularFileAt(int dirFd, const char* name) {
  int fd = openat(dirFd, name, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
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

}  // namespace

FILE* OpenRegularFile(const char* path) { return OpenRegularFileAt(AT_FDCWD, path); }

FILE* FopenInFolder(const char* path, const char* mode) {
  const char* name;
  const int dirFd = FolderOf(path, &name);
  return CheckedFopenAt(dirFd, name, path, mode);
}

FILE* MyfopenInFolder(const char* path, const char* mode) {
  FILE* fp = FopenInFolder(path, mode);
  if (!fp) Abort("Could not open [%s]; %s\n", path, std::strerror(errno));
  return fp;
}

FILE* OpenRegularFileInFolder(const char* path) {
  const char* name;
  const int dirFd = FolderOf(path, &name);
  return OpenRegularFileAt(dirFd, name);
}

bool NamesSameFileInFolder(const char* path, const char* other) {
  const char* name;
  const int dirFd = FolderOf(path, &name);
  struct stat sa, sb;
  return fstatat(dirFd, name, &sa, 0) == 0 && stat(other, &sb) == 0 && sa.st_dev == sb.st_dev &&
         sa.st_ino == sb.st_ino;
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
