#pragma once
// Exclusive locks between processes on lock files that they find under the same name: the seed
// lock and the exchange lock of the working folder, and the lock of an output folder. The lock
// is the kernel's (flock), so it goes with its process; a network file system may offer it only
// on a file open for writing, or not at all. The exchange and the output folder are also locked
// on their folder itself, which no removed or replaced lock file can break.
//
// A path given with a folder descriptor `dirFd` is taken relative to that folder (openat), so
// that the lock file of a folder that was renamed meanwhile is still the one in that folder.
#include <fcntl.h>

#include <string>

// How one attempt at a lock ended.
enum class LockStatus {
  Held,         // this process holds the lock on the file the name stands for
  Busy,         // another process holds it
  Moved,        // locked, but the name now stands for another file: try again on that one
  Unsupported,  // the file system offers no lock for this file; see the error
  Failed,       // the lock was refused for another reason; see the error
};

// Opens the lock file `path` for locking: read-write, created when missing with mode 0666
// whatever the file-creation mask, so that every user who may write the folder can lock it; and
// read-only when it may not be written (a file of another user). With `noFollow` a symbolic
// link is not followed (the open fails). The descriptor is closed on exec, so that no command
// the run starts holds the lock. Returns -1 with errno set when the file cannot be opened.
int OpenLockFile(const char* path, bool noFollow, int dirFd = AT_FDCWD);

// Opens the lock file `path` as OpenLockFile does with `noFollow`, but only a regular file: a
// folder, a symbolic link, a FIFO or a device under the name is neither opened nor waited for,
// and gives -1 with `*notRegular` set. Otherwise -1 means that the file cannot be opened (errno
// tells why).
int OpenRegularLockFile(const char* path, bool* notRegular, int dirFd = AT_FDCWD);

// Takes the lock on `fd`, opened by OpenLockFile on `path`, without waiting, and checks that
// `path` still names the locked file: a lock on a file that was removed or replaced guards
// nothing. Sets `*error` (errno's value) for Unsupported and Failed. Closes nothing.
LockStatus LockOpenFile(int fd, const char* path, int* error, int dirFd = AT_FDCWD);

// Whether `path` names the file open as `fd` (the same device and inode).
bool NamesOpenFile(int fd, const char* path, int dirFd = AT_FDCWD);

// Whether a lock on `fd` that failed with `error` failed because the file system offers none:
// no locks at all (ENOLCK), or a lock only on a file open for writing (EBADF on a read-only
// descriptor, as a network file system that emulates flock by a write lock gives).
bool LockUnsupported(int fd, int error);

// Why the lock on `fd` failed with `error`, for a message: the system's text, and for a file
// that could be opened for reading only, its owner and mode, which keep this user from locking
// it there.
std::string LockFailure(int fd, int error);

// Locks the folder `path` itself, waiting for another holder when `wait`. Returns the folder's
// descriptor (closed on exec) that holds the lock; -1 with `*busy` set when another process
// holds it and `wait` is false; -1 without it when the folder cannot be locked (a network file
// system locks only what is open for writing), and then only the lock file guards it.
int LockFolderItself(const char* path, bool wait, bool* busy);

// Locks the folder open as `fd` as LockFolderItself does; false (with `*busy` as there) when the
// lock is not held. Closes nothing.
bool LockOpenFolder(int fd, bool wait, bool* busy);
