#pragma once
// Console and file layout: centred title lines, boxes, the date line and numbers with
// thousands separators.
#include <cstddef>
#include <cstdio>
#include <ctime>
#include <string>

extern const char* const Margin1;  // border of a box row
extern const char* const Margin2;  // inner margin of a box row

// One line of `width` characters with the formatted title centred between fill characters;
// a title that does not fit with its two blanks is skipped with a warning.
void PrintALineFormat1(unsigned long width, char fill, FILE* file, const char* fmt, ...)
    __attribute__((format(printf, 4, 5)));
// A multi-line text in a box as wide as its widest row; colour codes stay only when `file` is
// a terminal. The width argument is not used.
void PrintTextInBox(unsigned long width, const char* text, FILE* file);
// One line in a box, cut to its first 40 characters and "..." when longer than 43.
void PrintMax40CharInBox(int, FILE* file, const char* text);
// A text wrapped into rows of 74 characters in a box of at most 80 columns.
void PrintALineInFixedBox(int, int, FILE* file, const char* text);
// Appends c to out; a control character other than a tab or a line end goes in caret notation
// ("^[" for the escape character), so that it never reaches a terminal or a file raw. Returns
// the columns it took.
int AppendShown(std::string& out, char c);
// Characters of a UTF-8 text: its bytes less the continuation bytes.
std::size_t CountChars(const std::string& text);
// "hh:mm:ss  Weekday, Month day, year" and a newline.
void PrintDateTime(FILE* file, long time);
// n with "," between groups of three digits. The text stays valid for 15 further calls.
const char* FormatNum(unsigned long long n);
