// The CPUs and memory a job was given: control-group limits read from made-up group folders,
// the groups found from /proc/self/cgroup and mountinfo texts, and the default thread count of
// a run whose affinity mask allows fewer CPUs than the machine has.
#include <sched.h>
#include <sys/stat.h>

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/mounted_group.h"
#include "support/run_binary.h"
#include "system/job_limits.h"
#include "system/work_queue.h"

using namespace orvak_test;
using std::string;

namespace {

struct SFile {
  const char* name;  // below the group's top, e.g. "job/cpu.max"
  const char* text;
};

// A made-up hierarchy: its top is the temporary folder, the group is top/job.
SControlGroup MadeUpGroup(const TempDir& dir, const std::vector<SFile>& files) {
  mkdir((dir / "job").c_str(), 0755);
  for (const SFile& f : files) dir.Write(f.name, f.text);
  return {dir / "job", dir.Path()};
}

TEST(JobLimits, CpuQuotaOfAGroupIsRoundedUpAndTheLeastUpToTheTop) {
  const struct {
    const char* what;
    std::vector<SFile> files;
    int want;
  } cases[] = {
      {"v2 without a quota", {{"job/cpu.max", "max 100000\n"}}, 0},
      {"v2 one and a half CPUs", {{"job/cpu.max", "150000 100000\n"}}, 2},
      {"v2 half a CPU", {{"job/cpu.max", "50000 100000\n"}}, 1},
      {"v2 four CPUs", {{"job/cpu.max", "400000 100000\n"}}, 4},
      {"v1 without a quota",
       {{"job/cpu.cfs_quota_us", "-1\n"}, {"job/cpu.cfs_period_us", "100000\n"}}, 0},
      {"v1 two and a half CPUs",
       {{"job/cpu.cfs_quota_us", "250000\n"}, {"job/cpu.cfs_period_us", "100000\n"}}, 3},
      {"v1 quota without its period", {{"job/cpu.cfs_quota_us", "250000\n"}}, 0},
      {"no files", {}, 0},
      {"garbage in v2", {{"job/cpu.max", "lots of\n"}}, 0},
      {"v2 with one word", {{"job/cpu.max", "150000\n"}}, 0},
      {"v2 with a zero period", {{"job/cpu.max", "150000 0\n"}}, 0},
      {"garbage in v1",
       {{"job/cpu.cfs_quota_us", "1e5x\n"}, {"job/cpu.cfs_period_us", "100000\n"}}, 0},
      {"the parent's smaller quota binds",
       {{"job/cpu.max", "800000 100000\n"}, {"cpu.max", "200000 100000\n"}}, 2},
      {"the group's smaller quota binds",
       {{"job/cpu.max", "100000 100000\n"}, {"cpu.max", "200000 100000\n"}}, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    EXPECT_EQ(CpuQuotaOf(MadeUpGroup(dir, c.files)), c.want);
  }
}

TEST(JobLimits, MemoryLimitOfAGroupIsTheLeastUpToTheTopWithItsFile) {
  const struct {
    const char* what;
    std::vector<SFile> files;
    double want;
    const char* file;
  } cases[] = {
      {"v2 without a limit", {{"job/memory.max", "max\n"}}, -1, ""},
      {"v2 limit", {{"job/memory.max", "419430400\n"}}, 419430400, "memory.max"},
      {"v1 without a limit (the largest figure, rounded to pages)",
       {{"job/memory.limit_in_bytes", "9223372036854771712\n"}}, -1, ""},
      {"v1 limit", {{"job/memory.limit_in_bytes", "536870912\n"}}, 536870912,
       "memory.limit_in_bytes"},
      {"no files", {}, -1, ""},
      {"garbage", {{"job/memory.max", "512M\n"}}, -1, ""},
      {"the parent's smaller limit binds",
       {{"job/memory.max", "max\n"}, {"memory.max", "300000000\n"}}, 300000000, "memory.max"},
      {"the group's smaller limit binds",
       {{"job/memory.limit_in_bytes", "200000000\n"}, {"memory.limit_in_bytes", "300000000\n"}},
       200000000, "memory.limit_in_bytes"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    string file;
    EXPECT_EQ(MemoryLimitOf(MadeUpGroup(dir, c.files), file), c.want);
    EXPECT_EQ(file, c.file);
  }
}

TEST(JobLimits, TheProcessesOwnGroupsAreFoundFromItsCgroupAndMountTexts) {
  const string v1 =
      "33 32 0:30 / /sys/fs/cgroup/cpu,cpuacct rw shared:9 - cgroup cgroup rw,cpu,cpuacct\n"
      "36 32 0:33 / /sys/fs/cgroup/memory rw,relatime - cgroup cgroup rw,memory\n"
      "42 32 0:39 / /sys/fs/cgroup/unified rw,relatime - cgroup2 cgroup2 rw\n";
  const struct {
    const char* what;
    const char* controller;
    string cgroups, mounts;
    std::vector<string> folders;  // folder, then top, of each group found
  } cases[] = {
      {"v1 memory and the unified hierarchy", "memory",
       "4:memory:/jobs/17\n1:cpu,cpuacct:/\n0::/user.slice\n", v1,
       {"/sys/fs/cgroup/memory/jobs/17", "/sys/fs/cgroup/memory",
        "/sys/fs/cgroup/unified/user.slice", "/sys/fs/cgroup/unified"}},
      {"v1 cpu shared with cpuacct, at the root", "cpu", "4:memory:/jobs/17\n1:cpu,cpuacct:/\n",
       v1, {"/sys/fs/cgroup/cpu,cpuacct", "/sys/fs/cgroup/cpu,cpuacct"}},
      {"v2 only", "cpu", "0::/slurm/job_5/step_0\n",
       "25 1 0:26 / /sys/fs/cgroup rw - cgroup2 cgroup2 rw,nsdelegate\n",
       {"/sys/fs/cgroup/slurm/job_5/step_0", "/sys/fs/cgroup"}},
      {"a container that sees its own group as the mount's root", "memory", "5:memory:/docker/ab\n",
       "40 30 0:33 /docker/ab /sys/fs/cgroup/memory ro - cgroup cgroup rw,memory\n",
       {"/sys/fs/cgroup/memory", "/sys/fs/cgroup/memory"}},
      {"a group below the mount's root", "memory", "5:memory:/docker/ab/x\n",
       "40 30 0:33 /docker/ab /sys/fs/cgroup/memory ro - cgroup cgroup rw,memory\n",
       {"/sys/fs/cgroup/memory/x", "/sys/fs/cgroup/memory"}},
      // The root is matched at a whole folder name: "/docker/ab" is no folder of
      // "/docker/abc/x", whose folder would be read as ".../memoryc/x", which does not exist.
      {"a group whose name only begins with the mount's root", "memory",
       "5:memory:/docker/abc/x\n",
       "40 30 0:33 /docker/ab /sys/fs/cgroup/memory ro - cgroup cgroup rw,memory\n",
       {"/sys/fs/cgroup/memory", "/sys/fs/cgroup/memory"}},
      {"a mount point with a blank", "memory", "5:memory:/j\n",
       "40 30 0:33 / /mnt/cg\\040v1 rw - cgroup cgroup rw,memory\n",
       {"/mnt/cg v1/j", "/mnt/cg v1"}},
      {"no mount of the controller", "memory", "5:memory:/j\n", v1.substr(0, v1.find('\n') + 1),
       {}},
      {"no mount texts: the usual layout", "memory", "5:memory:/j\n0::/k\n", "",
       {"/sys/fs/cgroup/memory/j", "/sys/fs/cgroup/memory", "/sys/fs/cgroup/k", "/sys/fs/cgroup"}},
      {"garbage", "cpu", "cpu\n::\n", "x\n- cgroup2\n", {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<string> found;
    for (const SControlGroup& g : ControlGroupsOf(c.controller, c.cgroups, c.mounts)) {
      found.push_back(g.Folder);
      found.push_back(g.Top);
    }
    EXPECT_EQ(found, c.folders);
  }
}

TEST(JobLimits, TheJobsCpusAreItsAffinityOrAQuotaThatIsSmaller) {
  // The run's default thread count follows: 7 threads for 8 CPUs, 1 under a quota of 2.
  const struct {
    const char* what;
    unsigned affinity;
    std::vector<int> quotas;
    unsigned cpus;
    int threads;
  } cases[] = {
      {"no group", 8, {}, 8, 7},
      {"no quota in either hierarchy", 8, {0, 0}, 8, 7},
      {"a quota of 2 under a mask of 8", 8, {2}, 2, 1},
      {"a quota of 2 in the second group", 8, {0, 2}, 2, 1},
      {"the smaller of two quotas", 16, {6, 4}, 4, 3},
      {"a quota above the mask", 4, {12}, 4, 3},
      {"a quota equal to the mask", 4, {4}, 4, 3},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const unsigned cpus = JobCpuCountOf(c.affinity, c.quotas);
    EXPECT_EQ(cpus, c.cpus);
    EXPECT_EQ(ResolveThreadCount(0, cpus), c.threads);
  }
}

// A small run whose report shows its thread count.
const string kSmallRun =
    "nrep = 1;\nh2 = 0.3;\nqtlh2 = 0.1;\nphvar = 1;\n"
    "begin_hp;\n  hg_size = 40 [0] 40 [1];\nend_hp;\n"
    "begin_pop = \"p1\";\n  ng = 1;\n  begin_founder;\n    male [n = 4, pop = \"hp\"];\n"
    "    female [n = 8, pop = \"hp\"];\n  end_founder;\n  ls = 4;\nend_pop;\n"
    "begin_genome;\n  begin_chr = 1;\n    chrlen = 100;\n    nmloci = 10;\n    mpos = rnd;\n"
    "    nma = all 2;\n    maf = eql;\n    nqloci = 2;\n    qpos = rnd;\n    nqa = all 2;\n"
    "    qaf = eql;\n    qae = rnd;\n  end_chr;\nend_genome;\n";

string ThreadsLine(int threads) {
  return "Max. no. threads                 : " + std::to_string(threads) + "\n";
}

// The CPUs of this thread's affinity mask, in order.
std::vector<int> MaskCpus() {
  cpu_set_t set;
  CPU_ZERO(&set);
  std::vector<int> cpus;
  if (sched_getaffinity(0, sizeof set, &set) != 0) return cpus;
  for (int c = 0; c < CPU_SETSIZE; ++c)
    if (CPU_ISSET(c, &set)) cpus.push_back(c);
  return cpus;
}

// Restores this thread's affinity mask when it goes out of scope.
class CMaskKept {
 public:
  CMaskKept() { ok_ = sched_getaffinity(0, sizeof whole_, &whole_) == 0; }
  ~CMaskKept() {
    if (ok_) sched_setaffinity(0, sizeof whole_, &whole_);
  }
  bool Ok() const { return ok_; }

 private:
  cpu_set_t whole_;
  bool ok_;
};

TEST(JobLimits, TheDefaultThreadCountFollowsTheAffinityMask) {
  // The run is started with the mask of the thread that starts it (restored at the end): 2 CPUs
  // give h = 2 and one worker, 4 CPUs h = 4 and three, whatever the machine has.
  const std::vector<int> own = MaskCpus();
  if (own.size() < 4) GTEST_SKIP() << "fewer than 4 CPUs in this process's mask";
  for (const SControlGroup& g : OwnControlGroups("cpu"))
    if (CpuQuotaOf(g) > 0 && CpuQuotaOf(g) < 4) GTEST_SKIP() << "a CPU quota below 4";
  const CMaskKept kept;
  ASSERT_TRUE(kept.Ok());
  for (const auto& c : {std::make_pair(2, 1), std::make_pair(4, 3)}) {
    SCOPED_TRACE(testing::Message() << c.first << " CPUs");
    cpu_set_t set;
    CPU_ZERO(&set);
    for (int k = 0; k < c.first; ++k) CPU_SET(own[k], &set);
    ASSERT_EQ(sched_setaffinity(0, sizeof set, &set), 0);
    TempDir dir;
    dir.Write("run.prm", kSmallRun);
    RunOptions opt;
    opt.WorkDir = dir.Path();
    const RunResult r = RunOrvak({"run.prm"}, opt);
    EXPECT_EQ(r.Status, 0) << r.Err;
    EXPECT_NE(r.Out.find(ThreadsLine(c.second)), string::npos) << r.Out.substr(0, 2000);
  }
}

TEST(JobLimits, TheDefaultThreadCountFollowsACpuQuotaBelowTheMask) {
  // The run is given a CPU quota without a group of its own being made: in a mount namespace of
  // its own a made-up folder with the quota covers the mount of its cpu hierarchy. A quota of
  // 2 CPUs gives one thread, of 4 three, whatever the mask allows above that.
  const string unavailable = MountedGroupsUnavailable();
  if (!unavailable.empty()) GTEST_SKIP() << unavailable;
  if (MaskCpus().size() < 4) GTEST_SKIP() << "fewer than 4 CPUs in this process's mask";
  const std::vector<SControlGroup> groups = OwnControlGroups("cpu");
  if (groups.empty()) GTEST_SKIP() << "no cpu control group";
  const bool v2 = FileExists(groups[0].Top + "/cgroup.controllers");
  for (const auto& c : {std::make_pair(2, 1), std::make_pair(4, 3)}) {
    SCOPED_TRACE(testing::Message() << "a quota of " << c.first << " CPUs");
    TempDir dir;
    dir.Write("run.prm", kSmallRun);
    ASSERT_EQ(mkdir((dir / "group").c_str(), 0755), 0);
    const string quota = std::to_string(c.first * 100000);
    if (v2) {
      dir.Write("group/cpu.max", quota + " 100000\n");
    } else {
      dir.Write("group/cpu.cfs_quota_us", quota + "\n");
      dir.Write("group/cpu.cfs_period_us", "100000\n");
    }
    RunOptions opt;
    opt.WorkDir = dir.Path();
    const RunResult r = RunOverMountedGroup("group", groups[0].Top, "run.prm", opt);
    EXPECT_EQ(r.Status, 0) << r.Err;
    EXPECT_NE(r.Out.find(ThreadsLine(c.second)), string::npos) << r.Out.substr(0, 2000);
  }
}

}  // namespace
