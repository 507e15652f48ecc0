#pragma once
// Rewriting a file whole or not at all.
#include <sys/types.h>

#include <cstdio>
#include <functional>

// How ReplaceFile treats the name it replaces.
struct SReplaceHow {
  // A symbolic link under the name stays, and the file it leads to is replaced; otherwise the
  // link itself is replaced by the new file, and what it leads to is left alone.
  bool FollowLink = true;
  // The new file is synced before the rename and its folder after it, so that a crash of the
  // machine leaves the old content or the new one. A scratch file that no later run reads
  // needs neither.
  bool Durable = true;
};

// Writes a new content for the regular file `path` into a temporary file beside it (beside the
// file a symbolic link leads to, when `how` follows links) and renames it over `path`, with
// permission bits `mode`; a write that fails part-way (a full disk) leaves the old content in
// place. Returns false, with nothing written and errno set, when no temporary file can be made
// there (a folder the run may not write). A failed write, sync or rename removes the temporary
// file and, like a failed sync of the folder, stops the run through Abort with "Could not write
// [path]; reason".
//
// The temporary file is named "." + the file's name + ".orvak-" + six letters or digits, a
// name no user gives a file, and its writer holds a lock on it until the rename. Before it
// writes, a call removes the temporary files of that exact form that no writer holds: those of
// a process killed between the write and the rename. No file of any other name is touched.
// Where the file system offers no locks, such files are left alone.
bool ReplaceFile(const char* path, mode_t mode, const std::function<void(FILE*)>& write,
                 const SReplaceHow& how = SReplaceHow());

// Whether the folder of the file that ReplaceFile replaces for `path` (the link itself or the
// file it leads to, as `how` says) keeps this process from replacing or removing it: in a folder
// with the sticky bit only the file's owner, the folder's owner and the superuser may rename
// over a file or remove it, however the file's own permission bits read. `*owner` is then set
// to the file's owner.
bool StickyFolderKeeps(const char* path, uid_t* owner, const SReplaceHow& how = SReplaceHow());

// The permission bits a new file gets from mode 0666 under the process's file-creation mask.
mode_t NewFileMode();
