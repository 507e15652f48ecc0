#pragma once
// Files the run writes. A file opened for writing through CheckedFopen has every write and its
// close checked where the bytes reach the system: the first that fails stops the run through
// Abort with the file's name and the system's reason ("Could not write [out/p1_mrk_001.txt];
// No space left on device"), so no run ends normally over a file that was cut short. The
// writers themselves need no checks: formatted writes, block writes, flushes and closes all
// pass through here.
//
// Every file opened here is closed on exec: the commands the run starts (`system`, the
// `external_bv` command) do not inherit the report or the data files.
#include <cstdio>

// Opens like fopen. A file opened for writing only (mode "w" or "a", optionally with "b") is
// checked as above; other modes are opened by fopen unchanged. Returns null with errno set
// when the file cannot be opened.
FILE* CheckedFopen(const char* path, const char* mode);

// Opens `name` in the folder open as `dirFd` (openat) for writing ("w" or "a", optionally with
// "b") like CheckedFopen; messages name the file `path`, the name under which the user knows it.
// Returns null with errno set when the file cannot be opened (EINVAL for another mode).
FILE* CheckedFopenAt(int dirFd, const char* name, const char* path, const char* mode);

// Opens for writing ("w" or "a", optionally with "b") like CheckedFopen, but only a regular file
// or a new one: a FIFO, a device or a socket under that name is neither waited for nor written
// to (null with errno 0). Returns null with errno set when the file cannot be opened.
FILE* CheckedFopenRegular(const char* path, const char* mode);
