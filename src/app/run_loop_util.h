#pragma once
// Pieces of the replicate loop that stand on their own: the wanted number of replicates read
// from "nrep.txt", and the time lines.
#include <functional>
#include <string>

// Reads "nrep.txt" in `folder` (a missing, unreadable or blank file, or one that is not a
// regular file, changes nothing) and returns the number of replicates to run: the file's one
// whole number (white space around it allowed) when it lies in 1..20000, else `nrep` with a
// warning, also for any other content. A change is announced with a warning too.
int ReadWantedReplicates(const char* folder, int nrep);

// A time line: 59 less the length of the time text fill characters (none when not positive),
// a blank, the text and a newline; 60 characters for a time of eight.
std::string TimeLine(char fill, const char* time);

// Runs oneRep(rep) for rep = 1, 2, ... while rep <= nrep, with nrep := reread(nrep) after every
// replicate, so the wanted number may grow or shrink during the run. A number lowered below the
// replicates already run ends the run after the current one. nrep is left at the number of
// replicates that ran, which the sums over replicates must be divided by.
void RunReplicateLoop(int& nrep, const std::function<void(int)>& oneRep,
                      const std::function<int(int)>& reread);
