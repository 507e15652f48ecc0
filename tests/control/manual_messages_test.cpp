// Every text the manual and the README quote in double quotes, messages above all, is one the
// program can print: a numbered message of the catalogue or a text written in the sources,
// where a printf conversion stands for any text and the manual's "..." for any text.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "foundation/err_msg.h"
#include "support/markdown.h"

namespace {

// A text with gaps: Lit[k] holds the literal characters, Gap[k] marks a position that stands
// for any text (a printf conversion, or "..." in the manual).
struct SPattern {
  std::string Lit;
  std::vector<bool> Gap;
  std::string Shown;  // as written, for the failure report
  int Letters = 0;    // literal letters
  bool HasGap = false;

  void AddChar(char c) {
    // Runs of blanks and line ends are one blank: the manual wraps its lines, the program
    // aligns columns.
    const bool blank = c == ' ' || c == '\n' || c == '\t';
    if (blank && (Lit.empty() || (Lit.back() == ' ' && !Gap.back()))) return;
    Lit.push_back(blank ? ' ' : c);
    Gap.push_back(false);
    if (std::isalpha(static_cast<unsigned char>(c))) ++Letters;
  }
  void AddGap() {
    if (!Gap.empty() && Gap.back()) return;
    Lit.push_back('*');
    Gap.push_back(true);
    HasGap = true;
  }
};

std::string ReadText(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  std::stringstream text;
  text << file.rdbuf();
  return text.str();
}

// A program text: printf conversions ("%s", "%-10.3f", "%zu", ...) become gaps, "%%" a '%'.
SPattern ProgramPattern(const std::string& text) {
  SPattern p;
  p.Shown = text;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '%') {
      p.AddChar(text[i]);
      continue;
    }
    if (i + 1 < text.size() && text[i + 1] == '%') {
      p.AddChar('%');
      ++i;
      continue;
    }
    std::size_t k = i + 1;
    while (k < text.size() && std::strchr("-+ #0123456789.*hlLqjzt", text[k])) ++k;
    if (k < text.size() && std::strchr("diouxXeEfFgGaAcsp", text[k])) {
      p.AddGap();
      i = k;
    } else {
      p.AddChar('%');
    }
  }
  return p;
}

// A quote of the manual: "..." is a gap.
SPattern QuotePattern(const std::string& text) {
  SPattern p;
  p.Shown = text;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text.compare(i, 3, "...") == 0) {
      p.AddGap();
      i += 2;
    } else {
      p.AddChar(text[i]);
    }
  }
  while (!p.Lit.empty() && p.Lit.back() == ' ' && !p.Gap.back()) {
    p.Lit.pop_back();
    p.Gap.pop_back();
  }
  return p;
}

// True when some text matched by `quote` is part of some text matched by `program`, with at
// least half of the quote's literal characters matched by literal characters of the program
// text: both patterns' gaps match any text, but a program gap that held the whole quote (a
// population name, a file name) would say nothing about the message around it.
bool QuoteFits(const SPattern& quote, const SPattern& program) {
  // at[j]: the most literal-to-literal matches with which the quote's first i elements end
  // just before program position j; -1: they cannot.
  const std::size_t m = quote.Lit.size(), n = program.Lit.size();
  int literals = 0;
  for (std::size_t i = 0; i < m; ++i) literals += !quote.Gap[i] && quote.Lit[i] != ' ';
  std::vector<int> at(n + 1, 0), next(n + 1);  // i = 0: the quote may start anywhere
  auto raise = [](int& slot, int v) { slot = std::max(slot, v); };
  for (std::size_t i = 0; i < m; ++i) {
    std::fill(next.begin(), next.end(), -1);
    int gapBest = -1;  // a quote gap absorbs program elements j.. onward
    for (std::size_t j = 0; j <= n; ++j) {
      if (quote.Gap[i]) {
        gapBest = std::max(gapBest, at[j]);
        raise(next[j], gapBest);
        continue;
      }
      if (at[j] < 0 || j == n) continue;
      if (program.Gap[j]) {
        // The program's gap absorbs the quote's character and may go on absorbing.
        raise(next[j], at[j]);
        raise(next[j + 1], at[j]);
      } else if (program.Lit[j] == quote.Lit[i]) {
        raise(next[j + 1], at[j] + (quote.Lit[i] != ' '));
      }
    }
    // A program gap may also absorb nothing.
    for (std::size_t j = 0; j < n; ++j)
      if (program.Gap[j]) raise(next[j + 1], next[j]);
    at.swap(next);
  }
  const int best = *std::max_element(at.begin(), at.end());
  return best >= 0 && 2 * best >= literals;
}

