// The least memory of a replicate, which refuses a design before anything is written, must
// never overstate: with several litter classes every dam is counted with the smallest litter
// she can have, so a design whose litters may all be small is never refused for large ones.
#include <string>

#include <gtest/gtest.h>

#include "app/run_memory.h"
#include "params/param_harness.h"

using namespace param_test;

namespace {

// The records part of the estimate for one population of 10 founder sires, 20 founder dams
// and two generations with the litter-size statement `ls`.
double RecordsNeed(const std::string& ls) {
  SFile f;
  f.Pops = "begin_pop = \"p1\";\nng = 2;\nbegin_founder;\nmale [n = 10, pop = \"hp\"];\n"
           "female [n = 20, pop = \"hp\"];\nend_founder;\nls = " + ls + ";\nend_pop;\n";
  auto t = Translate<unsigned char>(f.Text());
  return LeastReplicateMemory(*t.Sim).Records;
}

TEST(MemoryEstimate, CountsTheSmallestLitterADamCanHave) {
  const struct {
    const char* ls;
    const char* same;  // a single class with the same least need
  } cases[] = {
      {"2 9 [0.5]", "2"},
      {"9 2 [0.5]", "2"},
      {"9 4 [0.3] 2 [0.1]", "2"},
      // The first class takes the rest of the probability: none here, so 4 is the least.
      {"2 4 [1]", "4"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.ls);
    EXPECT_DOUBLE_EQ(RecordsNeed(c.ls), RecordsNeed(c.same));
  }
  // A larger litter needs more: the rows above do not hold by accident.
  EXPECT_GT(RecordsNeed("9"), RecordsNeed("2"));
}

}  // namespace
