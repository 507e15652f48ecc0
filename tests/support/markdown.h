#pragma once
// Walking a Markdown text line by line, for the tests that read the manual.
#include <sstream>
#include <string>

namespace orvak_test {

// Calls body(line, fenced) for every line of `markdown` but the fence lines themselves (three
// backquotes, possibly indented under a list item); fenced is true inside a fenced block.
template <class F>
void ForEachMarkdownLine(const std::string& markdown, F body) {
  std::istringstream in(markdown);
  std::string line;
  bool fenced = false;
  while (std::getline(in, line)) {
    const std::size_t indent = line.find_first_not_of(' ');
    if (indent != std::string::npos && line.compare(indent, 3, "```") == 0) {
      fenced = !fenced;
      continue;
    }
    body(line, fenced);
  }
}

}  // namespace orvak_test