// Every C string literal of a source file, adjacent literals joined (comments and character
// literals skipped).
void CollectLiterals(const std::string& src, std::vector<std::string>& out) {
  std::string cur;
  bool open = false;  // a literal was read and may be continued by the next one
  for (std::size_t i = 0; i < src.size(); ++i) {
    const char c = src[i];
    if (c == '/' && i + 1 < src.size() && src[i + 1] == '/') {
      i = src.find('\n', i);
      if (i == std::string::npos) break;
      continue;
    }
    if (c == '/' && i + 1 < src.size() && src[i + 1] == '*') {
      i = src.find("*/", i + 2);
      if (i == std::string::npos) break;
      ++i;
      continue;
    }
    if (c == '\'') {
      for (++i; i < src.size() && src[i] != '\''; ++i)
        if (src[i] == '\\') ++i;
      continue;
    }
    if (c == '"') {
      for (++i; i < src.size() && src[i] != '"'; ++i) {
        if (src[i] != '\\') {
          cur.push_back(src[i]);
          continue;
        }
        const char e = src[++i];
        cur.push_back(e == 'n' ? '\n' : e == 't' ? '\t' : e);
      }
      open = true;
      continue;
    }
    if (std::isspace(static_cast<unsigned char>(c))) continue;
    if (open) out.push_back(cur);
    cur.clear();
    open = false;
  }
  if (open) out.push_back(cur);
}

// The words of three letters or more of a text (the tags left out).
std::set<std::string> Words(const std::string& text) {
  std::set<std::string> words;
  std::string w;
  for (std::size_t i = 0; i <= text.size(); ++i) {
    if (i < text.size() && std::isalpha(static_cast<unsigned char>(text[i]))) {
      w += text[i];
      continue;
    }
    if (w.size() >= 3 && w != "Error" && w != "Warning") words.insert(w);
    w.clear();
  }
  return words;
}

// The program's texts, with the words of each for a quick choice of candidates.
struct SProgram {
  std::vector<SPattern> Texts;
  std::vector<std::set<std::string>> TextWords;

  void Add(SPattern p) {
    TextWords.push_back(Words(p.Shown));
    Texts.push_back(std::move(p));
  }
};

SProgram ProgramTexts() {
  SProgram program;
  CErrMsg msgs;
  for (short code = 1; code <= 68; ++code)
    if (code != 46) program.Add(ProgramPattern(msgs.GetErrMsg(code)));
  std::vector<std::string> literals;
  // A control-file error prints its numbered message followed by the text the call adds
  // (PrintError(token, caret, fatal, code, format, ...)).
  static const std::regex kNumbered(
      "PrintError\\([^;]*?,\\s*(\\d+)\\s*,\\s*\"((?:[^\"\\\\]|\\\\.)*)\"");
  for (const auto& entry :
       std::filesystem::recursive_directory_iterator(std::string(ORVAK_SOURCE_DIR) + "/src")) {
    const std::string ext = entry.path().extension().string();
    if (ext != ".cpp" && ext != ".h") continue;
    const std::string src = ReadText(entry.path().string());
    CollectLiterals(src, literals);
    for (std::sregex_iterator it(src.begin(), src.end(), kNumbered), end; it != end; ++it) {
      const int code = std::stoi(it->str(1));
      if (code < 1 || code > 68 || code == 46) continue;
      std::vector<std::string> added;
      CollectLiterals("\"" + it->str(2) + "\"", added);
      program.Add(ProgramPattern(std::string(msgs.GetErrMsg(static_cast<short>(code))) + added[0]));
    }
  }
  for (const std::string& s : literals) {
    SPattern p = ProgramPattern(s);
    // A text that is mostly conversions ("%s", "%s (%s)") would fit any quote.
    if (!p.HasGap || p.Letters >= 3) program.Add(std::move(p));
  }
  return program;
}

bool PrintableQuote(const std::string& quote, const SProgram& program) {
  std::vector<SPattern> forms{QuotePattern(quote)};
  // The tags are printed by the message routines, apart from the message text.
  for (const char* tag : {"Error - ", "Warning - "})
    if (quote.compare(0, std::strlen(tag), tag) == 0)
      forms.push_back(QuotePattern(quote.substr(std::strlen(tag))));
  // Half of the quote's characters come from the program text's own, so unless the quote is
  // all short words the text shares one of its words.
  const std::set<std::string> words = Words(quote);
  for (std::size_t k = 0; k < program.Texts.size(); ++k) {
    const auto& own = program.TextWords[k];
    if (!words.empty() && std::none_of(words.begin(), words.end(),
                                       [&own](const std::string& w) { return own.count(w) > 0; }))
      continue;
    for (const SPattern& form : forms)
      if (QuoteFits(form, program.Texts[k])) return true;
  }
  return false;
}

