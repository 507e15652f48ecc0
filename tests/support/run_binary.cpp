#include "support/run_binary.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <utility>
#include <sstream>

#include <gtest/gtest.h>

namespace orvak_test {

namespace {

// Folders made by a TempDir and not yet removed, with the process that made each. A process
// that ends by exit() before a TempDir went out of scope (a stop of the program's code in a
// forked child, or in a death test's re-run of the test) removes at its exit the folders it
// made itself; a forked child never removes the folders of its parent.
struct SMadeFolders {
  std::mutex Lock;
  std::vector<std::pair<pid_t, std::string>> Paths;
};

SMadeFolders& MadeFolders() {
  static SMadeFolders* made = [] {
    auto* m = new SMadeFolders;  // never destroyed: the exit handler below may still need it
    std::atexit([] {
      SMadeFolders& all = MadeFolders();
      std::lock_guard<std::mutex> hold(all.Lock);
      for (const auto& [pid, path] : all.Paths)
        if (pid == getpid()) RemoveTree(path);
    });
    return m;
  }();
  return *made;
}

}  // namespace

void RemoveTree(const std::string& path) {
  std::error_code ec;
  // Tests may leave folders without owner permissions behind; give them back before removal.
  for (auto it = std::filesystem::recursive_directory_iterator(
           path, std::filesystem::directory_options::skip_permission_denied, ec);
       !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec)) {
    if (it->is_directory(ec) && !it->is_symlink(ec))
      chmod(it->path().c_str(), 0700);
  }
  chmod(path.c_str(), 0700);
  std::filesystem::remove_all(path, ec);
}

TempDir::TempDir() {
  const char* base = std::getenv("TMPDIR");
  std::string pattern = std::string(base && *base ? base : "/tmp") + "/orvak_test_XXXXXX";
  std::vector<char> buf(pattern.begin(), pattern.end());
  buf.push_back('\0');
  if (mkdtemp(buf.data()) == nullptr) {
    // Without a folder of its own a test would write beside it; it stops here instead.
    std::fprintf(stderr, "cannot create a temporary folder from %s: %s\n", pattern.c_str(),
                 std::strerror(errno));
    std::abort();
  }
  path_ = buf.data();
  SMadeFolders& made = MadeFolders();
  std::lock_guard<std::mutex> hold(made.Lock);
  made.Paths.emplace_back(getpid(), path_);
}

TempDir::~TempDir() {
  RemoveTree(path_);
  SMadeFolders& made = MadeFolders();
  std::lock_guard<std::mutex> hold(made.Lock);
  for (auto it = made.Paths.begin(); it != made.Paths.end(); ++it)
    if (it->second == path_) {
      made.Paths.erase(it);
      break;
    }
}

std::string TempDir::Write(const std::string& name, const std::string& content) const {
  std::string path = *this / name;
  WriteFile(path, content);
  return path;
}

namespace {

// Reads what is available on fd into out; returns false once the stream has ended.
bool Drain(int fd, std::string& out) {
  char buf[4096];
  ssize_t n = read(fd, buf, sizeof buf);
  if (n > 0) {
    out.append(buf, static_cast<size_t>(n));
    return true;
  }
  if (n < 0 && (errno == EINTR || errno == EAGAIN)) return true;
  return false;  // end of file, or EIO on a pseudo-terminal whose other side is closed
}

}  // namespace

