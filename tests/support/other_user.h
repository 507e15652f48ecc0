#pragma once
// Rows of tests that run a program as another user: user and group 65534 ("nobody"), no
// supplementary groups, through setpriv. Only the superuser can switch users, and the other user
// reaches only files along folders it may search: a build in a private home folder (mode 0700)
// is out of its reach. Its files are then copied for it into a folder under the temporary
// folder; where even that cannot be reached, the row is skipped with the reason, never failed.
//
//   const OtherUser other({ORVAK_BIN});
//   if (!other.Ready()) {
//     SkipRow(c.what, other.WhyNot());
//     continue;
//   }
//   Shell(dir, OtherUser::Prefix() + Quoted(other.Path(ORVAK_BIN)) + " run.prm");
//
// The check is the system's own answer for that user (test -r and -x run as it), not a reading
// of mode bits. Test folders (TempDir) lie under the same temporary folder as the copies, which
// the check covers; a test makes its own folder writable for the other user (chmod 0777).
#include <string>
#include <vector>

namespace orvak_test {

class OtherUser {
 public:
  static constexpr int kId = 65534;

  // Readies `files` (programs, libraries to preload) for the other user: each as it is where
  // that user can read and run it, else a copy.
  explicit OtherUser(const std::vector<std::string>& files);
  ~OtherUser();  // removes the copies
  OtherUser(const OtherUser&) = delete;
  OtherUser& operator=(const OtherUser&) = delete;

  // True when rows may run as the other user here; else WhyNot says why not.
  bool Ready() const { return why_.empty(); }
  const std::string& WhyNot() const { return why_; }
  // The path under which the other user reaches `file`, one of those given: itself or its copy.
  std::string Path(const std::string& file) const;

  // Put before a shell command to run it as the other user (ends with a blank).
  static std::string Prefix();
  // The same as arguments of /usr/bin/setpriv, before the program and its arguments.
  static std::vector<std::string> SetprivArgs();
  // True when the other user may read and run the file `path`, or search the folder `path`.
  static bool Reaches(const std::string& path);

 private:
  std::vector<std::string> files_, paths_;
  std::string copies_;  // the folder of the copies; "" when none was made
  std::string why_;
};

// Notes in the test's output that the row `row` was skipped, and why, so that a row that could
// not run here is seen rather than taken for passed.
void SkipRow(const std::string& row, const std::string& why);

}  // namespace orvak_test
