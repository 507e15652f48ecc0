#include "support/stop_text.h"

#include <gtest/gtest.h>

#include <sstream>

#include "foundation/globals.h"
#include "foundation/messages.h"
#include "support/run_binary.h"

namespace orvak_test {

void PlainTags() {
  ErrorTag = "Error";
  WarnTag = "Warning";
  IsTerminal = false;
}

RunResult RunPlainInChild(const std::function<void()>& body) {
  return RunInChild([&body] {
    PlainTags();
    body();
    return 0;
  });
}

std::string AbortText(const std::string& message) {
  static std::string prefix, suffix;
  if (prefix.empty()) {
    // The stop's framing, learnt once from Abort itself.
    const RunResult r = RunInChild([]() -> int {
      PlainTags();
      Abort("@\n");
    });
    const std::size_t at = r.Err.find("@\n");
    prefix = r.Err.substr(0, at);
    suffix = r.Err.substr(at + 2);
  }
  return prefix + message + suffix;
}

std::string FatalReport(const std::string& text, const std::string& line, int col,
                        const std::string& message) {
  std::istringstream in(text);
  std::string l;
  int n = 0, found = 0;
  while (std::getline(in, l)) {
    ++n;
    if (l == line) found = n;
  }
  EXPECT_NE(found, 0) << "no line \"" << line << "\"";
  return "Line " + std::to_string(found) + " : " + message + "\n" + line + "\n" +
         std::string(col - 1, ' ') + "^\n" + "Error(s) detected in the control file!\n" +
         AbortText("There may be more errors.\n");
}

}  // namespace orvak_test
