// Population statements: what is stored, and the exact reports of the statements refused.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "recent_harness.h"

using namespace recent_test;

namespace {

const std::string kBadName = "Error - Illegal character(s) found in population name.\nLegal "
                             "characters: \" -.0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ_"
                             "abcdefghijklmnopqrstuvwxyz\"";

struct SRefused {
  const char* What;
  std::string Pops;     // the population blocks
  std::string Line;     // the line reported
  std::string Mark;     // the caret stands under the last occurrence of this in Line
  std::string Message;  // the numbered message
};

std::string Founders(const std::string& lines) {
  return "  ng = 2;\n  begin_founder;\n" + lines + "  end_founder;\n  ls = 2;\n";
}

const std::string kP1 = PopBlock("p1", DefaultBody());

std::vector<SRefused> RefusedCases() {
  std::string manyGroups;
  for (int k = 0; k < 101; ++k) manyGroups += "    female [n = 1, pop = \"hp\"];\n";
  return {
      {"illegal character inside the name", PopBlock("p#1", DefaultBody()),
       "begin_pop = \"p#1\";", "#", kBadName},
      {"illegal character last", PopBlock("p1(", DefaultBody()), "begin_pop = \"p1(\";", "(",
       kBadName},
      {"name of 21 characters", PopBlock("abcdefghij abcdefghij", DefaultBody()),
       "begin_pop = \"abcdefghij abcdefghij\";", "= \"",
       "Error - Population name cannot be longer than 20 characters"},
      {"hp as a name", PopBlock("hp", DefaultBody()), "begin_pop = \"hp\";", "= \"",
       "Error - \"hp\" is a reserved population name. Use another name"},
      {"a dot as the name", PopBlock(".", DefaultBody()), "begin_pop = \".\";", "= \"",
       "Error - Illegal statement"},
      {"two dots as the name", PopBlock(" .. ", DefaultBody()), "begin_pop = \" .. \";", "= \"",
       "Error - Illegal statement"},
      {"duplicate name", kP1 + PopBlock("q", DefaultBody()) + PopBlock("p1", DefaultBody()),
       "begin_pop = \"p1\";", "= \"", "Error - Duplicate population name"},
      {"ebv founders from the historical population",
       PopBlock("p1", Founders("    male [n = 10, pop = \"hp\", select = ebv];\n"
                               "    female [n = 20, pop = \"hp\"];\n")),
       "    male [n = 10, pop = \"hp\", select = ebv];", "ebv",
       "Error - Breeding values cannot be estimated for historical population. Choose another "
       "selection method"},
      {"ebv founders from a population without ebv_est",
       kP1 + PopBlock("p2", Founders("    male [n = 5, pop = \"p1\", gen = 1, select = ebv];\n"
                                     "    female [n = 20, pop = \"hp\"];\n")),
       "    male [n = 5, pop = \"p1\", gen = 1, select = ebv];", "ebv",
       "Error - EBV estimation method is not specified"},
      {"founders from a generation beyond the source's ng",
       kP1 + PopBlock("p2", Founders("    male [n = 5, pop = \"p1\", gen = 3];\n"
                                     "    female [n = 20, pop = \"hp\"];\n")),
       "    male [n = 5, pop = \"p1\", gen = 3];", "3]", "Error - Incorrect generation number"},
      {"hp written as a recent source with a generation",
       PopBlock("p1", Founders("    male [n = 10, pop = \" hp \", gen = 1];\n"
                               "    female [n = 20, pop = \"hp\"];\n")),
       "    male [n = 10, pop = \" hp \", gen = 1];", "\" hp",
       "Error - To choose individuals from the historical population, generation number cannot "
       "be specified. Individuals are always chosen from the last historical generation. See the "
       "manual for correct use of this command"},
      {"litter probabilities above 1",
       PopBlock("p1", "  ng = 2;\n  begin_founder;\n    male [n = 10, pop = \"hp\"];\n"
                      "    female [n = 20, pop = \"hp\"];\n  end_founder;\n"
                      "  ls = 2 3 [0.7] 4 [0.4];\n"),
       "  ls = 2 3 [0.7] 4 [0.4];", ";",
       "Error - Sum of the probabilities of the litter sizes is larger than 1"},
      {"output generation beyond ng",
       PopBlock("p1", DefaultBody("  begin_popoutput;\n  data /gen 0 3;\n  end_popoutput;\n")),
       "  data /gen 0 3;", "3;", "Error - Incorrect generation number in output options"},
      {"missing-sire generation beyond ng",
       PopBlock("p1", DefaultBody("  begin_popoutput;\n  data /sire_miss_rate_g 0.1 [3];\n"
                                  "  end_popoutput;\n")),
       "  data /sire_miss_rate_g 0.1 [3];", "3]",
       "Error - Incorrect generation number in output options"},
      {"ld chromosome beyond the genome",
       PopBlock("p1", DefaultBody("  begin_popoutput;\n  ld /chr 1 3;\n  end_popoutput;\n")),
       "  ld /chr 1 3;", "3;", "Error - Incorrect chromosome number in output options"},
      {"101 founder groups", PopBlock("p1", Founders(manyGroups)),
       "    female [n = 1, pop = \"hp\"];", "female",
       "Error - Number of populations, from which founders should be chosen, must not exceed 100"},
  };
}

}  // namespace

