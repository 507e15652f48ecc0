// The CPUs and the memory of the job: affinity mask and control-group limits.
#include "system/job_limits.h"

#include <fcntl.h>
#include <sched.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <sstream>

#include <boost/thread/thread.hpp>

namespace {

// The whole text of a regular file, "" when it cannot be read (a FIFO is not waited for).
std::string ReadText(const std::string& path) {
  const int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return "";
  std::string text;
  struct stat st;
  if (fstat(fd, &st) == 0 && S_ISREG(st.st_mode)) {
    char buf[4096];
    for (;;) {
      const ssize_t n = read(fd, buf, sizeof buf);
      if (n > 0) {
        text.append(buf, static_cast<std::size_t>(n));
      } else if (n == 0 || errno != EINTR) {
        break;
      }
    }
  }
  close(fd);
  return text;
}

// The words of a text, split at blanks and line ends.
std::vector<std::string> Words(const std::string& text) {
  std::istringstream in(text);
  std::vector<std::string> words;
  for (std::string w; in >> w;) words.push_back(w);
  return words;
}

// A whole word as a number; false for anything else ("max", "", "12k").
bool WholeNumber(const std::string& word, double& value) {
  if (word.empty()) return false;
  char* end = nullptr;
  errno = 0;
  value = std::strtod(word.c_str(), &end);
  return *end == '\0' && errno == 0 && std::isfinite(value);
}

// The least positive figure `limit` gives over the folders from the group up to its top; the
// name of the file that gave it goes to `file`. -1 when none gives one.
template <class Limit>
double LeastUpwards(const SControlGroup& group, Limit limit, std::string* file = nullptr) {
  double least = -1;
  std::string folder = group.Folder;
  for (;;) {
    std::string name;
    const double v = limit(folder, name);
    if (v > 0 && (least < 0 || v < least)) {
      least = v;
      if (file) *file = name;
    }
    if (folder.size() <= group.Top.size() || folder.compare(0, group.Top.size(), group.Top) != 0)
      break;
    const std::size_t slash = folder.find_last_of('/');
    if (slash == std::string::npos || slash < group.Top.size()) break;
    folder.erase(slash);
  }
  return least;
}

// A mount point as /proc/self/mountinfo writes it, with "\040" and the like for blanks.
std::string Unescaped(const std::string& s) {
  std::string out;
  for (std::size_t i = 0; i < s.size(); ++i) {
    const bool octal = s[i] == '\\' && i + 3 < s.size() &&
                       s.find_first_not_of("01234567", i + 1) >= i + 4;
    if (octal) {
      out += static_cast<char>(std::strtol(s.substr(i + 1, 3).c_str(), nullptr, 8));
      i += 3;
    } else {
      out += s[i];
    }
  }
  return out;
}

// True when the comma-separated `list` holds `item`.
bool Lists(const std::string& list, const std::string& item) {
  return ("," + list + ",").find("," + item + ",") != std::string::npos;
}

// Memory limits at or above this stand for "no limit" (v1 writes about 2^63 rounded to pages).
constexpr double kNoMemoryLimit = 4.6e18;

}  // namespace

std::vector<SControlGroup> ControlGroupsOf(const char* controller, const std::string& cgroups,
                                           const std::string& mounts) {
  std::vector<SControlGroup> groups;
  std::istringstream lines(cgroups);
  for (std::string line; std::getline(lines, line);) {
    // hierarchy-id:controllers:path; v2 has the id 0 and no controllers.
    const std::size_t a = line.find(':');
    if (a == std::string::npos) continue;
    const std::size_t b = line.find(':', a + 1);
    if (b == std::string::npos) continue;
    const std::string list = line.substr(a + 1, b - a - 1), path = line.substr(b + 1);
    const bool unified = line.compare(0, a, "0") == 0 && list.empty();
    if (!unified && !Lists(list, controller)) continue;
    std::string root = "/", top;
    if (mounts.empty()) {
      top = unified ? "/sys/fs/cgroup" : "/sys/fs/cgroup/" + std::string(controller);
    } else {
      std::istringstream mountLines(mounts);
      for (std::string m; std::getline(mountLines, m);) {
        // id parent dev root mount-point options [optional fields] - type source super-options
        const std::vector<std::string> w = Words(m);
        std::size_t dash = 6;
        while (dash < w.size() && w[dash] != "-") ++dash;
        if (w.size() < 5 || dash + 3 >= w.size()) continue;
        const std::string& type = w[dash + 1];
        const bool match =
            unified ? type == "cgroup2" : type == "cgroup" && Lists(w[dash + 3], controller);
        if (!match) continue;
        root = Unescaped(w[3]);
        top = Unescaped(w[4]);
        break;
      }
    }
    if (top.empty()) continue;
    // The group's path is given from the hierarchy's root; the mount may show a part of it.
    std::string folder = top;
    if (root == "/") {
      if (path != "/") folder += path;
    } else if (path.compare(0, root.size(), root) == 0 &&
               (path.size() == root.size() || path[root.size()] == '/')) {
      folder += path.substr(root.size());
    }
    groups.push_back({folder, top});
  }
  return groups;
}

