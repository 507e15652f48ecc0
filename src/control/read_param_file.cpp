// The tokenizer: reads the control file into CLex's token list.
#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include "control/lex.h"
#include "foundation/messages.h"
#include "system/output_folder.h"

namespace {

bool IsWordChar(int c) {
  return c == '.' || c == '-' || c == '_' || (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') ||
         (c >= 'a' && c <= 'z');
}

bool IsBlank(int c) { return c == ' ' || c == '\t'; }

// Builds tokens character by character with one character of lookahead.
class CTokenizer {
 public:
  CTokenizer(FILE* fp, CLex& lex) : fp_(fp), lex_(lex) {}

  void Run() {
    int c = Get();
    while (c != EOF) {
      const int col = lastCol_;
      const int n = Get();
      c = Step(c, col, n);  // the character it returns is always the last one read
    }
    // A quoted token still open at the end of the file is dropped.
  }

 private:
  int Get() {
    int c = std::fgetc(fp_);
    if (c != EOF) {
      lastCol_ = afterLineEnd_ ? 1 : lastCol_ + 1;
      afterLineEnd_ = (c == '\n');
    }
    return c;
  }

  // Processes c (at column col) with lookahead n; returns the character to process next:
  // n, or a fresh one when n was consumed here.
  int Step(int c, int col, int n) {
    bool lineEnd = false;
    if (c == '\n') {
      ++line_;
      inLineComment_ = false;
      lineEnd = true;
      c = ' ';
    } else if (c == '\r') {
      c = ' ';
    }

    if (inBlockComment_) {
      if (c == '*' && n == '/') {
        // "*/" counts as one blank at the column of the '/'
        inBlockComment_ = false;
        n = Get();
        c = ' ';
      } else {
        return n;
      }
    } else if (inLineComment_) {
      return n;
    } else if (c == '/' && n == '*') {
      inBlockComment_ = true;
      return Get();
    } else if (c == '/' && n == '/' && !inQuote_) {
      inLineComment_ = true;
      return Get();
    }

    if (!inQuote_ && IsBlank(c)) return n;

    if (!inToken_) {
      inToken_ = true;
      text_.clear();
      tokLine_ = line_;
      tokCol_ = col;
      inQuote_ = (c == '"');
    } else if (inQuote_ && lineEnd) {
      // A quoted text open at the end of its line ends there, without its closing quote.
      EndToken();
      return n;
    }
    Collect(c);

    if (!inQuote_) {
      if (!IsWordChar(c) || !IsWordChar(n)) EndToken();
    } else if (n == '"') {
      Collect(n);
      EndToken();
      return Get();
    } else if (n == ';') {
      EndToken();
    }
    return n;
  }

  void Collect(int c) {
    if (text_.size() >= CLex::kMaxToken)
      Abort("Line %d : a token that starts in column %d is longer than %zu characters.\n",
            tokLine_, tokCol_, CLex::kMaxToken);
    text_.push_back(static_cast<char>(c));
  }

  void EndToken() {
    if (text_[0] != '"')
      for (char& ch : text_)
        if (ch >= 'A' && ch <= 'Z') ch = static_cast<char>(ch - 'A' + 'a');
    SCom* t = new SCom;
    t->Text = new char[text_.size() + 1];
    std::memcpy(t->Text, text_.c_str(), text_.size() + 1);
    t->Line = tokLine_;
    t->Col = tokCol_;
    if (lex_.Tail)
      lex_.Tail->Next = t;
    else
      lex_.Head = t;
    lex_.Tail = t;
    inToken_ = false;
    inQuote_ = false;
  }

  FILE* fp_;
  CLex& lex_;
  int line_ = 1;
  int lastCol_ = 0;           // column of the last character read
  bool afterLineEnd_ = true;  // the next character read starts a line
  bool inBlockComment_ = false;
  bool inLineComment_ = false;
  bool inQuote_ = false;
  bool inToken_ = false;
  std::string text_;
  int tokLine_ = 0;
  int tokCol_ = 0;
};

}  // namespace

void RefuseIrregularControlFile(const char* path) {
  struct stat st;
  if (stat(path, &st) != 0) return;  // the opening reports a missing file
  if (!S_ISREG(st.st_mode))
    Abort("Control file [%s] is not a regular file; it must be read more than once.\n", path);
}

void CLex::ReadParamFile() {
  RefuseIrregularControlFile(FileName);
  FILE* fp = Myfopen(FileName, "r");
  FreeTokens();
  CTokenizer(fp, *this).Run();
  if (std::ferror(fp)) {
    std::fclose(fp);
    FreeTokens();
    Abort("Read error!\n");
  }
  std::fclose(fp);

  // Runs of ';' keep their first token only.
  for (SCom* t = Head; t; t = t->Next) {
    if (std::strcmp(t->Text, ";") != 0) continue;
    while (t->Next && std::strcmp(t->Next->Text, ";") == 0) {
      SCom* dup = t->Next;
      t->Next = dup->Next;
      if (Tail == dup) Tail = t;
      delete[] dup->Text;
      delete dup;
    }
  }
  // Statement starts: the first token and every token after a ';'.
  if (Head) Head->StmtStart = true;
  for (SCom* t = Head; t; t = t->Next)
    if (t->Next && std::strcmp(t->Text, ";") == 0) t->Next->StmtStart = true;
}
