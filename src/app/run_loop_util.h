#pragma once
// Pieces of the replicate loop that stand on their own: the wanted number of replicates read
// from "nrep.txt", and the time lines.
#include <string>

// Reads "nrep.txt" in `folder` (a missing or unreadable file changes nothing) and returns the
// number of replicates to run: the number in the file when it lies in 1..20000, else `nrep`
// with a warning. A change is announced with a warning too.
int ReadWantedReplicates(const char* folder, int nrep);

// A time line: 59 less the length of the time text fill characters (none when not positive),
// a blank, the text and a newline; 60 characters for a time of eight.
std::string TimeLine(char fill, const char* time);
