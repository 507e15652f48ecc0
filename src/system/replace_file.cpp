// A file rewritten through a temporary file and a rename.
#include "system/replace_file.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>

#include "foundation/messages.h"

namespace {

// The six characters mkostemp puts in place of "XXXXXX".
constexpr std::size_t kTempTail = 6;

// The mask read before main, while no other thread can make a file under a changed one.
const mode_t kCreationMask = [] {
  const mode_t mask = umask(022);
  umask(mask);
  return mask;
}();

// The name of a temporary of `base` up to its six random characters.
std::string TemporaryStem(const std::string& base) { return "." + base + ".orvak-"; }

bool IsTemporaryOf(const std::string& name, const std::string& base) {
  const std::string stem = TemporaryStem(base);
  if (name.size() != stem.size() + kTempTail || name.compare(0, stem.size(), stem) != 0)
    return false;
  for (std::size_t i = stem.size(); i < name.size(); ++i) {
    const char c = name[i];
    if (!((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9')))
      return false;
  }
  return true;
}

bool SameFile(const struct stat& a, const struct stat& b) {
  return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// `path` still names the file open as fd.
bool StillNamed(int fd, const std::string& path) {
  struct stat open, named;
  return fstat(fd, &open) == 0 && lstat(path.c_str(), &named) == 0 && SameFile(open, named);
}

// Removes the temporary files of `base` in `folder` that no writer holds locked.
void RemoveStaleTemporaries(const std::string& folder, const std::string& base) {
  DIR* dir = opendir(folder.c_str());
  if (!dir) return;
  while (const dirent* e = readdir(dir)) {
    if (!IsTemporaryOf(e->d_name, base)) continue;
    const std::string path = folder + "/" + e->d_name;
    // Open for writing: a network file system locks only such descriptors.
    const int fd = open(path.c_str(), O_RDWR | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) continue;
    struct stat st;
    if (fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && flock(fd, LOCK_EX | LOCK_NB) == 0 &&
        StillNamed(fd, path))
      unlink(path.c_str());
    close(fd);
  }
  closedir(dir);
}

// Makes and locks a temporary file for `base` in `folder`; -1 with errno set when none can be
// made. A cleaner of another process may remove the file between its making and its lock: then
// another is made. mkostemp opens with O_EXCL, which makes the file new and follows no link.
int MakeTemporary(const std::string& folder, const std::string& base, std::string& temp) {
  for (int tries = 0; tries < 3; ++tries) {
    temp = folder + "/" + TemporaryStem(base) + std::string(kTempTail, 'X');
    const int fd = mkostemp(&temp[0], O_CLOEXEC);
    if (fd < 0) return -1;
    // Without locks the file is simply not guarded. A cleaner that holds the new file's lock
    // is about to remove it.
    if (flock(fd, LOCK_EX | LOCK_NB) == 0 ? StillNamed(fd, temp) : errno != EWOULDBLOCK)
      return fd;
    close(fd);
  }
  errno = EAGAIN;
  return -1;
}

// Syncs `folder`, which holds a renamed file: a rename is durable only with its folder. Returns
// the reason of a failed sync, or 0. A folder the run may not read and a file system that cannot
// sync folders (EINVAL) are taken as they are.
int SyncFolder(const std::string& folder) {
  const int fd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return 0;
  const int err = fsync(fd) == 0 || errno == EINVAL ? 0 : errno;
  close(fd);
  return err;
}

}  // namespace

mode_t NewFileMode() { return 0666 & ~kCreationMask; }

namespace {

// The file that ReplaceFile replaces for `path` (the file a symbolic link leads to, when `how`
// follows links), with its folder and its name there; false when a link leads nowhere.
bool Resolve(const char* path, const SReplaceHow& how, std::string& target, std::string& folder,
             std::string& base) {
  target = path;
  struct stat st;
  if (how.FollowLink && lstat(path, &st) == 0 && S_ISLNK(st.st_mode)) {
    char* real = realpath(path, nullptr);
    if (!real) return false;
    target = real;
    std::free(real);
  }
  const std::size_t slash = target.rfind('/');
  folder = slash == std::string::npos ? "." : slash == 0 ? "/" : target.substr(0, slash);
  base = target.substr(slash == std::string::npos ? 0 : slash + 1);
  return true;
}

}  // namespace

bool StickyFolderKeeps(const char* path, uid_t* owner, const SReplaceHow& how) {
  std::string target, folder, base;
  struct stat st, dir;
  if (!Resolve(path, how, target, folder, base) ||
      (how.FollowLink ? stat(target.c_str(), &st) : lstat(target.c_str(), &st)) != 0 ||
      stat(folder.c_str(), &dir) != 0)
    return false;
  const uid_t me = geteuid();
  if (!(dir.st_mode & S_ISVTX) || me == 0 || st.st_uid == me || dir.st_uid == me) return false;
  *owner = st.st_uid;
  return true;
}

bool ReplaceFile(const char* path, mode_t mode, const std::function<void(FILE*)>& write,
                 const SReplaceHow& how) {
  std::string target, folder, base;
  if (!Resolve(path, how, target, folder, base)) return false;
  RemoveStaleTemporaries(folder, base);

  std::string temp;
  const int fd = MakeTemporary(folder, base, temp);
  if (fd < 0) return false;
  int err = 0;
  // The stream writes through a second descriptor, so that the lock, held by fd, outlasts its
  // close until the rename.
  const int out = fcntl(fd, F_DUPFD_CLOEXEC, 0);
  FILE* fp = out < 0 ? nullptr : fdopen(out, "w");
  if (!fp) {
    err = errno;
    if (out >= 0) close(out);
  } else {
    errno = 0;
    write(fp);
    if (std::fflush(fp) != 0 || std::ferror(fp) || fchmod(out, mode) != 0 ||
        (how.Durable && fsync(out) != 0))
      err = errno ? errno : EIO;
    if (std::fclose(fp) != 0 && err == 0) err = errno;
  }
  if (err == 0 && std::rename(temp.c_str(), target.c_str()) != 0) err = errno;
  if (err != 0) unlink(temp.c_str());
  close(fd);
  if (err == 0 && how.Durable) err = SyncFolder(folder);
  if (err != 0) Abort("Could not write [%s]; %s\n", path, std::strerror(err));
  return true;
}
