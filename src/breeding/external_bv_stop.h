#pragma once
// Stops the run during an exchange with an external_bv command (as Abort does), after the
// warnings of the generation so far, a failed command's among them: the user sees why the
// answer could not be used.
[[noreturn]] void StopExchange(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
