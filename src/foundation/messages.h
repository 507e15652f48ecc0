#pragma once
// Console, report and warning output. Info: console and report; InfoRpt: report only;
// Warn: standard error and report (callers add the tag and count); Abort: fatal, status 1.
#include <cstdio>

void Info(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
void InfoRpt(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
void Warn(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
[[noreturn]] void Abort(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
void Write2Report(char* text);
