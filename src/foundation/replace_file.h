#pragma once
// Rewriting a file whole or not at all.
#include <sys/types.h>

#include <cstdio>
#include <functional>

// Writes a new content for the regular file `path` into a temporary file beside it (beside the
// file a symbolic link leads to) and renames it over `path`, with permission bits `mode`; a
// write that fails part-way (a full disk) leaves the old content in place. Returns false, with
// nothing written, when no temporary file can be made there (a folder the run may not write);
// a failed write or rename removes the temporary file and stops the run through Abort with
// "Could not write [path]; reason".
bool ReplaceFile(const char* path, mode_t mode, const std::function<void(FILE*)>& write);
