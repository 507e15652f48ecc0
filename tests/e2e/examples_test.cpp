// Every control file in examples/ runs to the end with a fixed seed and writes exactly the
// files that its comments name (besides the seed backup and the copy of the control file).
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "e2e_util.h"

namespace {

const std::string kExamples = std::string(ORVAK_SOURCE_DIR) + "/examples";

std::vector<std::filesystem::path> ExampleFiles() {
  std::vector<std::filesystem::path> files;
  for (const auto& entry : std::filesystem::directory_iterator(kExamples))
    if (entry.is_regular_file() && entry.path().extension() == ".prm")
      files.push_back(entry.path());
  std::sort(files.begin(), files.end());
  return files;
}

// The file names (words that begin with a letter and end in ".txt") in the comment lines of a
// control file: the files the example promises for replicate 1.
std::set<std::string> PromisedFiles(const std::string& control) {
  static const std::regex kName("(^|[\\s,(])([A-Za-z][A-Za-z0-9_.-]*\\.txt)");
  std::set<std::string> names;
  std::istringstream in(control);
  std::string line;
  while (std::getline(in, line)) {
    const std::size_t comment = line.find("//");
    if (comment == std::string::npos) continue;
    const std::string text = line.substr(comment);
    for (std::sregex_iterator it(text.begin(), text.end(), kName), end; it != end; ++it)
      names.insert(it->str(2));
  }
  return names;
}

// A file of a later replicate stands for the same file of replicate 1 ("x_002.txt" for
// "x_001.txt"), which is the one the comments name.
std::string AsFirstReplicate(const std::string& name) {
  static const std::regex kRep("_[0-9]{3}\\.txt$");
  return std::regex_replace(name, kRep, "_001.txt");
}

TEST(Examples, EveryExampleRunsAndWritesTheFilesItsCommentsName) {
  const auto examples = ExampleFiles();
  // demo.prm and the four examples of common uses.
  ASSERT_GE(examples.size(), 5u);
  for (const auto& path : examples) {
    const std::string name = path.filename().string();
    SCOPED_TRACE(name);
    const std::string control = orvak_test::ReadFile(path.string());
    const std::set<std::string> promised = PromisedFiles(control);
    ASSERT_FALSE(promised.empty()) << "the comments name no output file";
    EXPECT_EQ(control.find("seed ="), std::string::npos) << "examples draw from the clock";

    // The same file with a fixed seed, under the same name so that the output folder is the
    // one the comments describe.
    orvak_test::TempDir dir;
    const std::string stem = path.stem().string();
    const auto run = e2e::RunControl(dir, name, "seed = \"seed.txt\";\n" + control,
                                     e2e::SeedFileText(2024), "r_" + stem);
    ASSERT_EQ(run.Result.Status, 0) << run.Result.Out << run.Result.Err;
    EXPECT_EQ(run.Result.Err, "");
    const std::string done = "Completed normally.\n";
    ASSERT_GE(run.Result.Out.size(), done.size());
    EXPECT_EQ(run.Result.Out.substr(run.Result.Out.size() - done.size()), done);

    std::set<std::string> written;
    for (const auto& file : run.Files) {
      if (file.first == "seed" || file.first == name) continue;
      EXPECT_FALSE(file.second.empty()) << file.first << " is empty";
      written.insert(AsFirstReplicate(file.first));
    }
    EXPECT_EQ(written, promised);
    EXPECT_EQ(run.Files.count("seed"), 1u);
    EXPECT_EQ(run.Files.count(name), 1u);
  }
}

}  // namespace