// The prose of a Markdown text, paragraph by paragraph: fenced and indented code blocks are
// left out and code spans replaced by a blank, so only quotes written as prose remain.
std::vector<std::string> ProseParagraphs(const std::string& markdown) {
  std::vector<std::string> paragraphs(1);
  orvak_test::ForEachMarkdownLine(markdown, [&paragraphs](const std::string& line, bool fenced) {
    if (fenced || line.compare(0, 4, "    ") == 0) return;
    if (line.find_first_not_of(' ') == std::string::npos) {
      paragraphs.emplace_back();
      return;
    }
    std::string prose;
    bool span = false;
    for (char c : line) {
      if (c == '`') {
        span = !span;
        if (!span) prose += ' ';
      } else if (!span) {
        prose += c;
      }
    }
    paragraphs.back() += prose + "\n";
  });
  return paragraphs;
}

// The quotes of a paragraph, the outermost only: a quote may hold quotes of its own ("Error -
// "hp" is a reserved population name"). A quote mark followed by text opens a quote; one
// followed by a blank, a line end or a closing punctuation mark closes the last one open.
std::vector<std::string> Quotes(const std::string& paragraph) {
  std::vector<std::string> quotes;
  std::vector<std::size_t> open;
  for (std::size_t i = 0; i < paragraph.size(); ++i) {
    if (paragraph[i] != '"') continue;
    const char next = i + 1 < paragraph.size() ? paragraph[i + 1] : ' ';
    const char after = i + 2 < paragraph.size() ? paragraph[i + 2] : ' ';
    const bool closes = std::isspace(static_cast<unsigned char>(next)) ||
                        std::strchr("),;:]", next) || (next == '.' && after != '.');
    if (!closes) {
      open.push_back(i);
    } else if (!open.empty()) {
      const std::size_t from = open.back();
      open.pop_back();
      if (open.empty()) quotes.push_back(paragraph.substr(from + 1, i - from - 1));
    }
  }
  return quotes;
}

// Quoted texts of the manual and the README that are not the program's output: words the
// prose sets off.
const std::set<std::string> kNotProgramTexts = {
    "locked",  // the breeding values of joint_pop founders
    "branch",  // a population of the demo
    "p_freq",  // a population of an example
};

TEST(ManualMessages, TheMatcherTellsPrintableFromUnprintable) {
  SProgram program;
  program.Add(ProgramPattern("Pop \"%s\" G%d: Number of sires is larger"));
  program.Add(ProgramPattern("Could not open the seedfile [%s]\n"));
  program.Add(ProgramPattern("Error - Path is too big"));
  struct Case {
    const char* quote;
    bool printable;
  };
  const Case cases[] = {
      {"Pop \"p1\" G2: Number of sires is larger", true},
      {"Number of sires", true},
      {"Could not open the seedfile [...]", true},
      {"Could not open the seedfile [seed.txt]", true},
      {"Error - Path is too big", true},
      {"Path is too big", true},
      {"Error - Path is too long", false},
      {"Pop \"p1\" G2: Number of dams is larger", false},
      {"Could not read the seedfile [...]", false},
      {"... is too big", true},
      {"Path ... big", true},
      {"Path ... small", false},
      {"any population name", false},  // not by the gap of "Pop \"%s\"" alone
  };
  for (const Case& c : cases) EXPECT_EQ(PrintableQuote(c.quote, program), c.printable) << c.quote;
  const auto quotes = Quotes("A (\"Error - \"hp\" is x\") and \"... big\".\n\"Completed.\"");
  ASSERT_EQ(quotes.size(), 3u);
  EXPECT_EQ(quotes[0], "Error - \"hp\" is x");
  EXPECT_EQ(quotes[1], "... big");
  EXPECT_EQ(quotes[2], "Completed.");
}

TEST(ManualMessages, EveryQuotedTextIsOneTheProgramCanPrint) {
  const SProgram program = ProgramTexts();
  ASSERT_GT(program.Texts.size(), 500u);
  int messages = 0;
  for (const char* doc : {"/docs/control-file.md", "/README.md"}) {
    const std::string text = ReadText(std::string(ORVAK_SOURCE_DIR) + doc);
    ASSERT_FALSE(text.empty()) << doc;
    std::string unprintable;
    for (const std::string& paragraph : ProseParagraphs(text))
      for (const std::string& q : Quotes(paragraph)) {
        if (q.compare(0, 8, "Error - ") == 0) ++messages;
        if (!kNotProgramTexts.count(q) && !PrintableQuote(q, program))
          unprintable += "\n  \"" + q + "\"";
      }
    EXPECT_EQ(unprintable, "") << doc << " quotes texts the program cannot print";
  }
  EXPECT_GT(messages, 50) << "the quotes of error messages were not found";
}

}  // namespace
