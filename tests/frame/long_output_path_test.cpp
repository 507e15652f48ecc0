// Paths of result files longer than the opener takes (511 characters) are refused from the
// control file, before the output folder is cleared: the earlier results stay.
#include <sys/stat.h>

#include <string>

#include <gtest/gtest.h>

#include "frame/frame_util.h"
#include "support/run_binary.h"

using namespace orvak_test;
using frame_test::ControlFile;
using std::string;

namespace {

// A relative folder path of `length` characters, in components of 200 (a file system takes at
// most 255 in one).
string LongFolder(std::size_t length) {
  string path;
  while (path.size() < length) path += path.size() % 201 == 200 ? '/' : 'd';
  return path;
}

void Replace(string& text, const string& from, const string& to) {
  const std::size_t at = text.find(from);
  ASSERT_NE(at, string::npos) << from;
  text.replace(at, from.size(), to);
}

TEST(LongOutputPath, PathsBeyond511CharactersAreRefusedBeforeTheFolderIsCleared) {
  const string pop20(20, 'n');
  struct Case {
    std::size_t folder;   // length of the output folder's path, without its final "/"
    string pop;           // name of the one population
    string popOutput;     // body of its begin_popoutput block
    string output;        // run-wide output statements
    int nrep;
    string longest;       // the longest file name the run opens in the folder
    bool refused;
  };
  const Case cases[] = {
      // 477 + "/" + 33 characters: exactly 511
      {477, "p1", "data;\nstat;\n", "", 1, "p1_data_001.txt", false},
      {477, pop20, "data;\nstat;\n", "", 1, pop20 + "_data_001.txt", false},
      {478, pop20, "data;\nstat;\n", "", 1, pop20 + "_data_001.txt", true},
      {478, pop20, "stat;\n", "", 1, pop20 + "_stat_001.txt", true},
      {474, pop20, "allele_freq;\n", "", 1, pop20 + "_freq_mrk_001.txt", true},
      // the last replicate's number is the longest
      {477, pop20, "stat;\n", "", 1000, pop20 + "_stat_1000.txt", true},
      // one file for all replicates: no number
      {481, pop20, "data;\n", "attach_rep;\n", 1, pop20 + "_data.txt", false},
      // the pedigree is always written
      {494, "p1", "", "", 1, "pedigree_001.txt", false},
      {495, "p1", "", "", 1, "pedigree_001.txt", true},
      // merged genotypes open lm_mrk_qtl with the run-wide files, first of the two longest
      {493, "p1", "genotype /seq;\n", "linkage_map;\n", 1, "lm_mrk_qtl_001.txt", true},
  };
  for (const Case& c : cases) {
    const string folder = LongFolder(c.folder);
    SCOPED_TRACE(std::to_string(c.folder) + " characters, " + c.longest);
    TempDir dir;
    string pop = frame_test::kPopulation;
    if (!c.popOutput.empty()) pop += "  begin_popoutput;\n" + c.popOutput + "  end_popoutput;\n";
    string prm = ControlFile("", c.output + "output_folder = \"" + folder + "\";\n", pop);
    Replace(prm, "begin_pop = \"p1\"", "begin_pop = \"" + c.pop + "\"");
    Replace(prm, "nrep = 1;", "nrep = " + std::to_string(c.nrep) + ";");
    dir.Write("run.prm", prm);
    for (std::size_t at = folder.find('/'); at != string::npos; at = folder.find('/', at + 1))
      ASSERT_EQ(mkdir((dir / folder.substr(0, at)).c_str(), 0700), 0);
    ASSERT_EQ(mkdir((dir / folder).c_str(), 0700), 0);
    dir.Write(folder + "/report.txt", "earlier report\n");

    RunOptions opt;
    opt.WorkDir = dir.Path();
    const RunResult r = RunOrvak({"-o", "run.prm"}, opt);
    const string path = folder + "/" + c.longest;
    if (!c.refused) {
      EXPECT_EQ(r.Status, 0) << r.Err;
      EXPECT_LE(path.size(), 511u);
      EXPECT_TRUE(FileExists(dir / path));
      continue;
    }
    EXPECT_EQ(r.Status, 1);
    EXPECT_EQ(r.Err, "Error - File name is longer than 511 characters: [" + path + "]\nAborted.\n");
    EXPECT_EQ(r.Out.find("Removing..."), string::npos);
    EXPECT_EQ(ReadFile(dir / (folder + "/report.txt")), "earlier report\n");
  }
}

}  // namespace
