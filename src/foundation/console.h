#pragma once
// The console (standard output and standard error) is a convenience: a run goes on to its end
// when it is closed or broken (a reader such as `head` that stops reading, a full disk), and
// only the report and the files of the output folder count.

// Gives closed standard streams a /dev/null, so that no file the run opens takes their place,
// and lets writes to a broken pipe fail instead of ending the process. Commands the run starts
// get the default action of SIGPIPE back (a caught signal is reset by exec). stdout and stderr
// become streams of the run's own that write to descriptors 1 and 2 as the C library's would,
// but keep the reason of a failed write (fileno gives -1 for them). Called first thing, before
// anything is written.
void KeepRunningWithoutConsole();

// After a failed write to standard output or standard error, that stream goes to /dev/null for
// the rest of the run: later output is dropped, and commands the run starts do not meet the
// broken stream. A reader that left (a broken pipe) is the user's choice and passes silently;
// any other failure (a full disk, a device error) is a warning, counted, in the report: given
// at once when the report is open, else at the first call after it was opened. Main thread
// only.
void DropBrokenConsole();
