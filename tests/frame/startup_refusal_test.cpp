// What a run refuses at its start, and that it refuses it before the output folder is touched:
// control files named like a file of the run, failed checks, seeds that cannot be had. Also the
// clock seed of runs started within one second.
#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <ctime>
#include <map>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "frame/frame_util.h"
#include "support/other_user.h"
#include "support/run_binary.h"
#include "support/seed_text.h"

using namespace orvak_test;
using frame_test::ControlFile;
using frame_test::RunIn;
using std::string;

namespace {

// The body of population "p1" as in every small run, then a population "p2" with `founders`.
string WithSecondPop(const string& founders, const string& p1 = frame_test::kPopulation) {
  return p1 + "end_pop;\nbegin_pop = \"p2\";\n  ng = 1;\n  begin_founder;\n" + founders +
         "  end_founder;\n  ls = 2;\n";
}

// Every entry below `folder` by its path, with the content of each file ("/" for a folder).
std::map<string, string> Tree(const string& folder) {
  std::map<string, string> out;
  if (DIR* d = opendir(folder.c_str())) {
    while (dirent* e = readdir(d)) {
      const string name = e->d_name;
      if (name == "." || name == "..") continue;
      const string path = folder + "/" + name;
      struct stat st;
      if (stat(path.c_str(), &st) != 0) continue;
      if (S_ISDIR(st.st_mode)) {
        out[path] = "/";
        for (const auto& sub : Tree(path)) out.insert(sub);
      } else {
        out[path] = ReadFile(path);
      }
    }
    closedir(d);
  }
  return out;
}

string ClashMessage(const string& file, const string& owner, const string& control) {
  return "Error - The output file \"" + file + "\" would be written both for " + owner +
         " and for the copy of the control file [" + control +
         "].\nPlease give the control file another name\nAborted.\n";
}

}  // namespace

TEST(StartupRefusal, ControlFileNamedLikeAFileOfTheRunIsRefused) {
  struct Case {
    string control;  // path of the control file, relative to the working folder
    string folder;   // the output folder; empty for the default
    string output;   // the output section
    string clash;    // the file it would overwrite, empty when the run goes ahead
    string owner;
  };
  const Case cases[] = {
      {"seed", "", "", "seed", "the seed backup"},
      {"report.txt", "", "", "report.txt", "the report"},
      {"out/report.txt", "out", "", "report.txt", "the report"},
      {"out/seed", "out", "", "seed", "the seed backup"},
      {"in/pedigree_001.txt", "out", "", "pedigree_001.txt", "the run (pedigree)"},
      {"lm_mrk_012.txt", "", "  linkage_map;\n", "lm_mrk_012.txt", "the run (linkage_map)"},
      {"stat_rep.txt", "", "", "stat_rep.txt", "the statistics over replicates"},
      {"run.lck", "", "", "run.lck", "the lock of the output folder"},
      {"pedigree.txt", "", "  attach_rep;\n", "pedigree.txt", "the run (pedigree)"},
      // names the run never writes
      {"pedigree.txt", "", "", "", ""},
      {"pedigree_000.txt", "", "", "", ""},
      {"lm_mrk_001.txt", "", "", "", ""},  // no linkage maps asked for
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.control + (c.output.empty() ? "" : " with" + c.output));
    TempDir dir;
    ASSERT_EQ(mkdir((dir / "in").c_str(), 0700), 0);
    ASSERT_EQ(mkdir((dir / "out").c_str(), 0700), 0);
    const string folder =
        c.folder.empty() ? "r_" + c.control.substr(0, c.control.rfind('.')) : c.folder;
    const string prm = ControlFile(
        "", c.output + (c.folder.empty() ? "" : "output_folder = \"" + c.folder + "\";\n"));
    dir.Write(c.control, prm);
    RunResult r = RunIn(dir, {"-o", c.control});
    if (c.clash.empty()) {
      EXPECT_EQ(r.Status, 0) << r.Err;
      EXPECT_EQ(ReadFile(dir / (folder + "/" + c.control)), prm);
      continue;
    }
    EXPECT_EQ(r.Status, 1);
    EXPECT_EQ(r.Err, ClashMessage(c.clash, c.owner, c.control));
    EXPECT_EQ(ReadFile(dir / c.control), prm);
    EXPECT_FALSE(FileExists(dir / (folder + "/pedigree_001.txt")));  // nothing ran
  }
}

