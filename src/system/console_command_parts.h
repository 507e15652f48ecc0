#pragma once
// The parts of RunConsoleCommand, one job each: the watcher process that starts the command and
// ends what it leaves, and the terminal's modes kept across the command. Main thread only.
#include <signal.h>
#include <spawn.h>
#include <sys/types.h>
#include <termios.h>

namespace console_command {

// What the watcher tells the run once the command and what it left have ended: one write,
// shorter than a pipe's atomic size.
struct SWatcherReport {
  static constexpr int kMaxLeft = 16;
  int Started = 0;  // 1 when the command was started
  int Status = 0;   // its wait status
  int LeftCount = 0;  // programs that could not be ended; the first kMaxLeft are listed
  struct {
    pid_t Pid;
    char Name[16];  // the program's name as the kernel keeps it (at most 15 characters)
  } Left[kMaxLeft];
};
static_assert(sizeof(SWatcherReport) <= 512, "the report must reach the run in one write");

// The watcher is this program started anew ("/proc/self/exe"), not a copy of the run: a copy
// of a run that holds gigabytes would cost a page-table copy at every command. Its arguments:
// argv[0] kWatcherName, argv[1] kWatcherMark, then the descriptors of the pipe whose write end
// only the run holds, of the report's write end, of the command's standard output and error,
// 1 when the command's standard input is /dev/null, the run's signal mask (signals 1 to 64 as
// a hexadecimal bit set), the number of held descriptors, the held descriptors, and the command.
extern const char kWatcherName[];
extern const char kWatcherMark[];

// The watcher's whole life: starts the command, waits for its end or the run's, ends every
// program the command left in the run's session, reports, and exits.
[[noreturn]] void Watch(int argc, char** argv);

// The signals that the watcher ignores so that the terminal's and a job's signals cannot end it
// before it has ended what the command left; the command gets them at their default actions
// unless the run ignores them.
extern const int kWatcherIgnores[];
extern const int kWatcherIgnoresCount;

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
