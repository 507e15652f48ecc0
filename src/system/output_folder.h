#pragma once
// The output folder of a run and the file opening the whole program uses.
#include <cstdio>
#include <string>

// Writes "r_" and the control file's base name without its last extension into out
// (sim.prm and dir/sim.prm both give r_sim). out must hold 500 characters.
void GetOutPutFolderName(const char* paramFile, char* out);

// The output folder `path` as MyMkTree rewrites it: surrounding white space trimmed, runs of "/"
// folded into one, a final "/" added. Changes nothing on disk.
std::string PreparedFolderPath(const char* path);

// The lock file a run holds in its output folder from its preparation to the run's end. The
// lock is the kernel's (flock), so it goes with its process; the file is removed at exit. The
// run also locks the folder itself where its file system allows it, so that a lock file removed
// while the run holds it lets no other run in.
extern const char* const kFolderLockName;

// Prepares the output folder `path` (a buffer of 500 characters, rewritten in place so that it
// has no surrounding white space, no repeated "/" and ends with "/"): creates missing folders
// with mode 0700, and removes the files in it after asking on standard input (ask 1) or at once
// (ask 0). Subfolders are kept. Returns false when the folder cannot be prepared or the user
// declines to clear it, and for a folder that is the working directory or one of its parents
// (refused before any permission is checked, so for every user alike).
// Only a folder in which something is made must let this user create files: the output folder
// and the folder above each missing one; folders the path passes through need not. The folder
// stays open until the process ends: the run's files are made through it (FopenInFolder).
// `keep`, when given, names the control file of the run: it is never removed. Before it looks
// into the folder it takes the folder's lock; a folder another run holds, or whose lock file is
// not a regular file, is refused (false) and left alone. The lock of an earlier call of this
// process is given up first.
bool MyMkTree(char* path, int ask, const char* keep = nullptr);

// Stops the run (Abort, naming the lock) when the output folder or its lock file that this
// run locked was removed or replaced since: another run may then have cleared the folder or
// written into it. Does nothing for a folder that is not locked.
void CheckFolderLock();

// After MyMkTree: warns (console and report, counted) when the folder could not be locked,
// because its file system offers no locks or the lock file could not be made; the run goes on.
void WarnIfFolderUnlocked();

// Whether the paths `a` and `b` name one file (the same device and inode), whatever their names.
bool NamesSameFile(const char* a, const char* b);

// The working directory's path as messages show it; "." when it cannot be had.
std::string WorkingDirectoryShown();

// Files of the output folder, named by the folder's prepared path and a plain name
// ("out/report.txt"), as every message shows them. Once MyMkTree has prepared the folder they
// are opened through the folder's descriptor (openat), whatever name the folder has come to
// have: a run whose folder was renamed while it runs goes on writing into it, never into a
// folder made under the old name meanwhile, and stops at its next lock check (CheckFolderLock).
// Before the preparation, and for any other path, the path itself is opened.
//
// FopenInFolder opens for writing ("w" or "a") as CheckedFopen does (null with errno set when
// it cannot), MyfopenInFolder as Myfopen does (stopping the run when it cannot),
// OpenRegularFileInFolder for reading as OpenRegularFile does; NamesSameFileInFolder tells
// whether the file is `other` (any path), as NamesSameFile does.
FILE* FopenInFolder(const char* path, const char* mode);
FILE* MyfopenInFolder(const char* path, const char* mode);
FILE* OpenRegularFileInFolder(const char* path);
bool NamesSameFileInFolder(const char* path, const char* other);

// Opens an existing file for reading only when it is a regular file: a FIFO or a device is
// neither read nor waited for. Returns null when the file cannot be opened (errno tells why) or
// is not a regular file (errno 0).
FILE* OpenRegularFile(const char* path);

// Opens a file or stops the run. A file opened with mode "r" must end with a newline (an empty
// file is accepted) and must not be a folder; one opened with "w" or "a" stops the run at its
// first failed write (CheckedFopen).
FILE* Myfopen(const char* path, const char* mode);

// Opens like Myfopen ("r", "w" or "a"), but only a regular file, or for writing a new one: a
// FIFO, a device or a socket under that name is neither waited for nor used, and stops the run
// with "Could not open [...]; it is not a regular file". For the files of the working directory
// that other programs may have made.
FILE* MyfopenRegular(const char* path, const char* mode);
