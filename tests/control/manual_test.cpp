// The control-file manual names every keyword the grammar accepts, so that a statement or an
// option added to the language cannot stay undocumented.
#include <gtest/gtest.h>

#include <fstream>
#include <regex>
#include <set>
#include <sstream>
#include <string>

#include "control/lex.h"
#include "support/markdown.h"

namespace {

// Every terminal of the grammar text that is a word (statement keywords, option and value
// words), leaving out the value tests (string, inte_..., nume_...) and punctuation.
std::set<std::string> GrammarWords() {
  CLex lex;
  lex.MakeUpGramBuf();
  const std::string grammar = lex.Grammar;
  static const std::regex kTerminal("\\{([^{}<%]+)\\}");
  static const std::regex kWord("[a-z][a-z0-9_]*");
  std::set<std::string> words;
  for (std::sregex_iterator it(grammar.begin(), grammar.end(), kTerminal), end; it != end; ++it) {
    const std::string body = it->str(1);
    if (!std::regex_match(body, kWord) || body == "string") continue;
    if (body.rfind("inte_", 0) == 0 || body.rfind("nume_", 0) == 0) continue;
    words.insert(body);
  }
  return words;
}

// The words written as code in a Markdown text: inside `...` spans and fenced blocks (which
// may be indented under a list item).
std::set<std::string> CodeWords(const std::string& markdown) {
  std::string code;
  orvak_test::ForEachMarkdownLine(markdown, [&code](const std::string& line, bool fenced) {
    if (fenced) {
      code += line + "\n";
      return;
    }
    static const std::regex kSpan("`([^`]+)`");
    for (std::sregex_iterator it(line.begin(), line.end(), kSpan), end; it != end; ++it)
      code += it->str(1) + "\n";
  });
  std::set<std::string> words;
  static const std::regex kWord("[a-z][a-z0-9_]*");
  for (std::sregex_iterator it(code.begin(), code.end(), kWord), end; it != end; ++it)
    words.insert(it->str());
  return words;
}

TEST(Manual, NamesEveryKeywordOfTheGrammarAsCode) {
  const std::set<std::string> keywords = GrammarWords();
  // Statement keywords of every section and a few option words, as a check on the extraction.
  for (const char* known : {"nrep", "begin_hp", "hg_size", "begin_pop", "ebv_est", "mnp_female",
                            "sire_miss_rate_g", "begin_chr", "ascert_bias", "cld", "mq",
                            "monitor_hp_homo", "freq", "end_output"})
    EXPECT_EQ(keywords.count(known), 1u) << known;

  std::ifstream file(std::string(ORVAK_SOURCE_DIR) + "/docs/control-file.md");
  ASSERT_TRUE(file) << "docs/control-file.md cannot be read";
  std::stringstream text;
  text << file.rdbuf();
  const std::set<std::string> documented = CodeWords(text.str());

  std::string missing;
  for (const std::string& word : keywords)
    if (!documented.count(word)) missing += " " + word;
  EXPECT_EQ(missing, "") << "keywords of the grammar that the manual does not show as code";
  // The quoted population name of a founder line that takes the historical population.
  EXPECT_NE(text.str().find("pop = \"hp\""), std::string::npos);
}

}  // namespace
