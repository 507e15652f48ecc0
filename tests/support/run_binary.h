#pragma once
// Helpers for end-to-end tests: a temporary folder, running the built binary in it with
// arguments and standard input, and reading or writing whole files.
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

namespace orvak_test {

// A fresh folder under the system's temporary directory, removed with everything in it when
// the object goes out of scope.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  const std::string& Path() const { return path_; }
  // Path of `name` inside the folder.
  std::string operator/(const std::string& name) const { return path_ + "/" + name; }
  // Writes `content` to `name` inside the folder and returns its path.
  std::string Write(const std::string& name, const std::string& content) const;

 private:
  std::string path_;
};

// Removes a folder and everything in it, giving back first the owner's permissions that a
// test took from folders inside it.
void RemoveTree(const std::string& path);

struct RunResult {
  int Status = -1;    // exit status; 128 + signal number when killed by a signal
  std::string Out;    // standard output
  std::string Err;    // standard error
};

struct RunOptions {
  std::string Input;          // fed to standard input, which then ends
  std::string WorkDir;        // working directory; empty: the current one
  bool Terminal = false;      // standard output is a pseudo-terminal (no newline translation)
  int TimeoutSeconds = 120;   // the child is killed after this long (Status then 128 + 9)
  bool ErrToOut = false;      // standard error goes where standard output goes ("2>&1"), and
                              // Err stays empty
  long FileSizeLimit = 0;     // bytes any file of the child may grow to (RLIMIT_FSIZE); 0: none
  std::string KillWhenMade;   // a file (in WorkDir when relative): once it is there, the child is
                              // killed with SIGKILL and the file removed; empty: none
};

// Runs `program` with `args` (not including the program name itself).
RunResult RunProgram(const std::string& program, const std::vector<std::string>& args,
              const RunOptions& options = RunOptions());

// The environment entry "ASAN_OPTIONS=..." for a program run with a library preloaded: the
// test's own options, with the sanitizer's check that its library comes first turned off.
inline std::string PreloadAsanOptions() {
  const char* own = std::getenv("ASAN_OPTIONS");
  const std::string options = own && *own ? std::string(own) + ":" : std::string();
  return "ASAN_OPTIONS=" + options + "verify_asan_link_order=0";
}

// Runs the built orvak binary.
inline RunResult RunOrvak(const std::vector<std::string>& args,
                          const RunOptions& options = RunOptions()) {
  return RunProgram(ORVAK_BIN, args, options);
}

// Runs `body` in a forked copy of the test process with the streams of `options` (standard
// input, standard output on a pipe or a pseudo-terminal, standard error, working folder). The
// child ends with body's return value as its status, or earlier if body exits itself (Abort).
RunResult RunInChild(const std::function<int()>& body, const RunOptions& options = RunOptions());

// The whole content of a file; fails the current test (and returns "") when it cannot be read.
std::string ReadFile(const std::string& path);
// Writes a whole file; fails the current test when it cannot be written.
void WriteFile(const std::string& path, const std::string& content);
bool FileExists(const std::string& path);

// True in a build under AddressSanitizer or ThreadSanitizer, whose shadow memory takes more
// address space than any limit a test may set with ulimit -v or setrlimit.
inline bool Sanitized() {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
  return true;
#else
  return false;
#endif
}

}  // namespace orvak_test
