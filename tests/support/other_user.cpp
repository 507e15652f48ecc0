#include "support/other_user.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>

#include <gtest/gtest.h>

#include "support/run_binary.h"

namespace orvak_test {

namespace {

std::string TempBase() {
  const char* base = std::getenv("TMPDIR");
  return base && *base ? base : "/tmp";
}

std::string Name(const std::string& path) {
  const std::size_t slash = path.find_last_of('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

}  // namespace

std::string OtherUser::Prefix() {
  std::string prefix = "setpriv ";
  for (const std::string& a : SetprivArgs()) prefix += a + " ";
  return prefix;
}

std::vector<std::string> OtherUser::SetprivArgs() {
  return {"--reuid=" + std::to_string(kId), "--regid=" + std::to_string(kId), "--clear-groups"};
}

bool OtherUser::Reaches(const std::string& path) {
  std::vector<std::string> args = SetprivArgs();
  // A folder to search, a file to read and run.
  args.insert(args.end(), {"/usr/bin/test", "-x", path, "-a", "(", "-d", path, "-o", "-r", path,
                           ")"});
  RunOptions opt;
  opt.TimeoutSeconds = 30;
  return RunProgram("/usr/bin/setpriv", args, opt).Status == 0;
}

OtherUser::OtherUser(const std::vector<std::string>& files) : files_(files), paths_(files) {
  if (geteuid() != 0) {
    why_ = "only the superuser can run a program as another user";
    return;
  }
  if (access("/usr/bin/setpriv", X_OK) != 0) {
    why_ = "/usr/bin/setpriv is not there";
    return;
  }
  const std::string base = TempBase();
  if (!Reaches(base)) {
    why_ = "user " + std::to_string(kId) + " cannot reach the temporary folder " + base +
           " (set TMPDIR to a folder it can)";
    return;
  }
  for (std::size_t i = 0; i < files_.size(); ++i) {
    if (Reaches(files_[i])) continue;
    if (copies_.empty()) {
      std::string pattern = base + "/orvak_other_XXXXXX";
      if (!mkdtemp(&pattern[0])) {
        why_ = "no folder for copies in " + base + ": " + std::strerror(errno);
        return;
      }
      copies_ = pattern;
      chmod(copies_.c_str(), 0755);
    }
    const std::string copy = copies_ + "/" + Name(files_[i]);
    std::error_code ec;
    std::filesystem::copy_file(files_[i], copy, std::filesystem::copy_options::overwrite_existing,
                               ec);
    if (ec || chmod(copy.c_str(), 0755) != 0 || !Reaches(copy)) {
      why_ = "user " + std::to_string(kId) + " cannot reach " + files_[i] +
             " nor a copy of it in " + copies_;
      return;
    }
    paths_[i] = copy;
  }
}

OtherUser::~OtherUser() {
  if (copies_.empty()) return;
  std::error_code ec;
  std::filesystem::remove_all(copies_, ec);
}

std::string OtherUser::Path(const std::string& file) const {
  for (std::size_t i = 0; i < files_.size(); ++i)
    if (files_[i] == file) return paths_[i];
  ADD_FAILURE() << file << " was not readied for the other user";
  return file;
}

void SkipRow(const std::string& row, const std::string& why) {
  std::printf("Row \"%s\" skipped: %s\n", row.c_str(), why.c_str());
  std::fflush(stdout);
}

}  // namespace orvak_test
