#pragma once
// The program's start-up on a control file, for tests: read it, build the grammar and match
// the tokens, then, as the entry does, report the refused tokens and stop; or translate the
// statements into a simulator.
#include <memory>
#include <string>

#include "control/lex.h"
#include "foundation/err_msg.h"
#include "sim/sim_class.h"
#include "support/run_binary.h"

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

// Reads, matches and translates `text` (8-bit), written into `dir`, with plain tags; the
// simulator is value-initialised. Null (and a test failure) when the grammar refuses the file.
std::unique_ptr<SimClass<unsigned char>> Translate(const TempDir& dir, const std::string& text);
// The same in a child process with plain tags, for files
// that stop the run; status 2 when the grammar refused the file.
RunResult TranslateInChild(const std::string& text);

}  // namespace orvak_test