TEST(StartupRefusal, ControlFileThatIsAFileOfTheWorkingFolderIsRefused) {
  // The working folder's files that a run writes: "seed.prv" and "seed.lck" when seeded from
  // the clock, "data.tmp" and "my_bv.txt" (removed, then written by the command) with
  // external_bv. The same file under another path or name is the same file.
  const string external = string(frame_test::kPopulation) + "  ebv_est = external_bv \"true\";\n";
  struct Case {
    const char* what;
    string file;     // the working folder's file, written as the control file
    string control;  // the path the run is given
    std::function<int(const TempDir&)> link;  // makes `control` another name of `file`
    string head;
    string pop;
    string owner;  // empty when the run goes ahead
  };
  auto symbolic = [](const TempDir& d) { return symlink("seed.prv", (d / "link.prm").c_str()); };
  auto hard = [](const TempDir& d) {
    return link((d / "seed.prv").c_str(), (d / "in/hard.prm").c_str());
  };
  const string clock = "the clock seed";
  const string command = "the external_bv command of population \"p1\"";
  const Case cases[] = {
      {"previous seed", "seed.prv", "seed.prv", nullptr, "", frame_test::kPopulation, clock},
      {"with ./", "seed.prv", "./seed.prv", nullptr, "", frame_test::kPopulation, clock},
      {"through a folder", "seed.prv", "in/../seed.prv", nullptr, "", frame_test::kPopulation,
       clock},
      {"by a symbolic link", "seed.prv", "link.prm", symbolic, "", frame_test::kPopulation, clock},
      {"by a hard link", "seed.prv", "in/hard.prm", hard, "", frame_test::kPopulation, clock},
      {"seed lock", "seed.lck", "seed.lck", nullptr, "", frame_test::kPopulation,
       "the lock of the clock seed"},
      {"data for the command", "data.tmp", "data.tmp", nullptr, "", external, command},
      {"answer of the command", "my_bv.txt", "my_bv.txt", nullptr, "", external, command},
      // files the run does not write
      {"previous seed with a seed file", "seed.prv", "seed.prv", nullptr,
       "seed = \"my_seed\";\n", frame_test::kPopulation, ""},
      {"a seed.prv of another folder", "in/seed.prv", "in/seed.prv", nullptr, "",
       frame_test::kPopulation, ""},
      {"data.tmp without external_bv", "data.tmp", "data.tmp", nullptr, "",
       frame_test::kPopulation, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    ASSERT_EQ(mkdir((dir / "in").c_str(), 0700), 0);
    dir.Write("my_seed", SeedText(1000));
    const string prm = ControlFile(c.head, "output_folder = \"out\";\n", c.pop);
    dir.Write(c.file, prm);
    if (c.link) {
      ASSERT_EQ(c.link(dir), 0);
    }
    RunResult r = RunIn(dir, {c.control});
    EXPECT_EQ(ReadFile(dir / c.file), prm);
    if (c.owner.empty()) {
      EXPECT_EQ(r.Status, 0) << r.Err;
      continue;
    }
    EXPECT_EQ(r.Status, 1);
    EXPECT_EQ(r.Err, "Error - The file \"" + c.file + "\" in the working directory would be "
                     "written for " + c.owner + " over the control file [" + c.control +
                     "].\nPlease give the control file another name\nAborted.\n");
    EXPECT_FALSE(FileExists(dir / "out"));  // refused before the output folder is made
  }
}

TEST(StartupRefusal, RefusedRunLeavesThePreviousResultsInPlace) {
  // Each case makes the run stop at its start; the output folder holds an earlier run's files,
  // and "-o" would clear them without asking.
  struct Case {
    const char* what;
    string head;
    string pop;
    std::function<void(const TempDir&)> setup;
    string error;                                  // the end of standard error
    std::vector<std::pair<string, string>> edits;  // of the control file: from, to
    long fileSizeLimit = 0;  // bytes any file of the run may grow to; 0: no limit
  };
  const string females40 =
      "  ng = 2;\n  begin_founder;\n    male [n = 5, pop = \"hp\"];\n"
      "    female [n = 40, pop = \"hp\"];\n  end_founder;\n  ls = 6;\n";
  const Case cases[] = {
      {"the checks find an error", "", string(frame_test::kPopulation) + "  cd = ebv;\n",
       nullptr,
       "Error - Pop \"p1\": EBV estimation method is not specified\n"
       "Error - Error(s) detected in the control file!\nAborted.\n", {}},
      {"a short seed file", "seed = \"my_seed\";\n", frame_test::kPopulation,
       [](const TempDir& d) { d.Write("my_seed", "title\n1 2 3\n"); },
       "Error - Invalid seed number in [my_seed]; it holds only 3 of the 624 numbers of a "
       "state: the file may be cut short.\nAborted.\n",
       {}},
      // "seed.prv" (8,138 bytes) cannot be written whole under a 4,000-byte file-size limit: a
      // clock seed that is not recorded could be taken again by the next run.
      {"the clock seed cannot be recorded", "", frame_test::kPopulation, nullptr,
       "Error - Could not write [seed.prv]; File too large\nAborted.\n", {}, 4000},
      // What the first replicate would stop at, known from the control file alone. The last
      // historical generation has 30 males and 30 females.
      {"too few historical females", "", females40, nullptr,
       "Error - Pop \"p1\": 40 females requested but 30 females found in the last historical "
       "generation.\nAborted.\n", {}},
      {"not_founder_yet after an earlier population", "",
       WithSecondPop("    male [n = 26, pop = \"hp\"] /not_founder_yet;\n"
                     "    female [n = 26, pop = \"hp\"];\n"),
       nullptr,
       "Error - Pop \"p2\": 26 males requested but 25 males found in the last historical "
       "generation.\nAborted.\n", {}},
      {"two groups of one population", "",
       WithSecondPop("    male [n = 5, pop = \"hp\"];\n    female [n = 20, pop = \"hp\"];\n"
                     "    female [n = 11, pop = \"hp\"];\n"),
       nullptr,
       "Error - Pop \"p2\": 11 females requested but 10 females found in the last historical "
       "generation.\nAborted.\n", {}},
      {"not_founder_yet from founders", "",
       WithSecondPop("    male [n = 5, pop = \"hp\"];\n    female [n = 5, pop = \"hp\"];\n"
                     "    female [n = 1, pop = \"p1\", gen = 0] /not_founder_yet;\n"),
       nullptr,
       "Error - Pop \"p2\": 1 females requested but 0 females found in generation 0 of "
       "population \"p1\".\nAborted.\n", {}},
      {"more founders than the source's founders", "",
       WithSecondPop("    male [n = 6, pop = \"p1\", gen = 0];\n"
                     "    female [n = 10, pop = \"hp\"];\n"),
       nullptr,
       "Error - Pop \"p2\": 6 males requested but 5 males found in generation 0 of "
       "population \"p1\".\nAborted.\n", {}},
      {"founders already taken from the historical population", "",
       WithSecondPop("    male [n = 5, pop = \"hp\"];\n    female [n = 30, pop = \"hp\"];\n"
                     "    female [n = 1, pop = \"p1\", gen = 0];\n"),
       nullptr,
       "Error - Pop \"p2\": 1 females requested but 0 females found in generation 0 of "
       "population \"p1\".\nAborted.\n", {}},
      {"rnd_ug with two litter-size classes", "",
       "  ng = 2;\n  begin_founder;\n    male [n = 5, pop = \"hp\"];\n"
       "    female [n = 10, pop = \"hp\"];\n  end_founder;\n  ls = 4 6 [0.5];\n  md = rnd_ug;\n",
       nullptr,
       "Error - Pop \"p1\": With rnd_ug (random union of gametes) mating design, 'ls' is "
       "treated as average number of progeny per dam (instead of litter size) therefore only "
       "one value should be specified for 'ls'\nAborted.\n", {}},
      {"a historical generation without males", "", frame_test::kPopulation, nullptr,
       "Error - Historical generation 3 has no males, so generation 4 would have no sire.\n"
       "Raise 'nmfhg' or the sizes in 'hg_size'.\nAborted.\n",
       {{"60 [0] 60 [5];", "60 [0] 2 [3] 60 [5];\n  nmfhg = 10;"}}},
      {"QTL with one allele each", "", frame_test::kPopulation, nullptr,
       "2) all individuals have the same QTL genotype\nError - Error(s) detected!\nAborted.\n",
       {{"nqa = all 2;", "nqa = all 1;"}}},
      {"select_seg_loci with loci of one allele each", "", frame_test::kPopulation, nullptr,
       "Error - Markers and QTLs are not segregating in last HP!\nAborted.\n",
       {{"nqa = all 2;", "nqa = all 1;"},
        {"nma = all 2;", "nma = all 1;"},
        {"begin_genome;\n", "begin_genome;\n  select_seg_loci;\n"}}},
      // With pd effects each QTL is scaled to its own share: one that cannot vary is enough.
      {"a QTL of one allele with a share of the QTL variance", "", frame_test::kPopulation,
       nullptr,
       "2) all individuals have the same QTL genotype\nError - Error(s) detected!\nAborted.\n",
       {{"nqa = all 2;", "nqa = pd 1 2;"}, {"qae = rnd;", "qae = pd 0.5 0.5;"}}},
      // Litters of one with half of them male: every newborn is a male, and the dams double.
      {"fix_litter gives no females for more dams", "", frame_test::kPopulation, nullptr,
       "Error - Dam replacement - Pop \"p1\" G1: at most 0 female progeny can be born, but at "
       "least 10 are needed for the 20 dams of the next generation.\nAborted.\n",
       {{"ls = 6;", "ls = 1;\n  pmp = 0.5 /fix_litter;\n  dr = 1 1;"}}},
      {"pmp = 0 gives no males for more sires", "", frame_test::kPopulation, nullptr,
       "Error - Sire replacement - Pop \"p1\" G1: at most 0 male progeny can be born, but at "
       "least 5 are needed for the 10 sires of the next generation.\nAborted.\n",
       {{"ls = 6;", "ls = 6;\n  pmp = 0;\n  sr = 1 1;"}}},
      // One newborn short of the need: the 60 newborns of generation 1 hold exactly 3 males (or
      // 6 females), and the next generation keeps every parent and takes one more than that.
      {"one male progeny short under pmp /fix", "", frame_test::kPopulation, nullptr,
       "Error - Sire replacement - Pop \"p1\" G1: at most 3 male progeny can be born, but at "
       "least 4 are needed for the 9 sires of the next generation.\nAborted.\n",
       {{"ls = 6;", "ls = 6;\n  pmp = 0.05 /fix;\n  sr = 1 0.8;"}}},
      {"one female progeny short under pmp /fix", "", frame_test::kPopulation, nullptr,
       "Error - Dam replacement - Pop \"p1\" G1: at most 6 female progeny can be born, but at "
       "least 7 are needed for the 17 dams of the next generation.\nAborted.\n",
       {{"ls = 6;", "ls = 6;\n  pmp = 0.9 /fix;\n  dr = 1 0.7;"}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    string prm = ControlFile(c.head, "output_folder = \"out\";\n", c.pop);
    for (const auto& e : c.edits) prm.replace(prm.find(e.first), e.first.size(), e.second);
    dir.Write("run.prm", prm);
    ASSERT_EQ(mkdir((dir / "out").c_str(), 0700), 0);
    dir.Write("out/report.txt", "earlier report\n");
    dir.Write("out/pedigree_001.txt", "earlier pedigree\n");
    if (c.setup) c.setup(dir);
    const std::map<string, string> before = Tree(dir / "out");
    RunResult r = RunIn(dir, {"-o", "run.prm"}, c.fileSizeLimit);
    EXPECT_EQ(Tree(dir / "out"), before);
    EXPECT_EQ(r.Status, 1);
    ASSERT_GE(r.Err.size(), c.error.size()) << r.Err;
    EXPECT_EQ(r.Err.substr(r.Err.size() - c.error.size()), c.error);
    EXPECT_EQ(r.Out.find("Removing..."), string::npos) << r.Out;
    EXPECT_EQ(ReadFile(dir / "out/report.txt"), "earlier report\n");
    EXPECT_EQ(ReadFile(dir / "out/pedigree_001.txt"), "earlier pedigree\n");
    EXPECT_FALSE(FileExists(dir / "out/seed"));
  }
}

TEST(StartupRefusal, DesignsNextToTheseRefusalsRun) {
  // The edges of the refusals above: each group finds exactly what it asks for; one QTL that
  // can vary is enough, and so are markers to select without QTL variance.
  struct Case {
    const char* what;
    string pop;
    std::vector<std::pair<string, string>> edits;  // of the control file: from, to
  };
  const Case cases[] = {
      {"not_founder_yet takes the rest",
       WithSecondPop("    male [n = 25, pop = \"hp\"] /not_founder_yet;\n"
                     "    female [n = 30, pop = \"hp\"];\n"),
       {}},
      {"every founder of the source",
       WithSecondPop("    male [n = 5, pop = \"p1\", gen = 0];\n"
                     "    female [n = 20, pop = \"hp\"];\n"),
       {}},
      {"rnd_ug with one litter size", string(frame_test::kPopulation) + "  md = rnd_ug;\n", {}},
      {"one QTL of two with one allele", frame_test::kPopulation,
       {{"nqa = all 2;", "nqa = pd 1 2;"}}},
      {"select_seg_loci keeps the markers", frame_test::kPopulation,
       {{"nqa = all 2;", "nqa = all 1;"},
        {"qtlh2 = 0.1;", "qtlh2 = 0;"},
        {"begin_genome;\n", "begin_genome;\n  select_seg_loci;\n"}}},
      {"a QTL of one allele without a share", frame_test::kPopulation,
       {{"nqa = all 2;", "nqa = pd 1 2;"}, {"qae = rnd;", "qae = pd 0 1;"}}},
      // Too few females is made up by culling fewer dams; growth that one female per litter
      // meets.
      {"fix_litter without growth", frame_test::kPopulation,
       {{"ls = 6;", "ls = 1;\n  pmp = 0.5 /fix_litter;"}}},
      {"fix_litter with growth the litters meet", frame_test::kPopulation,
       {{"ls = 6;", "ls = 2;\n  pmp = 0.5 /fix_litter;\n  dr = 1 1;"}}},
      // As many newborns of the sex as the next generation needs: 3 males, or 6 females.
      {"pmp /fix with as many males as the growth needs", frame_test::kPopulation,
       {{"ls = 6;", "ls = 6;\n  pmp = 0.05 /fix;\n  sr = 1 0.6;"}}},
      {"pmp /fix with as many females as the growth needs", frame_test::kPopulation,
       {{"ls = 6;", "ls = 6;\n  pmp = 0.9 /fix;\n  dr = 1 0.6;"}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    string prm = ControlFile("", "", c.pop);
    for (const auto& e : c.edits) prm.replace(prm.find(e.first), e.first.size(), e.second);
    dir.Write("run.prm", prm);
    RunResult r = RunIn(dir, {"run.prm"});
    EXPECT_EQ(r.Status, 0) << r.Err;
  }
}

TEST(StartupRefusal, UnwritableWorkingFolderStopsBeforeTheOutputFolderIsCleared) {
  // "seed.lck" cannot be made in the working folder, and the message names the folder. A
  // removed folder (the shell stands in it) stops any user, whose path the system no longer
  // gives; a folder the run may not write needs a user other than the superuser, who may write
  // any folder: the test's own where it is not root, else another user's run.
  const string tail = ". A run without a seed statement takes its clock seed under this lock "
                      "there.\nAborted.\n";
  const struct {
    const char* what;
    bool removed;  // the working folder is removed; else the run may not write it
  } cases[] = {{"a removed working folder", true},
               {"a working folder the run may not write", false}};
  const OtherUser other({ORVAK_BIN});
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    dir.Write("run.prm", ControlFile("", "output_folder = \"" + dir.Path() + "/out\";\n"));
    ASSERT_EQ(mkdir((dir / "out").c_str(), 0777), 0);
    ASSERT_EQ(chmod((dir / "out").c_str(), 0777), 0);
    dir.Write("out/report.txt", "earlier report\n");
    const bool asOther = !c.removed && geteuid() == 0;
    if (asOther && !other.Ready()) {
      SkipRow(c.what, other.WhyNot());
      continue;
    }
    ASSERT_EQ(chmod(dir.Path().c_str(), c.removed ? 0700 : 0555), 0);
    if (asOther && !OtherUser::Reaches(dir.Path())) {
      SkipRow(c.what, "user " + std::to_string(OtherUser::kId) + " cannot reach " + dir.Path());
      continue;
    }
    const string program = asOther ? OtherUser::Prefix() + "'" + other.Path(ORVAK_BIN) + "'"
                                   : "'" + string(ORVAK_BIN) + "'";
    const string run = "exec " + program + " -o '" + dir.Path() + "/run.prm'";
    RunOptions opt;
    opt.WorkDir = dir.Path();
    const RunResult r = RunProgram(
        "/bin/sh", {"-c", c.removed ? "mkdir gone && cd gone && rmdir ../gone && " + run : run},
        opt);
    char* real = realpath(dir.Path().c_str(), nullptr);
    const string shown = c.removed ? "." : real;
    std::free(real);
    ASSERT_EQ(chmod(dir.Path().c_str(), 0700), 0);
    EXPECT_EQ(r.Status, 1);
    EXPECT_EQ(r.Err, "Error - Could not open [seed.lck] in the working directory [" + shown +
                         "]; " + (c.removed ? "No such file or directory" : "Permission denied") +
                         tail);
    EXPECT_EQ(ReadFile(dir / "out/report.txt"), "earlier report\n");
  }
}

TEST(StartupRefusal, FindingsOfTheChecksKeepTheirPlaceInAGoodRun) {
  // The checks run before the output folder is prepared; their warnings still follow the copy
  // of the control file, on the console and in the report.
  TempDir dir;
  dir.Write("run.prm",
            ControlFile("", "", string(frame_test::kPopulation) + "  pmp = 0.5 /fix_litter;\n"));
  RunResult r = RunIn(dir, {"run.prm"});
  ASSERT_EQ(r.Status, 0) << r.Err;
  const string info =
      "Seed is backed up in             : r_run/seed\n"
      "Info - Proportion of male progeny has been fixed within litters\n"
      "Litter size  6:     3 male(s)     3 female(s)\n\n\n"
      "Max. no. threads";
  EXPECT_NE(r.Out.find(info), string::npos) << r.Out;
  EXPECT_NE(ReadFile(dir / "r_run/report.txt").find(info), string::npos);
}

TEST(StartupRefusal, ClockSeededRunsWithinOneSecondBothRunWithSeedsOfTheirOwn) {
  TempDir dir;
  dir.Write("a.prm", ControlFile(""));
  dir.Write("b.prm", ControlFile(""));
  // Start right after the clock's second changed, so that both runs start within it.
  const std::time_t start = std::time(nullptr);
  while (std::time(nullptr) == start) usleep(1000);
  RunResult a = RunIn(dir, {"a.prm"});
  RunResult b = RunIn(dir, {"b.prm"});
  EXPECT_EQ(a.Status, 0) << a.Err;
  EXPECT_EQ(b.Status, 0) << b.Err;
  EXPECT_EQ(b.Err, "");
  EXPECT_NE(ReadFile(dir / "r_a/seed"), ReadFile(dir / "r_b/seed"));
  EXPECT_EQ(ReadFile(dir / "seed.prv"), ReadFile(dir / "r_b/seed"));
}
