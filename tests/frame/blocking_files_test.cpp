// Files that could block a run for ever (devices, FIFOs) and designs that cannot fit in memory:
// each ends in time, with a message, and a refused run leaves its output folder as it was.
#include <sys/stat.h>
#include <unistd.h>

#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "frame/frame_util.h"
#include "support/device_node.h"
#include "support/other_user.h"
#include "support/run_binary.h"

using namespace orvak_test;
using frame_test::ControlFile;
using std::string;

namespace {

// A hanging run is killed after this long, which fails the test.
constexpr int kTimeout = 20;

RunResult RunIn(const TempDir& dir, const std::vector<string>& args) {
  RunOptions opt;
  opt.WorkDir = dir.Path();
  opt.TimeoutSeconds = kTimeout;
  return RunOrvak(args, opt);
}

// Runs the binary under a shell that first limits the process's address space (in KiB).
RunResult RunLimited(const TempDir& dir, long kib, const string& control) {
  RunOptions opt;
  opt.WorkDir = dir.Path();
  opt.TimeoutSeconds = 60;
  return RunProgram("/bin/sh", {"-c", "ulimit -v " + std::to_string(kib) + " && exec '" +
                                          string(ORVAK_BIN) + "' -o " + control},
                    opt);
}

string Replaced(string text, const string& from, const string& to) {
  return text.replace(text.find(from), from.size(), to);
}

bool AddressSanitized() {
#if defined(__SANITIZE_ADDRESS__)
  return true;
#else
  return false;
#endif
}

}  // namespace

TEST(BlockingFiles, SeedThatIsNotARegularFileIsRefused) {
  // A device (the test's own, never one of the system's) would be read for ever, a FIFO
  // waited for.
  for (const string& seed : {string("zero"), string("fifo")}) {
    SCOPED_TRACE(seed);
    TempDir dir;
    if (seed == "fifo") {
      ASSERT_EQ(mkfifo((dir / "fifo").c_str(), 0600), 0);
    } else if (const string why = MakeDeviceNode(dir / "zero", Device::Zero); !why.empty()) {
      SkipRow("a device", why);
      continue;
    }
    dir.Write("run.prm", ControlFile("seed = \"" + seed + "\";\n"));
    ASSERT_EQ(mkdir((dir / "r_run").c_str(), 0700), 0);
    dir.Write("r_run/report.txt", "earlier report\n");
    RunResult r = RunIn(dir, {"-o", "run.prm"});
    EXPECT_EQ(r.Status, 1);
    EXPECT_EQ(r.Err, "Error - Could not open the seedfile [" + seed +
                         "]; it is not a regular file.\nAborted.\n");
    EXPECT_EQ(ReadFile(dir / "r_run/report.txt"), "earlier report\n");
    EXPECT_TRUE(IsDeviceOrFifo(dir / seed));
  }
}

