#pragma once
// The program's start-up on a control file, for tests: read it, build the grammar and match
// the tokens, then, as the entry does, report the refused tokens and stop.
#include <memory>
#include <string>

#include "control/lex.h"
#include "foundation/err_msg.h"

namespace orvak_test {

// The reader with its catalogue, after reading, building the grammar and matching.
struct SMatched {
  std::unique_ptr<CErrMsg> Msgs;
  std::unique_ptr<CLex> Lex;
  bool Result = false;
};
SMatched ReadAndMatch(const std::string& path);
// The same into a lexer the caller owns (its ErrMsg set); returns what the matching returned.
bool ReadAndMatch(CLex& lex, const std::string& path);
// ReadAndMatch into the caller's lexer, true only when the grammar accepted every token.
bool MatchedCleanly(CLex& lex, const std::string& path);

// The entry's report over the marked tokens and its stop when any error was counted.
void ReportMarks(SMatched& m);

}  // namespace orvak_test
