#pragma once
// The parts of RunConsoleCommand, one job each: the watcher process that starts the commands and
// ends what they leave, the run's link to it, and the terminal's modes kept across a command.
// Main thread only.
#include <signal.h>
#include <sys/types.h>
#include <termios.h>

#include <cstddef>

#include <string>
#include <vector>

namespace console_command {

// The watcher: this program started anew ("/proc/self/exe") once a run, at its first command,
// not a copy of the run (a copy of a run that holds gigabytes would cost a page-table copy).
// It lives in a process group of its own, so that a signal sent to the run's whole job (a
// SIGKILL that `timeout -s KILL` sends) leaves it to end what the command left; it ignores the
// terminal's and a job's signals. Its name and arguments hold neither the program's name nor a
// command's text, so that a `pkill` aimed at either does not reach it: argv is {kWatcherName,
// kWatcherFlag, the run's process number}, and the commands come through a socket, descriptor
// kWatcherSocket, whose other end only the run holds.
extern const char kWatcherName[];
extern const char kWatcherFlag[];
constexpr int kWatcherSocket = 3;

// The most descriptors one request passes: the command's output and error, the run's input,
// the held locks and the run's other descriptors that a program it starts inherits.
constexpr int kMaxPassed = 200;

// The longest command passed, in bytes; a longer one is not started (E2BIG), as a shell's
// argument would be refused.
constexpr std::size_t kMaxCommand = 65536;

// One command for the watcher: this header, then the command's text, in one message; the
// descriptors ride along in the same message.
struct SRequest {
  unsigned long long Ignored = 0;  // signals 1 to 64 that the run ignores, as a bit set
  unsigned long long Mask = 0;     // the run's signal mask
  int Group = 0;                   // the run's process group, the command's too
  int Held = 0;                    // the first Held descriptors: locks the watcher holds
  int Passed = 0;                  // then this many, each given to the command as Target[i]
  int Target[kMaxPassed] = {};
};

// What the watcher tells the run: that the command started (its process number) or why not,
// and once the command and what it left have ended, its status and the programs that could
// not be ended.
struct SReply {
  static constexpr int kMaxLeft = 16;
  enum EKind { kStarted = 1, kNotStarted, kEnded } Kind = kStarted;
  int Pid = 0;      // kStarted: the command's process
  int Error = 0;    // kNotStarted: errno
  int Status = 0;   // kEnded: the command's wait status
  int LeftCount = 0;  // programs that could not be ended; the first kMaxLeft are listed
  struct {
    pid_t Pid;
    char Name[16];  // the program's name as the kernel keeps it (at most 15 characters)
  } Left[kMaxLeft];
};

// The watcher's whole life: takes commands from the run one at a time, starts each, waits for
// its end or the run's, ends every program it left in the run's session, reports; exits once
// the run has gone.
[[noreturn]] void Watch(int argc, char** argv);

// The signals that the watcher ignores, so that the terminal's and a job's signals cannot end
// it before it has ended what the command left.
extern const int kWatcherIgnores[];
extern const int kWatcherIgnoresCount;

// The run's side of the watcher. Start() starts it when this process has none (a forked copy
// of a run starts its own); Request() passes one command; Next() waits for the watcher's next
// reply; Lost() tells why the watcher is gone. The run's end closes the link and waits for the
// watcher, which ends then.
class CWatcherLink {
 public:
  // false, with errno, when the watcher could not be started.
  static bool Start();
  static bool Request(const SRequest& request, const std::vector<int>& fds,
                      const std::string& command);
  // The watcher's socket, to poll for its reply; -1 without a watcher.
  static int Socket();
  // Reads one reply; false when the watcher has gone (its socket reached its end).
  static bool Next(SReply& reply);
  // The watcher has gone: it is reaped, and the signal that ended it returned (0: unknown).
  static int Lost();
  // From a signal handler, on any of the run's threads: shuts the run's end down, so that the
  // watcher ends what the command left and exits, and waits for it, a bounded time.
  static void EndFromHandler();
};

// Standard input is a terminal other than the run's controlling terminal: nobody answers a
// command there, which would wait for ever.
bool StandardInputIsOtherTerminal();

// The terminal's modes before a command, put back after a command that a signal ended, as a
// shell does after a job killed by a signal: a password prompt ended by Ctrl-\ or SIGKILL does
// not leave the terminal without echo. Only while the run is in the terminal's foreground.
class CTerminalModes {
 public:
  CTerminalModes();  // keeps the modes of standard input, or else of the controlling terminal
  ~CTerminalModes();
  CTerminalModes(const CTerminalModes&) = delete;
  CTerminalModes& operator=(const CTerminalModes&) = delete;
  void Restore() const;

 private:
  int fd_ = -1;
  bool own_ = false;  // fd_ was opened here
  bool kept_ = false;
  termios modes_{};
};

}  // namespace console_command
