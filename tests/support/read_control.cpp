#include "support/read_control.h"

#include <cstdio>

#include "foundation/messages.h"

namespace orvak_test {

bool ReadAndMatch(CLex& lex, const std::string& path) {
  std::snprintf(lex.FileName, sizeof lex.FileName, "%s", path.c_str());
  lex.ReadParamFile();
  lex.MakeUpGramBuf();
  lex.Cur = lex.Head;
  lex.NoErr = 0;
  lex.FirstFail = nullptr;
  return lex.MyLexer(lex.Grammar);
}

bool MatchedCleanly(CLex& lex, const std::string& path) {
  return ReadAndMatch(lex, path) && lex.NoErr == 0;
}

SMatched ReadAndMatch(const std::string& path) {
  SMatched m;
  m.Msgs = std::make_unique<CErrMsg>();
  m.Lex = std::make_unique<CLex>();
  m.Lex->ErrMsg = m.Msgs.get();
  m.Result = ReadAndMatch(*m.Lex, path);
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
