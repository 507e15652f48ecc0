#pragma once
// The console (standard output and standard error) is a convenience: a run goes on to its end
// when it is closed or broken (a reader such as `head` that stops reading), and only the report
// and the files of the output folder count.

// Gives closed standard streams a /dev/null, so that no file the run opens takes their place,
// and lets writes to a broken pipe fail instead of ending the process. Commands the run starts
// get the default action of SIGPIPE back (a caught signal is reset by exec). Called first thing.
void KeepRunningWithoutConsole();

// After a failed write to standard output or standard error, that stream goes to /dev/null for
// the rest of the run: later output is dropped, and commands the run starts do not meet the
// broken pipe. Main thread only.
void DropBrokenConsole();