TEST(BlockingFiles, PreviousSeedThatIsNotARegularFileIsIgnored) {
  // "seed.prv" can be neither compared with nor rewritten: the run goes on with one warning,
  // and what stands under the name stays.
  struct Case {
    const char* what;
    std::function<int(const string&)> make;
    const char* node;  // the device or FIFO made, in the working folder
  };
  const Case cases[] = {
      // The test's own device (a FIFO where none can be made), never one of the system's.
      {"a link to a device",
       [](const string& p) {
         if (MakeDeviceOrFifo(p + ".node", Device::Zero) != 0) return -1;
         return symlink("seed.prv.node", p.c_str());
       },
       "seed.prv.node"},
      {"a FIFO", [](const string& p) { return mkfifo(p.c_str(), 0600); }, "seed.prv"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    ASSERT_EQ(c.make(dir / "seed.prv"), 0);
    dir.Write("run.prm", ControlFile(""));
    RunResult r = RunIn(dir, {"run.prm"});
    EXPECT_EQ(r.Status, 0) << r.Err;
    EXPECT_EQ(r.Err, "Warning - Couldn't open [seed.prv] for writing; not a regular file.\n");
    EXPECT_NE(r.Out.find("Completed (1 warnings!).\n"), string::npos);
    EXPECT_TRUE(IsDeviceOrFifo(dir / c.node));
  }
}

TEST(BlockingFiles, ExternalBreedingValueFilesThatAreNotRegularFilesStopTheRun) {
  // A "my_bv.txt" that the user's command makes a FIFO is neither waited for nor used. (A
  // "data.tmp" of any kind is replaced by the run's new file: see ExchangeDataFile.)
  struct Case {
    const char* what;
    string command;
    string file;
  };
  const Case cases[] = {
      {"my_bv.txt made a FIFO", "mkfifo my_bv.txt", "my_bv.txt"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    dir.Write("bv.sh", c.command + "\n");
    dir.Write("run.prm", ControlFile("", "", string(frame_test::kPopulation) +
                                                 "  ebv_est = external_bv \"sh bv.sh\";\n"));
    RunResult r = RunIn(dir, {"run.prm"});
    EXPECT_EQ(r.Status, 1);
    const string stop =
        "Error - Could not open [" + c.file + "]; it is not a regular file\nAborted.\n";
    EXPECT_TRUE(r.Err.size() >= stop.size() &&
                r.Err.compare(r.Err.size() - stop.size(), stop.size(), stop) == 0)
        << r.Err;
  }
}

TEST(BlockingFiles, NrepFileThatIsNotARegularFileIsIgnored) {
  // The user's command makes "nrep.txt" a FIFO after the first replicate; the run reads it as
  // it reads an unreadable one: not at all.
  TempDir dir;
  dir.Write("run.prm", Replaced(ControlFile("system = \"mkfifo r_run/nrep.txt 2>/dev/null\";\n"),
                                "nrep = 1;", "nrep = 2;"));
  RunResult r = RunIn(dir, {"run.prm"});
  EXPECT_EQ(r.Status, 0) << r.Err;
  EXPECT_EQ(r.Err, "");
  EXPECT_NE(r.Out.find("Replicate   2"), string::npos);
  EXPECT_NE(r.Out.find("Completed normally.\n"), string::npos);
}

TEST(Memory, DesignThatCannotFitIsRefusedBeforeTheFolderIsTouched) {
  struct Case {
    const char* what;
    string control;
    long limitKiB;  // address-space limit; 0 for none
    string need;    // how the message begins
  };
  // 15 founders, then 10 dams and 50 more in every generation, each with a litter of 20:
  // 1,999,400,015 animals, far beyond the memory of any machine this runs on.
  const string pop2e9 = "  ng = 2000;\n"
                        "  begin_founder;\n"
                        "    male [n = 5, pop = \"hp\"];\n"
                        "    female [n = 10, pop = \"hp\"];\n"
                        "  end_founder;\n"
                        "  dr = 1 5;\n"
                        "  ls = 20;\n";
  const Case cases[] = {
      {"two thousand million animals", ControlFile("", "", pop2e9), 0,
       "Error - A replicate of this design needs at least 2"},
      // 1000 historical animals in two buffers, each with two haplotypes of a million loci
      {"a large genome under a 1.5 GB limit",
       Replaced(Replaced(ControlFile(""), "nmloci = 10;", "nmloci = 1000000;"), "60 [0] 60 [5]",
                "1000 [0] 1000 [5]"),
       1500000,
       "Error - A replicate of this design needs at least 4.1 GB of memory (locus tables 0.1 GB, "
       "animal records 20 kB, historical population 4.0 GB); this run can have at most "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    if (c.limitKiB > 0 && AddressSanitized()) continue;  // the sanitizer needs the address space
    TempDir dir;
    dir.Write("run.prm", c.control);
    ASSERT_EQ(mkdir((dir / "r_run").c_str(), 0700), 0);
    dir.Write("r_run/report.txt", "earlier report\n");
    RunResult r = c.limitKiB > 0 ? RunLimited(dir, c.limitKiB, "run.prm")
                                 : RunIn(dir, {"-o", "run.prm"});
    EXPECT_EQ(r.Status, 1);
    EXPECT_EQ(r.Err.rfind(c.need, 0), 0u) << r.Err;
    EXPECT_EQ(ReadFile(dir / "r_run/report.txt"), "earlier report\n");
  }
}

TEST(Memory, LocusTablesBeyondTheLimitAreRefusedBeforeTheyAreMade) {
  // The frequency tables of every locus are made while the control file is translated; their
  // size is counted first, so that a design whose tables cannot fit is refused with the figures
  // at once, not after the memory is taken (or by the system, without a word).
  if (AddressSanitized()) GTEST_SKIP() << "the sanitizer needs the address space";
  const string small = ControlFile("");
  const std::size_t from = small.find("  begin_chr = 1;"), to = small.find("end_genome;");
  const string chr = small.substr(from, to - from);
  string five;  // twenty million loci on five chromosomes
  for (int k = 1; k <= 5; ++k)
    five += Replaced(Replaced(chr, "begin_chr = 1", "begin_chr = " + std::to_string(k)),
                     "nmloci = 10;", "nmloci = 4000000;");
  // Four million markers with 255 alleles each, and a founder group the historical population
  // cannot give: the memory is the first thing refused.
  const string wide = Replaced(Replaced(chr, "nmloci = 10;", "nmloci = 4000000;"),
                               "nma = all 2;", "nma = all 255;");
  struct Case {
    const char* what;
    string control;
    long limitKiB;
    const char* need;
  } const cases[] = {
      {"twenty million loci under 0.5 GB", small.substr(0, from) + five + small.substr(to), 500000,
       "Error - A replicate of this design needs at least 3.8 GB of memory (locus tables 3.8 GB); "
       "this run can have at most "},
      {"four million loci of 254 or 255 alleles drawn in every replicate, under 2 GB",
       small.substr(0, from) +
           Replaced(Replaced(chr, "nmloci = 10;", "nmloci = 4000000;"), "nma = all 2;",
                    "nma = rnd 254 255;") +
           small.substr(to),
       2000000,
       "Error - A replicate of this design needs at least 11.4 GB of memory (locus tables 10.5 GB, "
       "animal records 20 kB, historical population 1.0 GB); this run can have at most "},
      {"four million loci of 255 alleles under 2 GB",
       Replaced(small.substr(0, from), "n = 5,", "n = 5000,") + wide + small.substr(to), 2000000,
       "Error - A replicate of this design needs at least 8.4 GB of memory (locus tables 8.4 GB); "
       "this run can have at most "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    dir.Write("run.prm", c.control);
    RunResult r = RunLimited(dir, c.limitKiB, "run.prm");
    EXPECT_EQ(r.Status, 1);
    EXPECT_EQ(r.Err.rfind(c.need, 0), 0u) << r.Err;
    const string bound =
        " (the address-space limit, ulimit -v).\nThe figure counts only the tables the "
        "parameters fix: at its peak a run often takes twice as much.\nAborted.\n";
    ASSERT_GE(r.Err.size(), bound.size()) << r.Err;
    EXPECT_EQ(r.Err.substr(r.Err.size() - bound.size()), bound) << r.Err;
    EXPECT_FALSE(FileExists(dir / "r_run")) << "the folder is made after the tables";
  }
}
