#include "support/read_control.h"

#include <cstdio>

#include "foundation/messages.h"

namespace orvak_test {

SMatched ReadAndMatch(const std::string& path) {
  SMatched m;
  m.Msgs = std::make_unique<CErrMsg>();
  m.Lex = std::make_unique<CLex>();
  CLex& lex = *m.Lex;
  lex.ErrMsg = m.Msgs.get();
  std::snprintf(lex.FileName, sizeof lex.FileName, "%s", path.c_str());
  lex.ReadParamFile();
  lex.MakeUpGramBuf();
  lex.Cur = lex.Head;
  lex.NoErr = 0;
  lex.FirstFail = nullptr;
  m.Result = lex.MyLexer(lex.Grammar);
  return m;
}

void ReportMarks(SMatched& m) {
  CLex& lex = *m.Lex;
  for (SCom* t = lex.Head; t; t = t->Next) {
    if (t->ErrCode == 0) continue;
    lex.Cur = t;
    lex.PrintError(t, true, false, t->ErrCode, "\n");
  }
  lex.Cur = nullptr;
  if (lex.NoErr > 0) {
    Warn("Error(s) detected in the control file!\n");
    Abort("There may be more errors.\n");
  }
}

}  // namespace orvak_test
