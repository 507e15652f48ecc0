// Control-file error reports: the line and message, the source line as written and a caret
// under the offending token.
#include <climits>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <string>

#include "control/lex.h"
#include "control/range_terminal.h"
#include "foundation/err_msg.h"
#include "foundation/globals.h"
#include "foundation/layout.h"
#include "foundation/messages.h"
#include "system/output_folder.h"

namespace {

// Warn formats into a bounded buffer, so a long source line goes out in pieces.
void WarnLong(const std::string& text) {
  constexpr std::size_t kPiece = 1000;
  for (std::size_t at = 0; at < text.size(); at += kPiece)
    Warn("%s", text.substr(at, kPiece).c_str());
}

}  // namespace

void CLex::ShowSourceLine(const SCom* tok, bool caret, int caretCol) {
  FILE* fp = Myfopen(FileName, "r");
  std::string line;
  int lineNo = 0;
  bool found = false;
  for (int c; !found && (c = std::fgetc(fp)) != EOF;) {
    line.push_back(static_cast<char>(c));
    if (c == '\n') {
      if (++lineNo == tok->Line)
        found = true;
      else
        line.clear();
    }
  }
  std::fclose(fp);
  if (!found) return;
  // Control characters in caret notation: an escape sequence in the file must not reach the
  // terminal. The caret moves by the columns they take beyond one, and back by the trailing
  // bytes of UTF-8 characters, which take none.
  std::string shown;
  int widened = 0;
  for (std::size_t k = 0; k < line.size(); ++k) {
    int cols = AppendShown(shown, line[k]);
    if ((static_cast<unsigned char>(line[k]) & 0xC0) == 0x80) cols = 0;
    if (static_cast<int>(k) + 1 < caretCol) widened += cols - 1;
  }
  WarnLong(shown);
  if (caret) {
    for (int k = 1; k < caretCol + widened; ++k) Warn(" ");
    Warn("^");
  }
  Warn("\n");
}

void CLex::PrintError(SCom* tok, bool caret, bool fatal, short code, const char* fmt, ...) {
  if (code == -1) return;
  if (NoErr < ULONG_MAX) ++NoErr;

  if (tok->ErrPattern) {
    CopyTerminal(tok->ErrPattern);
    if (Terminal[0] == '<') Abort("Internal error in lexer!\n");
  }
  const bool ranged = tok->ErrPattern && (std::strcmp(Terminal, "string") == 0 ||
                                          std::strstr(Terminal, "nume_") ||
                                          std::strstr(Terminal, "inte_"));
  if (ranged) {
    char text[200];
    double lo = 0, hi = 0;
    if (std::strcmp(Terminal, "string") == 0) {
      std::snprintf(text, sizeof text, "The variable must be a string");
    } else {
      if (!ReadRangeTerminal(Terminal, lo, hi)) Abort("Internal Error in lexer!\n");
      if (std::strstr(Terminal, "nume_"))
        std::snprintf(text, sizeof text, "The specified value must be a numeric between %g and %g",
                      lo, hi);
      else
        std::snprintf(text, sizeof text,
                      "The specified value must be an integer between %d and %d",
                      static_cast<int>(lo), static_cast<int>(hi));
    }
    Warn("Line %d : %s - %s\n", tok->Line, ErrorTag, text);
  } else {
    Warn("Line %d : %s", tok->Line, ErrMsg->GetErrMsg(code));
  }

  va_list ap;
  va_start(ap, fmt);
  std::vfprintf(stderr, fmt, ap);
  va_end(ap);

  ShowSourceLine(tok, caret, tok->Col);

  if (fatal) {
    Warn("Error(s) detected in the control file!\n");
    Abort("There may be more errors.\n");
  }
}

void CLex::CheckWholeFile(bool matched) {
  if (!Head) {
    if (NoErr < ULONG_MAX) ++NoErr;
    Warn("%s - The control file holds no statements.\n", ErrorTag);
    return;
  }
  if (matched) {
    // Tokens after the end of the grammar: the first of them is reported by the entry's
    // walk over the marked tokens.
    if (Cur && Cur->ErrCode == 0) {
      Cur->ErrCode = 17;
      Cur->ErrPattern = nullptr;
    }
    return;
  }
  for (const SCom* t = Head; t; t = t->Next)
    if (t->ErrCode != 0) return;  // the entry reports the marked tokens
  // The file ended cleanly but before a required section or statement.
  if (NoErr < ULONG_MAX) ++NoErr;
  Warn("Line %d : %s - The control file ends before all required sections and statements "
       "are given\n",
       Tail->Line, ErrorTag);
  ShowSourceLine(Tail, true, Tail->Col + static_cast<int>(std::strlen(Tail->Text)));
}
