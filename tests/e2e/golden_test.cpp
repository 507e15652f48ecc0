// Pinned runs: each control file under tests/golden/ is run with the fixed seed file there,
// and the digest of every file it writes (all but the report, which holds dates and times)
// must equal the one recorded in tests/golden/digests.txt. A change that moves the random
// stream on purpose renews the digests in the same commit: run this test with
// ORVAK_RENEW_GOLDEN=1 and it rewrites digests.txt and prints the new lines.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "e2e_util.h"

namespace {

using orvak_test::TempDir;

const std::string kGolden = std::string(ORVAK_SOURCE_DIR) + "/tests/golden";

std::vector<std::string> ControlFiles() {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(kGolden))
    if (entry.path().extension() == ".prm") names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

// "control file name" -> "output file name" -> digest, from digests.txt.
std::map<std::string, std::map<std::string, std::string>> Recorded() {
  std::map<std::string, std::map<std::string, std::string>> digests;
  std::ifstream in(kGolden + "/digests.txt");
  std::string control, file, digest;
  while (in >> control >> file >> digest) digests[control][file] = digest;
  return digests;
}

std::map<std::string, std::string> RunAndDigest(const std::string& control,
                                                const std::vector<std::string>& args) {
  TempDir dir;
  const auto run = e2e::RunControl(dir, control, orvak_test::ReadFile(kGolden + "/" + control),
                                   orvak_test::ReadFile(kGolden + "/seed.txt"), "out", args);
  EXPECT_EQ(run.Result.Status, 0) << run.Result.Out << run.Result.Err;
  std::map<std::string, std::string> digests;
  for (const auto& f : run.Files)
    if (f.first != "report.txt") digests[f.first] = e2e::Digest(f.second);
  return digests;
}

TEST(Golden, EveryPinnedRunWritesItsRecordedFiles) {
  const auto controls = ControlFiles();
  ASSERT_FALSE(controls.empty());
  if (const char* renew = std::getenv("ORVAK_RENEW_GOLDEN"); renew && *renew == '1') {
    std::ostringstream lines;
    for (const std::string& control : controls)
      for (const auto& d : RunAndDigest(control, {"-o"}))
        lines << control << ' ' << d.first << ' ' << d.second << '\n';
    orvak_test::WriteFile(kGolden + "/digests.txt", lines.str());
    std::printf("%s", lines.str().c_str());
    return;
  }
  const auto recorded = Recorded();
  for (const std::string& control : controls) {
    SCOPED_TRACE(control);
    ASSERT_EQ(recorded.count(control), 1u) << "no digests recorded; renew them";
    EXPECT_EQ(RunAndDigest(control, {"-o"}), recorded.at(control))
        << "a change of the random stream or of a file's bytes; when it is intended, renew the "
           "digests with ORVAK_RENEW_GOLDEN=1 (tests/golden/README.md)";
    // While no locus has more than 255 alleles, 16-bit codes write the same bytes.
    EXPECT_EQ(RunAndDigest(control, {"-o", "-16bit"}), recorded.at(control));
  }
}

}  // namespace
