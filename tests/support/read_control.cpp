#include "support/read_control.h"

#include <cstdio>

#include "control/match_control.h"

namespace orvak_test {

bool ReadAndMatch(CLex& lex, const std::string& path) {
  std::snprintf(lex.FileName, sizeof lex.FileName, "%s", path.c_str());
  return MatchControlFile(lex);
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

void ReportMarks(SMatched& m) { StopOnControlFileErrors(*m.Lex); }

}  // namespace orvak_test
