#pragma once
// How a fatal stop claims and ends the process. These two live in a file of their own so that a
// program embedding the reader and the checks (the fuzz target) can link its own versions, which
// end one input instead of the process.

// Returns on the first thread that stops the run. Any other thread waits here until that one
// ends the process; a second stop on the owning thread (from a handler run by exit) ends the
// process at once.
void ClaimAbort();
// Ends the process with status 1 after the stop's message was written.
[[noreturn]] void EndAbort();