TEST(PopStatements, RefusedWithTheirReports) {
  for (const SRefused& c : RefusedCases()) {
    SCOPED_TRACE(c.What);
    const std::string text = ControlFile(c.Pops);
    const auto r = TranslateInChild(text);
    EXPECT_EQ(r.Status, 1);
    std::size_t at = c.Line.rfind(c.Mark);
    if (c.Mark.rfind("= ", 0) == 0) at += 2;  // the quote after "= "
    const int col = static_cast<int>(at) + 1;
    const std::string want = FatalReport(text, c.Line, col, c.Message);
    EXPECT_EQ(r.Err, want);
  }
}

// Founders from a population that no block before defines: the stop names what could be
// meant, so that a misspelt name does not read as a population defined too late.
TEST(PopStatements, FoundersFromAnUndefinedPopulationStop) {
  const std::string later = "    male [n = 5, pop = \"p2\", gen = 1];";
  const std::string misspelt = "    male [n = 5, pop = \"p 1\", gen = 1];";
  const std::string itself = "    male [n = 5, pop = \"p1\", gen = 1];";
  auto taking = [](const std::string& line) {
    return Founders(line + "\n    female [n = 20, pop = \"hp\"];\n");
  };
  struct Case {
    const char* What;
    std::string Pops, Line, Stop;
  };
  const Case cases[] = {
      {"the first population, from one defined later",
       PopBlock("p1", taking(later)) + PopBlock("p2", DefaultBody()), later,
       "No population named \"p2\" is defined before population \"p1\", the first one: its "
       "founders can only come from pop = \"hp\"\n"},
      {"a misspelt name after two populations",
       kP1 + PopBlock("q", DefaultBody()) + PopBlock("p2", taking(misspelt)), misspelt,
       "No population named \"p 1\" is defined before population \"p2\" (defined before it: "
       "\"p1\", \"q\")\n"},
      {"a population from itself", PopBlock("p1", taking(itself)), itself,
       "Population \"p1\" cannot found itself: founders come from pop = \"hp\" or from a "
       "population defined before it\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.What);
    const std::string text = ControlFile(c.Pops);
    const auto r = TranslateInChild(text);
    EXPECT_EQ(r.Status, 1);
    const std::size_t line = text.substr(0, text.find(c.Line)).size();
    const int number = 1 + static_cast<int>(std::count(text.begin(), text.begin() + line, '\n'));
    EXPECT_EQ(r.Err, "Line " + std::to_string(number) + " : Error - No such a population\n" +
                         c.Line + "\n" + std::string(c.Line.find('"'), ' ') + "^\n" +
                         AbortText(c.Stop));
  }
}
