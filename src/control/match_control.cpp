// Reading and matching the control file at start-up, and the report of the refused tokens.
#include "control/match_control.h"

#include "control/lex.h"
#include "foundation/messages.h"

bool MatchControlFile(CLex& lex) {
  lex.ReadParamFile();
  lex.MakeUpGramBuf();
  lex.Cur = lex.Head;
  lex.NoErr = 0;
  lex.FirstFail = nullptr;
  return lex.MyLexer(lex.Grammar);
}

void StopOnControlFileErrors(CLex& lex) {
  for (SCom* tok = lex.Head; tok; tok = tok->Next) {
    if (tok->ErrCode == 0) continue;
    lex.Cur = tok;
    lex.PrintError(tok, true, false, tok->ErrCode, "\n");
  }
  lex.Cur = nullptr;
  if (lex.NoErr > 0) {
    Warn("Error(s) detected in the control file!\n");
    Abort("There may be more errors.\n");
  }
}
