#pragma once
// Console, report and warning output. Info: console and report; InfoRpt: report only;
// Warn: standard error and report (callers add the tag and count); Abort: fatal, status 1.
// Formatted texts are bounded: Warn keeps at most 1999 characters, Abort 1979 before its suffix.
// Colour codes never reach the report, nor standard output or error when standard output is
// not a terminal. Only the main thread may call them, except Abort.
#include <cstdio>

#include "foundation/print_warn.h"

void Info(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
void InfoRpt(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
void Warn(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
// Prints the error and ends the process with status 1. Any thread may call it; when several do,
// the first one prints its message and ends the process, the others wait for the end.
[[noreturn]] void Abort(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
// A progress line is text on standard output that later pieces continue (a generation's
// "G1     Size=60     , LD ..."). Progress prints a piece, flushes it and notes whether the line
// is left open. EndProgressLine ends an open line, so that whatever comes next starts on a line
// of its own: Info, Warn, Abort and the deferred warnings call it, and so does the run before
// a user's command. Pieces printed after it start a new line, which their own end closes.
void Progress(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
void EndProgressLine();
// Removes the colour codes from text (in place) and writes it to the report, when both exist.
void Write2Report(char* text);

// While held (on), the texts of Info, InfoRpt and Warn are kept in their order instead of being
// written, so that checks can run before the report exists and still be shown in their usual
// place. WriteHeldMessages writes the kept texts as the three routines would write them now.
// Abort writes them before its own text. Main thread only.
void HoldMessages(bool on);
void WriteHeldMessages();

// A colour code is ESC '[' ... 'm', at most 10 characters in all.
constexpr int kMaxColourCode = 10;
// Removes the colour codes from text in place; stops the run on an unterminated code
// ("Code: 765428330") or one longer than kMaxColourCode ("Code: 765428329").
void RemoveColourCodes(char* text);
