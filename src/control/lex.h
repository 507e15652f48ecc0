#pragma once
// The control-file reader: the token list of the control file, the grammar text and the
// matcher that marks every token with the action code it matched or the error it failed with.
#include <cstddef>

class CErrMsg;

// One token of the control file. Tokens are allocated one by one while reading; the
// parameter translation frees the whole list when it is done (CLex::FreeTokens).
struct SCom {
  char* Text = nullptr;               // owned, NUL-terminated; lowercased unless it starts with '"'
  int Line = 0;                       // 1-based line of the first character
  int Col = 0;                        // 1-based column of the first character
  short Action = -1;                  // action code of the terminal it matched; -1 when none
  short ErrCode = 0;                  // error code of the first terminal it failed; 0 when none
  bool StmtStart = false;             // first token of the file or follows a ';'
  const char* ErrPattern = nullptr;   // failed terminal inside CLex::Grammar; null when none
  SCom* Next = nullptr;
};

class CLex {
 public:
  // Longest token the reader accepts; a longer one is refused with its line and column.
  static constexpr std::size_t kMaxToken = 1999;
  // Longest terminal text of the grammar that the scratch copy holds.
  static constexpr std::size_t kMaxTerminal = 255;

  CErrMsg* ErrMsg = nullptr;          // message catalogue used by the error reports
  SCom* Head = nullptr;               // first token; null while the list is empty
  SCom* Tail = nullptr;               // last token appended
  unsigned long NoErr = 0;            // control-file errors reported so far
  SCom* Cur = nullptr;                // next token the matcher must match
  SCom* FirstFail = nullptr;          // first token that failed and has not matched since
  char FileName[504] = {};            // path of the control file
  char* Grammar = nullptr;            // grammar text built by MakeUpGramBuf, owned
  char Terminal[kMaxTerminal + 1] = {};  // scratch copy of one grammar terminal

  CLex() = default;
  CLex(const CLex&) = delete;
  CLex& operator=(const CLex&) = delete;
  ~CLex();

  // Reads FileName into the token list (Head..Tail).
  void ReadParamFile();
  // Builds the grammar text into Grammar.
  void MakeUpGramBuf();
  // Joins the pieces (the list ends with an empty text), dropping blanks, tabs and line ends.
  void AddToGram(const char* first, ...);
  // Matches the tokens from Cur against the items of one group; true when it matched.
  bool MyLexer(const char* group);
  // The terminal test of one token.
  bool MyTokenCmp(const char* token, const char* terminal);
  // Reports one error at a token (line, message, source line, caret); -1 reports nothing.
  void PrintError(SCom* tok, bool caret, bool fatal, short code, const char* fmt, ...)
      __attribute__((format(printf, 6, 7)));
  // Release the token list / the grammar text; both are safe to call more than once.
  void FreeTokens();
  void FreeGrammar();

 private:
  bool MatchGroup(const char* group);
  // After the whole grammar was matched: refuses an empty file, tokens left over after the
  // grammar, and a file that ends before its required sections and statements are complete.
  void CheckWholeFile(bool matched);
  // Writes the token's source line and, when caret is set, a caret under column caretCol.
  void ShowSourceLine(const SCom* tok, bool caret, int caretCol);
  void CopyTerminal(const char* body);
};

// Stops the run unless path names a regular file (a FIFO or a terminal cannot be read twice).
void RefuseIrregularControlFile(const char* path);
