#pragma once
// Exclusive locks on lock files that other processes find under the same name: the seed lock
// of the working folder and the lock of an output folder. The lock is the kernel's (flock), so
// it goes with its process; a network file system may offer it only on a file open for writing,
// or not at all.

// How one attempt at a lock ended.
enum class LockStatus {
  Held,         // this process holds the lock on the file the name stands for
  Busy,         // another process holds it
  Moved,        // locked, but the name now stands for another file: try again on that one
  Unsupported,  // the file system offers no lock for this file; see the error
  Failed,       // the lock was refused for another reason; see the error
};

// Opens the lock file `path` for locking: read-write, created with mode 0666 (less the
// file-creation mask) when it is missing, and read-only when it may not be written (a file of
// another user). With `noFollow` a symbolic link is not followed (the open fails). The
// descriptor is closed on exec, so that no command the run starts holds the lock. Returns -1
// with errno set when the file cannot be opened.
int OpenLockFile(const char* path, bool noFollow);

// Takes the lock on `fd`, opened by OpenLockFile on `path`, without waiting, and checks that
// `path` still names the locked file: a lock on a file that was removed or replaced guards
// nothing. Sets `*error` (errno's value) for Unsupported and Failed. Closes nothing.
LockStatus LockOpenFile(int fd, const char* path, int* error);

// Whether `path` names the file open as `fd` (the same device and inode).
bool NamesOpenFile(int fd, const char* path);

// Whether a lock on `fd` that failed with `error` failed because the file system offers none:
// no locks at all (ENOLCK), or a lock only on a file open for writing (EBADF on a read-only
// descriptor, as a network file system that emulates flock by a write lock gives).
bool LockUnsupported(int fd, int error);
