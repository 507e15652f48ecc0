#pragma once
// Stops the run during an exchange with an external_bv command (as Abort does), after the
// warnings of the generation so far, a failed command's among them: the user sees why the
// answer could not be used.
[[noreturn]] void StopExchange(const char* fmt, ...) __attribute__((format(printf, 1, 2)));

// The signal that ended the command of wait status `status` (-1: it did not run), or 0. The
// shell reports a program of the command that a signal n ended, when the shell itself goes on
// to its end, as exit status 128 + n: such a status (129 to 128 + the highest signal) counts.
int EndingSignal(int status);