namespace {

// Forks; the child sets up its streams and runs `child`, which must not return normally.
RunResult Spawn(const std::function<void()>& child, const std::string& what,
                const RunOptions& options) {
  RunResult result;

  // Standard input comes from an unlinked temporary file, so the child never blocks us.
  FILE* in = std::tmpfile();
  if (in == nullptr) {
    ADD_FAILURE() << "tmpfile: " << std::strerror(errno);
    return result;
  }
  std::fwrite(options.Input.data(), 1, options.Input.size(), in);
  std::fflush(in);
  std::rewind(in);

  int errPipe[2];
  int outRead = -1, outWrite = -1;
  if (pipe(errPipe) != 0) {
    ADD_FAILURE() << "pipe: " << std::strerror(errno);
    std::fclose(in);
    return result;
  }
  if (options.Terminal) {
    outRead = posix_openpt(O_RDWR | O_NOCTTY);
    if (outRead < 0 || grantpt(outRead) != 0 || unlockpt(outRead) != 0) {
      ADD_FAILURE() << "pseudo-terminal: " << std::strerror(errno);
      return result;
    }
    outWrite = open(ptsname(outRead), O_RDWR | O_NOCTTY);
    if (outWrite < 0) {
      ADD_FAILURE() << "pseudo-terminal slave: " << std::strerror(errno);
      return result;
    }
    // Bytes pass unchanged: no "\r\n" for "\n".
    termios tio;
    if (tcgetattr(outWrite, &tio) == 0) {
      tio.c_oflag &= ~static_cast<tcflag_t>(OPOST);
      tcsetattr(outWrite, TCSANOW, &tio);
    }
  } else {
    int outPipe[2];
    if (pipe(outPipe) != 0) {
      ADD_FAILURE() << "pipe: " << std::strerror(errno);
      return result;
    }
    outRead = outPipe[0];
    outWrite = outPipe[1];
  }

  std::fflush(nullptr);  // nothing buffered may be written twice
  pid_t pid = fork();
  if (pid < 0) {
    ADD_FAILURE() << "fork: " << std::strerror(errno);
    return result;
  }
  if (pid == 0) {
    dup2(fileno(in), 0);
    dup2(outWrite, 1);
    dup2(options.ErrToOut ? outWrite : errPipe[1], 2);
    close(outRead);
    close(outWrite);
    close(errPipe[0]);
    close(errPipe[1]);
    if (!options.WorkDir.empty() && chdir(options.WorkDir.c_str()) != 0) _exit(126);
    if (options.FileSizeLimit > 0) {
      const rlimit limit{static_cast<rlim_t>(options.FileSizeLimit),
                         static_cast<rlim_t>(options.FileSizeLimit)};
      if (setrlimit(RLIMIT_FSIZE, &limit) != 0) _exit(125);
    }
    child();
    _exit(127);
  }
  close(outWrite);
  close(errPipe[1]);
  std::fclose(in);

  const auto deadline =
      std::chrono::steady_clock::now() + std::chrono::seconds(options.TimeoutSeconds);
  std::string killFile = options.KillWhenMade;
  if (!killFile.empty() && killFile[0] != '/' && !options.WorkDir.empty())
    killFile = options.WorkDir + "/" + killFile;
  bool outOpen = true, errOpen = true, killed = false, told = false;
  while (outOpen || errOpen) {
    pollfd fds[2];
    int n = 0;
    int outIdx = -1, errIdx = -1;
    if (outOpen) { fds[n] = {outRead, POLLIN, 0}; outIdx = n++; }
    if (errOpen) { fds[n] = {errPipe[0], POLLIN, 0}; errIdx = n++; }
    int r = poll(fds, n, 100);
    if (r < 0 && errno != EINTR) break;
    if (r > 0) {
      if (outIdx >= 0 && fds[outIdx].revents) outOpen = Drain(outRead, result.Out);
      if (errIdx >= 0 && fds[errIdx].revents) errOpen = Drain(errPipe[0], result.Err);
    }
    // The child is this process's own until it is reaped below.
    if (!told && !killFile.empty() && FileExists(killFile)) {
      kill(pid, SIGKILL);
      told = true;
      unlink(killFile.c_str());
    }
    if (!killed && std::chrono::steady_clock::now() > deadline) {
      kill(pid, SIGKILL);
      killed = true;
      ADD_FAILURE() << what << " ran longer than " << options.TimeoutSeconds << " s";
    }
  }
  close(outRead);
  close(errPipe[0]);

  int status = 0;
  while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  if (WIFEXITED(status))
    result.Status = WEXITSTATUS(status);
  else if (WIFSIGNALED(status))
    result.Status = 128 + WTERMSIG(status);
  return result;
}

}  // namespace

RunResult RunProgram(const std::string& program, const std::vector<std::string>& args,
                     const RunOptions& options) {
  std::vector<std::string> argStore;
  argStore.push_back(program);
  argStore.insert(argStore.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (auto& a : argStore) argv.push_back(a.data());
  argv.push_back(nullptr);
  return Spawn([&] { execv(program.c_str(), argv.data()); }, program, options);
}

RunResult RunInChild(const std::function<int()>& body, const RunOptions& options) {
  return Spawn(
      [&] {
        int status = body();
        std::fflush(nullptr);
        _exit(status);
      },
      "child process", options);
}

std::string ReadFile(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  if (!f) {
    ADD_FAILURE() << "cannot read " << path;
    return "";
  }
  std::ostringstream s;
  s << f.rdbuf();
  return s.str();
}

void WriteFile(const std::string& path, const std::string& content) {
  std::ofstream f(path, std::ios::binary | std::ios::trunc);
  f << content;
  if (!f) ADD_FAILURE() << "cannot write " << path;
}

bool FileExists(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0;
}

}  // namespace orvak_test
