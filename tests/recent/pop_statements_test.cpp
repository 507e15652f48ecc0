// Population statements: what is stored, and the exact reports of the statements refused.
#include <gtest/gtest.h>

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

TEST(PopStatements, FoundersFromALaterPopulationStop) {
  const std::string text =
      ControlFile(PopBlock("p1", Founders("    male [n = 5, pop = \"p2\", gen = 1];\n"
                                          "    female [n = 20, pop = \"hp\"];\n")) +
                  PopBlock("p2", DefaultBody()));
  const auto r = TranslateInChild(text);
  EXPECT_EQ(r.Status, 1);
  const std::string line = "    male [n = 5, pop = \"p2\", gen = 1];";
  EXPECT_EQ(r.Err, "Line 11 : Error - No such a population\n" + line + "\n" +
                       std::string(line.find('"'), ' ') + "^\n" +
                       AbortText("Population \"p2\" must be defined before population \"p1\"\n"));
}
