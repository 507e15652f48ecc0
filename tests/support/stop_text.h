#pragma once
// The texts of a stopped run, for tests that compare what a stop prints: the stop of Abort and
// the report of a fatal control-file error.
#include <functional>
#include <string>

#include "support/run_binary.h"

namespace orvak_test {

// Plain message tags, as when standard output is not a terminal.
void PlainTags();

// Runs `body` in a child process (RunInChild) with plain tags; status 0 when body returns.
RunResult RunPlainInChild(const std::function<void()>& body);

// What Abort writes for `message` (tag, text and the stop suffix), with plain tags.
std::string AbortText(const std::string& message);

// What the run prints for a fatal control-file error on the last line of `text` that equals
// `line`: the numbered message, the line itself, the caret under column `col`, and the stop.
std::string FatalReport(const std::string& text, const std::string& line, int col,
                        const std::string& message);

}  // namespace orvak_test
