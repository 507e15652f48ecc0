#include "support/read_control.h"

#include <gtest/gtest.h>

#include <cstdio>

#include <memory>

#include "control/match_control.h"
#include "sim/sim_class.h"
#include "support/stop_text.h"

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

std::unique_ptr<SimClass<unsigned char>> Translate(const TempDir& dir, const std::string& text) {
  PlainTags();
  const std::string path = dir.Write("control.prm", text);
  CErrMsg msgs;
  CLex lex;
  lex.ErrMsg = &msgs;
  if (!MatchedCleanly(lex, path)) {
    ADD_FAILURE() << "the grammar refused:\n" << text;
    return nullptr;
  }
  auto sim = std::make_unique<SimClass<unsigned char>>();
  sim->RetrieveParam(&lex);
  return sim;
}

RunResult TranslateInChild(const std::string& text) {
  TempDir dir;
  const std::string path = dir.Write("control.prm", text);
  return RunInChild([&] {
    PlainTags();
    CErrMsg msgs;
    CLex lex;
    lex.ErrMsg = &msgs;
    if (!MatchedCleanly(lex, path)) return 2;
    auto sim = std::make_unique<SimClass<unsigned char>>();
    sim->RetrieveParam(&lex);
    return 0;
  });
}

}  // namespace orvak_test
