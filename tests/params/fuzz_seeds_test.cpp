// The fuzz target's committed seeds: each must get through the reader, the translation and the
// consistency checks, or it would seed only the paths of a refusal.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "foundation/globals.h"
#include "param_harness.h"
#include "support/run_binary.h"

using param_test::TranslateFile;

namespace {

template <class T>
int TranslateAndCheck(const std::string& path) {
  auto t = TranslateFile<T>(path);
  t.Sim->CheckParam();
  return 0;
}

// Status and standard error of the translation and checks in a child process.
orvak_test::RunResult CheckInChild(const std::string& path, bool wide) {
  return orvak_test::RunInChild([&] {
    ErrorTag = "Error";
    WarnTag = "Warning";
    IsTerminal = false;
    _16Bit = wide;
    _MAXNOALLELE = wide ? 65535 : 255;
    return wide ? TranslateAndCheck<unsigned short>(path) : TranslateAndCheck<unsigned char>(path);
  });
}

bool EndsWith(const std::string& s, const std::string& end) {
  return s.size() >= end.size() && s.compare(s.size() - end.size(), end.size(), end) == 0;
}

}  // namespace

// Files named *_16bit.prm hold allele numbers above 255: they are valid with 16-bit codes only,
// and odd in length, so that the fuzz target (which takes the width by the input's length)
// reads them so.
TEST(FuzzSeeds, EverySeedIsAcceptedInTheWidthsItIsMeantFor) {
  std::vector<std::string> seeds;
  for (const auto& e :
       std::filesystem::directory_iterator(std::string(ORVAK_SOURCE_DIR) + "/tests/fuzz/corpus"))
    seeds.push_back(e.path().string());
  std::sort(seeds.begin(), seeds.end());
  ASSERT_GE(seeds.size(), 5u);
  for (const std::string& path : seeds) {
    SCOPED_TRACE(path);
    ASSERT_TRUE(EndsWith(path, ".prm"));
    const bool wideOnly = EndsWith(path, "_16bit.prm");
    if (wideOnly) {
      EXPECT_EQ(std::filesystem::file_size(path) % 2, 1u);
    }
    for (bool wide : {false, true}) {
      if (wideOnly && !wide) continue;
      SCOPED_TRACE(wide ? "16-bit" : "8-bit");
      const orvak_test::RunResult r = CheckInChild(path, wide);
      EXPECT_EQ(r.Status, 0) << r.Err;
      EXPECT_EQ(r.Err.find("Error"), std::string::npos) << r.Err;
    }
  }
}
