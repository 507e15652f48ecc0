#pragma once
// The CPUs and the memory this process was given: its affinity mask and the limits of its own
// control groups (cgroup v2 and v1), as batch schedulers and containers set them per job.
#include <string>
#include <vector>

// A control group's folder and the folder its hierarchy is mounted on: a limit set on any
// folder from the group up to the mount binds the group too.
struct SControlGroup {
  std::string Folder;
  std::string Top;
};

// The groups of this process that may hold `controller`'s files ("cpu", "memory"): its group in
// the v1 hierarchy of that controller and in the v2 hierarchy, whichever are mounted. `cgroups`
// is the text of /proc/self/cgroup, `mounts` that of /proc/self/mountinfo; without mounts the
// usual layout under /sys/fs/cgroup is taken.
std::vector<SControlGroup> ControlGroupsOf(const char* controller, const std::string& cgroups,
                                           const std::string& mounts);
// The same from this process's own /proc files.
std::vector<SControlGroup> OwnControlGroups(const char* controller);

// The CPUs the quota of a group allows, quota over period rounded up (cpu.max in v2,
// cpu.cfs_quota_us and cpu.cfs_period_us in v1), the least over the folders from the group up
// to its top; 0 when no quota binds or the files cannot be read.
int CpuQuotaOf(const SControlGroup& group);

// The memory limit of a group in bytes (memory.max in v2, memory.limit_in_bytes in v1), the
// least over the folders from the group up to its top, with the name of the file that set it;
// -1 when no limit binds or the files cannot be read.
double MemoryLimitOf(const SControlGroup& group, std::string& file);

// The CPUs of this process's affinity mask; the hardware's threads when it cannot be read.
unsigned AffinityCpuCount();

// The CPUs this process may use: those of its affinity mask, or the CPU quota of its control
// groups where that is smaller; the hardware's threads when the mask cannot be read.
unsigned JobCpuCount();
// The same from its parts: `affinity` CPUs of the mask and the quotas of the groups (CpuQuotaOf,
// 0 for none).
unsigned JobCpuCountOf(unsigned affinity, const std::vector<int>& quotas);

// The least memory limit of `groups` (OwnControlGroups("memory") for this process's own) in
// bytes, -1 when none binds; `what` names it for messages.
double JobMemoryLimit(const std::vector<SControlGroup>& groups, std::string& what);
