// Every test program starts with the shared generator seeded, so a test that draws from MyRnd
// without seeding it itself gives the same result alone (as ctest runs it) as in a full run.
#include <gtest/gtest.h>

#include "foundation/my_rnd.h"

namespace {

class SeedEnvironment : public testing::Environment {
 public:
  void SetUp() override { MyRnd.init_genrand(5489); }
};

const testing::Environment* const kSeedEnvironment =
    testing::AddGlobalTestEnvironment(new SeedEnvironment);

}  // namespace
