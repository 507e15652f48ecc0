// Runs under address-space limits: wherever memory or a thread start runs out (a worker pool of
// the historical population, the newborns' genomes, the coancestry pools of annealing), the run
// ends with one message and status 1, never with a signal or "terminate called"; the message
// names the step that ran out; and a run that passes at a limit passes at every higher one.
#include <sys/resource.h>
#include <sys/stat.h>

#include <regex>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/run_memory.h"
#include "foundation/globals.h"
#include "foundation/run_stop.h"
#include "support/mounted_group.h"
#include "support/run_binary.h"
#include "system/job_limits.h"

using namespace orvak_test;
using std::string;

namespace {

// The binary in a fresh folder, under a shell that first limits its address space (in MiB).
RunResult RunLimited(const string& control, long mib) {
  TempDir dir;
  dir.Write("run.prm", control);
  RunOptions opt;
  opt.WorkDir = dir.Path();
  opt.TimeoutSeconds = 60;
  return RunProgram("/bin/sh", {"-c", "ulimit -v " + std::to_string(mib * 1024) + " && exec '" +
                                          string(ORVAK_BIN) + "' run.prm"},
                    opt);
}

// A control file with four worker threads: the historical sizes, one population body and one
// chromosome's marker statements.
string Design(const string& hp, const string& pop, const string& markers) {
  return "nrep = 1;\nnthread = 4;\nh2 = 0.3;\nqtlh2 = 0.1;\nphvar = 1;\n"
         "begin_hp;\n  hg_size = " + hp + ";\nend_hp;\n"
         "begin_pop = \"p1\";\n" + pop + "end_pop;\n"
         "begin_genome;\n  begin_chr = 1;\n" + markers +
         "    mpos = rnd;\n    maf = eql;\n    nqloci = 2;\n    qpos = rnd;\n"
         "    nqa = all 2;\n    qaf = eql;\n    qae = rnd;\n  end_chr;\nend_genome;\n";
}

string Founders(int males, int females) {
  return "  begin_founder;\n    male [n = " + std::to_string(males) +
         ", pop = \"hp\"];\n    female [n = " + std::to_string(females) +
         ", pop = \"hp\"];\n  end_founder;\n";
}

// The whole texts a limit may stop a run with (after "Error - ", before "Aborted.").
const char* const kStops[] = {
    "Could not start 4 worker threads; ",
    "Out of memory: ",
    "A replicate of this design needs at least ",
    "Could not open [",  // a file whose buffer cannot be allocated
};

TEST(Memory, LimitsReachedAnywhereEndTheRunWithOneMessage) {
  if (Sanitized()) GTEST_SKIP() << "the sanitizers need the address space";
  struct Case {
    const char* kind;
    string control;
    std::vector<long> mib;  // limits tried, each in a fresh process
  };
  const Case cases[] = {
      // 400 animals with 50,000 loci: the pools of homozygosity and meiosis.
      {"historical",
       Design("400 [0] 400 [3]", "  ng = 1;\n" + Founders(5, 10) + "  ls = 6;\n",
              "    chrlen = 50;\n    nmloci = 50000;\n    nma = all 2;\n"),
       {90, 110, 130, 150, 170}},
      // 2,000 newborns with 20,000 loci each, made by four workers.
      {"newborns",
       Design("400 [0] 400 [1]", "  ng = 1;\n" + Founders(20, 200) + "  ls = 10;\n",
              "    chrlen = 50;\n    nmloci = 20000;\n    nma = all 2;\n"),
       {60, 80, 100, 120, 140, 160, 200}},
      // Minimum coancestry of 1,000 sires and 3,000 dams: coancestry pools and annealing.
      {"annealing",
       Design("8000 [0] 8000 [1]",
              "  ng = 1;\n  md = minf;\n" + Founders(1000, 3000) + "  ls = 1;\n",
              "    chrlen = 50;\n    nmloci = 100;\n    nma = all 2;\n"),
       {60, 80, 100, 120, 150, 200}},
  };
  for (const Case& c : cases) {
    for (long mib : c.mib) {
      SCOPED_TRACE(testing::Message() << c.kind << " at " << mib << " MiB");
      const RunResult r = RunLimited(c.control, mib);
      EXPECT_TRUE(r.Status == 0 || r.Status == 1) << "status " << r.Status << "\n" << r.Err;
      EXPECT_EQ(r.Err.find("terminate called"), string::npos) << r.Err;
      if (r.Status == 0) {
        EXPECT_NE(r.Out.find("Completed"), string::npos);
        continue;
      }
      // One stop: one "Error - " line with a known text, then "Aborted." as the last line.
      const size_t at = r.Err.find("Error - ");
      if (at == string::npos) {
        ADD_FAILURE() << "no stop message: " << r.Err;
        continue;
      }
      EXPECT_EQ(r.Err.find("Error - ", at + 1), string::npos) << r.Err;
      const string stop = r.Err.substr(at + 8);
      bool known = false;
      for (const char* s : kStops) known = known || stop.rfind(s, 0) == 0;
      EXPECT_TRUE(known) << stop;
      EXPECT_EQ(stop.find("Aborted."), stop.size() - 9) << stop;  // once, at the end
    }
  }
}

TEST(Memory, OutOfMemoryNamesTheStepThatFailed) {
  // The LD statistics of generation 1 need bit planes of 30,000 markers with up to 20 alleles
  // for 4,000 haplotypes, about 290 MB, while the genomes before them take less than 200 MB.
  if (Sanitized()) GTEST_SKIP() << "the sanitizers need the address space";
  const string control =
      "nrep = 1;\nnthread = 2;\nh2 = 0.3;\nqtlh2 = 0.1;\nphvar = 1;\n"
      "begin_hp;\n  hg_size = 200 [0] 200 [1];\nend_hp;\n"
      "begin_pop = \"p1\";\n  ng = 1;\n" + Founders(100, 100) + "  ls = 20;\n"
      "  begin_popoutput;\n    ld /maft 0.001 /nmrk 30000 /max_distance 0.1 /gen 1;\n"
      "  end_popoutput;\nend_pop;\n"
      "begin_genome;\n  begin_chr = 1;\n    chrlen = 10000;\n    nmloci = 30000;\n"
      "    mpos = rnd;\n    nma = all 20;\n    maf = eql;\n    nqloci = 2;\n    qpos = rnd;\n"
      "    nqa = all 2;\n    qaf = eql;\n    qae = rnd;\n  end_chr;\nend_genome;\n";
  const RunResult r = RunLimited(control, 350);
  EXPECT_EQ(r.Status, 1);
  EXPECT_EQ(r.Err,
            "Error - Out of memory: the linkage-disequilibrium statistics of population \"p1\" G1 "
            "in replicate 1 could not be allocated.\nAborted.\n");
}

// The stop's text without the "Error - " tag and the "Aborted." line; "" for a completed run.
string StopOf(const RunResult& r) {
  if (r.Status == 0) return "";
  const size_t at = r.Err.find("Error - ");
  return at == string::npos ? r.Err : r.Err.substr(at + 8);
}

TEST(Memory, ARunThatPassesAtALimitPassesAtEveryHigherOne) {
  // A BLUP programme on four threads, run at every limit from 20 to 330 MiB in steps of 10
  // (six at a time). Each malloc arena a thread opens reserves 64 MB, and only where the
  // limit leaves room, so runs used to fail again above a limit at which they had passed
  // when an arena took the room a later thread's stack needed.
  if (Sanitized()) GTEST_SKIP() << "the sanitizers need the address space";
  TempDir dir;
  dir.Write("run.prm",
            Design("1000 [0] 1000 [2]",
                   "  ng = 2;\n" + Founders(20, 400) +
                       "  ls = 2;\n  ebv_est = blup;\n  sd = ebv /h;\n  sr = 0.5;\n  dr = 0.25;\n",
                   "    chrlen = 100;\n    nmloci = 200;\n    nma = all 2;\n"));
  std::vector<long> limits;
  for (long mib = 20; mib <= 330; mib += 10) limits.push_back(mib);
  string list;
  for (long mib : limits) list += std::to_string(mib) + " ";
  RunOptions opt;
  opt.WorkDir = dir.Path();
  opt.TimeoutSeconds = 300;
  const string bin = ORVAK_BIN;
  const RunResult all = RunProgram(
      "/bin/sh",
      {"-c", "for m in " + list + "; do echo $m; done | xargs -P 6 -I{} sh -c 'mkdir r{} && cd r{} "
             "&& cp ../run.prm . && ulimit -v $(({} * 1024)) && \"" + bin +
             "\" run.prm >/dev/null 2>err; echo $? >status'"},
      opt);
  ASSERT_EQ(all.Status, 0) << all.Err;
  long lowest = 0;
  for (long mib : limits) {
    SCOPED_TRACE(testing::Message() << mib << " MiB");
    RunResult r;
    r.Status = std::stoi(ReadFile(dir / ("r" + std::to_string(mib) + "/status")));
    r.Err = ReadFile(dir / ("r" + std::to_string(mib) + "/err"));
    if (r.Status == 0 && lowest == 0) lowest = mib;
    if (lowest > 0) {
      EXPECT_EQ(r.Status, 0) << "passed at " << lowest << " MiB\n" << r.Err;
    }
    bool known = r.Status == 0;
    for (const char* k : kStops) known = known || StopOf(r).rfind(k, 0) == 0;
    EXPECT_TRUE(known) << r.Err;
  }
  EXPECT_GT(lowest, 0);
}

TEST(Memory, GenomesThatCannotBeAllocatedNameThePopulationGenerationAndReplicate) {
  // 2,000 newborns with 20,000 loci each: between about 70 and 110 MiB the historical
  // population fits but the newborns' genomes do not.
  if (Sanitized()) GTEST_SKIP() << "the sanitizers need the address space";
  const string control =
      Design("400 [0] 400 [1]", "  ng = 1;\n" + Founders(20, 200) + "  ls = 10;\n",
             "    chrlen = 50;\n    nmloci = 20000;\n    nma = all 2;\n");
  const string newborns =
      "Out of memory: the newborns of population \"p1\" G1 in replicate 1 could not be "
      "allocated.\nAborted.\n";
  int named = 0;
  for (long mib = 60; mib <= 130; mib += 10) {
    SCOPED_TRACE(testing::Message() << mib << " MiB");
    const RunResult r = RunLimited(control, mib);
    const string stop = StopOf(r);
    named += stop == newborns;
    const bool other = stop.empty() || stop.rfind("A replicate of this design", 0) == 0 ||
                       stop.rfind("Could not start 4 worker threads; ", 0) == 0;
    EXPECT_TRUE(stop == newborns || other) << r.Err;
  }
  EXPECT_GT(named, 0);
}

// The two sizes of a refusal, "needs at least X of memory" and "can have at most Y (": X and Y.
std::pair<string, string> RefusalFigures(const string& err) {
  std::smatch m;
  static const std::regex figures("needs at least ([^ ]+ [kMG]B) of memory .*can have at most "
                                  "([^ ]+ [kMG]B) \\(");
  if (!std::regex_search(err, m, figures)) return {};
  return {m[1], m[2]};
}

TEST(Memory, AControlGroupsMemoryLimitCountsAsUlimitDoesAndTheSmallerIsNamed) {
  // The need is weighed against the memory limit of the job's control group (less what the
  // process keeps resident) as against ulimit -v: the least bound refuses and is named, with
  // figures that can be told apart.
  const struct {
    const char* what;
    const char* groupLimit;  // memory.max of a made-up group
    long ulimitMiB;          // 0: none
    double need;
    const char* named;       // "" for no refusal
  } cases[] = {
      {"a group limit just below the need", "4350000000", 0, 4.35e9,
       "the control group's memory limit, memory.max"},
      {"a group limit above the need", "8000000000", 0, 4.35e9, ""},
      {"ulimit -v below the group limit", "4350000000", 2000, 4.35e9,
       "the address-space limit, ulimit -v"},
      {"a group without a limit", "max", 0, 1e14, "the machine's memory and swap"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    if (c.ulimitMiB > 0 && Sanitized()) continue;  // the sanitizers need the address space
    TempDir dir;
    dir.Write("memory.max", string(c.groupLimit) + "\n");
    const SControlGroup group{dir.Path(), dir.Path()};
    const RunResult r = RunInChild([&] {
      ErrorTag = "Error";
      const rlim_t bytes = static_cast<rlim_t>(c.ulimitMiB) << 20;
      const rlimit as{bytes, bytes};
      if (c.ulimitMiB > 0 && setrlimit(RLIMIT_AS, &as) != 0) return 2;
      SMemoryNeed need;
      need.Records = c.need;
      RefuseBeyondMemory(need, 0, {group});
      return 0;
    });
    if (*c.named == '\0') {
      EXPECT_EQ(r.Status, 0) << r.Err;
      continue;
    }
    EXPECT_EQ(r.Status, 1);
    EXPECT_EQ(r.Err.rfind("Error - A replicate of this design needs at least ", 0), 0u) << r.Err;
    EXPECT_NE(r.Err.find(string(" (") + c.named + ").\nThe figure counts only"), string::npos)
        << r.Err;
    const auto figures = RefusalFigures(r.Err);
    EXPECT_NE(figures.first, "") << r.Err;
    EXPECT_NE(figures.first, figures.second) << r.Err;
  }
}

TEST(Memory, ADesignBeyondTheJobsControlGroupLimitIsRefusedBeforeTheFolderIsTouched) {
  // The run is given a memory group of its own without making one: in a mount namespace of
  // its own a made-up folder with a 150 MB limit covers the mount of its memory hierarchy.
  // The design needs 0.18 GB at the least and would be killed by the system under that limit.
  const string unavailable = MountedGroupsUnavailable();
  if (!unavailable.empty()) GTEST_SKIP() << unavailable;
  const std::vector<SControlGroup> groups = OwnControlGroups("memory");
  if (groups.empty()) GTEST_SKIP() << "no memory control group";
  TempDir dir;
  dir.Write("run.prm",
            Design("20 [0] 20 [1]", "  ng = 1;\n" + Founders(2, 4) + "  ls = 4;\n",
                   "    chrlen = 100;\n    nmloci = 1000000;\n    nma = all 2;\n"));
  ASSERT_EQ(mkdir((dir / "group").c_str(), 0755), 0);
  const char* file = FileExists(groups[0].Top + "/cgroup.controllers") ? "memory.max"
                                                                         : "memory.limit_in_bytes";
  dir.Write(string("group/") + file, "150000000\n");
  RunOptions opt;
  opt.WorkDir = dir.Path();
  const RunResult r = RunOverMountedGroup("group", groups[0].Top, "run.prm", opt);
  EXPECT_EQ(r.Status, 1);
  // Where the process keeps more resident (the sanitizers' builds) the locus tables are
  // refused already while they are counted.
  EXPECT_EQ(r.Err.rfind("Error - A replicate of this design needs at least ", 0), 0u) << r.Err;
  EXPECT_NE(r.Err.find(string(" (the control group's memory limit, ") + file + ").\n"),
            string::npos)
      << r.Err;
  EXPECT_FALSE(FileExists(dir / "r_run"));
}

TEST(Memory, ADesignNearTheLimitIsRefusedWithFiguresThatDifferOrRuns) {
  // A million loci: their tables (0.1 GB) are made while the control file is translated and
  // are part of what the process maps at the check. The design needs 0.182 GB at the least.
  if (Sanitized()) GTEST_SKIP() << "the sanitizers need the address space";
  const string control =
      Design("20 [0] 20 [1]", "  ng = 1;\n" + Founders(2, 4) + "  ls = 4;\n",
             "    chrlen = 100;\n    nmloci = 1000000;\n    nma = all 2;\n");
  const struct {
    long mib;
    bool runs;
  } cases[] = {
      // About 0.17 GB left, the tables counted as available again: refused, with figures that
      // would both read "0.2 GB" with one digit.
      {180, false},
      // It completes from about 236 MiB on; counting the tables twice refuses it up to 275.
      {252, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.mib << " MiB");
    const RunResult r = RunLimited(control, c.mib);
    if (c.runs) {
      EXPECT_EQ(r.Status, 0) << r.Err;
      EXPECT_NE(r.Out.find("Completed"), string::npos);
      continue;
    }
    EXPECT_EQ(r.Status, 1);
    EXPECT_EQ(StopOf(r).rfind("A replicate of this design needs at least 0.18", 0), 0u) << r.Err;
    EXPECT_NE(r.Err.find(" of memory (locus tables 0.1 GB, animal records 3 kB, historical "
                         "population 80.0 MB); this run can have at most 0.1"),
              string::npos)
        << r.Err;
    const auto figures = RefusalFigures(r.Err);
    EXPECT_NE(figures.first, figures.second) << r.Err;
  }
}

TEST(Memory, AThreadThatCannotStartSaysWhatRanOutAndWhatToLower) {
  if (Sanitized()) GTEST_SKIP() << "the sanitizers need the address space";
  const RunResult r = RunInChild([] {
    ErrorTag = "Error";
    const rlimit as{static_cast<rlim_t>(300) << 20, static_cast<rlim_t>(300) << 20};
    const rlimit nproc{4000, 4000};
    if (setrlimit(RLIMIT_AS, &as) != 0 || setrlimit(RLIMIT_NPROC, &nproc) != 0) return 2;
    AbortThreadStart(CThreadStartFailed(4, "Resource temporarily unavailable"));
  });
  EXPECT_EQ(r.Status, 1);
  EXPECT_EQ(r.Err,
            "Error - Could not start 4 worker threads; Resource temporarily unavailable.\n"
            "The memory or the threads this process may have ran out; the address space is "
            "limited to 0.3 GB (ulimit -v); the user may run 4000 processes and threads (ulimit "
            "-u). Lower nthread (with nthread = n a run has up to 2n+1 threads, each worker with "
            "a stack of 2 MB) or the size of the design, or raise the limit.\nAborted.\n");
}

}  // namespace