std::vector<SControlGroup> OwnControlGroups(const char* controller) {
  return ControlGroupsOf(controller, ReadText("/proc/self/cgroup"),
                         ReadText("/proc/self/mountinfo"));
}

int CpuQuotaOf(const SControlGroup& group) {
  const double cpus = LeastUpwards(group, [](const std::string& folder, std::string&) {
    double quota = 0, period = 0;
    const std::vector<std::string> v2 = Words(ReadText(folder + "/cpu.max"));
    if (v2.size() == 2) {
      if (WholeNumber(v2[0], quota) && WholeNumber(v2[1], period) && period > 0)
        return quota / period;
      return -1.0;  // "max 100000": no quota
    }
    const std::vector<std::string> q = Words(ReadText(folder + "/cpu.cfs_quota_us"));
    const std::vector<std::string> p = Words(ReadText(folder + "/cpu.cfs_period_us"));
    if (q.size() == 1 && p.size() == 1 && WholeNumber(q[0], quota) &&
        WholeNumber(p[0], period) && period > 0)
      return quota / period;  // -1 for none
    return -1.0;
  });
  if (cpus <= 0) return 0;
  return cpus >= 1e6 ? 1000000 : static_cast<int>(std::ceil(cpus));
}

double MemoryLimitOf(const SControlGroup& group, std::string& file) {
  return LeastUpwards(
      group,
      [](const std::string& folder, std::string& name) {
        for (const char* f : {"memory.max", "memory.limit_in_bytes"}) {
          const std::vector<std::string> w = Words(ReadText(folder + "/" + f));
          double bytes = 0;
          if (w.size() == 1 && WholeNumber(w[0], bytes) && bytes < kNoMemoryLimit) {
            name = f;
            return bytes;
          }
        }
        return -1.0;
      },
      &file);
}

unsigned AffinityCpuCount() {
  unsigned count = 0;
  // The mask may hold more CPUs than cpu_set_t: grow it until the call takes it.
  for (int cpus = 1024; cpus <= (1 << 20) && count == 0; cpus *= 2) {
    cpu_set_t* set = CPU_ALLOC(cpus);
    if (!set) break;
    const std::size_t size = CPU_ALLOC_SIZE(cpus);
    CPU_ZERO_S(size, set);
    if (sched_getaffinity(0, size, set) == 0) {
      count = static_cast<unsigned>(CPU_COUNT_S(size, set));
    } else if (errno != EINVAL) {
      CPU_FREE(set);
      break;
    }
    CPU_FREE(set);
  }
  if (count == 0) count = boost::thread::hardware_concurrency();
  return count;
}

unsigned JobCpuCountOf(unsigned affinity, const std::vector<int>& quotas) {
  unsigned count = affinity;
  for (const int quota : quotas)
    if (quota > 0 && static_cast<unsigned>(quota) < count) count = static_cast<unsigned>(quota);
  return count;
}

unsigned JobCpuCount() {
  std::vector<int> quotas;
  for (const SControlGroup& g : OwnControlGroups("cpu")) quotas.push_back(CpuQuotaOf(g));
  return JobCpuCountOf(AffinityCpuCount(), quotas);
}

double JobMemoryLimit(const std::vector<SControlGroup>& groups, std::string& what) {
  double least = -1;
  for (const SControlGroup& g : groups) {
    std::string file;
    const double bytes = MemoryLimitOf(g, file);
    if (bytes > 0 && (least < 0 || bytes < least)) {
      least = bytes;
      what = "the control group's memory limit, " + file;
    }
  }
  return least;
}
