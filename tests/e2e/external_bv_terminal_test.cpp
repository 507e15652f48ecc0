// Runs with an external_bv command on a terminal, driven through an interactive shell as a user
// drives them: the command belongs to the run's job, so that the shell's job control, scripts
// that start runs, pipelines and timeouts around a run work as they do around any program, and
// the terminal is left as a killed program leaves it.
#include <gtest/gtest.h>

#include <dirent.h>
#include <poll.h>
#include <pty.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "e2e_util.h"
#include "external_bv_util.h"
#include "support/other_user.h"
#include "terminal_screen.h"

namespace {

using external_bv_test::Control;
using external_bv_test::kAnswer;
using external_bv_test::kFindRun;
using external_bv_test::PidIn;
using orvak_test::TempDir;

// The live processes (not zombies) of session `session` other than its leader.
std::vector<pid_t> SessionMembers(pid_t session) {
  return external_bv_test::LiveMembers(external_bv_test::EMembersOf::Session, session);
}

// An interactive bash on a pseudo-terminal, with prompt "$ ", a dumb terminal, no line editing
// (the terminal itself echoes what is typed, as it echoes for a program that reads it), the
// test's folder as its home, no history files and no core files. The test is the user at the
// terminal's other end; "$ORVAK" is the program. Everything left in the terminal's session is
// killed at the end.
class CInteractiveShell : public orvak_test::CTerminalScreen {
 public:
  explicit CInteractiveShell(const std::string& dir) {
    winsize size = {};
    size.ws_row = 24;
    size.ws_col = 80;
    shell_ = forkpty(&master_, nullptr, nullptr, &size);
    if (shell_ != 0) return;
    if (chdir(dir.c_str()) != 0) _exit(120);
    setenv("PS1", "$ ", 1);
    setenv("PS2", "> ", 1);
    setenv("TERM", "dumb", 1);
    setenv("HISTFILE", "", 1);
    setenv("LESSHISTFILE", "-", 1);
    setenv("HOME", dir.c_str(), 1);
    setenv("ORVAK", ORVAK_BIN, 1);
    unsetenv("PROMPT_COMMAND");
    const rlimit noCore = {0, 0};
    setrlimit(RLIMIT_CORE, &noCore);
    execl("/bin/bash", "bash", "--norc", "--noprofile", "--noediting", "-i",
          static_cast<char*>(nullptr));
    _exit(127);
  }
  ~CInteractiveShell() {
    if (shell_ > 0) {
      for (int k = 0; k < 50; ++k) {
        const std::vector<pid_t> left = SessionMembers(shell_);
        if (left.empty()) break;
        for (pid_t pid : left) kill(pid, SIGKILL);
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
      }
      kill(shell_, SIGKILL);
      waitpid(shell_, nullptr, 0);
    }
  }

  // False when no pseudo-terminal could be had.
  bool Started() const { return shell_ > 0; }
  // Reads the terminal meanwhile for `ms` milliseconds.
  void Pause(int ms) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (std::chrono::steady_clock::now() < end) Read();
  }
  // The processes of the terminal's session besides the shell, once they have ended (within
  // `seconds`) or as they are then.
  std::vector<pid_t> Left(int seconds) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    std::vector<pid_t> left = SessionMembers(shell_);
    while (!left.empty() && std::chrono::steady_clock::now() < end) {
      Read();
      left = SessionMembers(shell_);
    }
    return left;
  }
  // True when the terminal echoes what is typed, as programs that the shell starts find it.
  bool Echoes() {
    termios modes;
    return tcgetattr(master_, &modes) == 0 && (modes.c_lflag & ECHO) != 0;
  }

 private:
  pid_t shell_ = -1;
};

// Waits until `path` exists; false after `seconds`.
bool WaitForFile(CInteractiveShell& shell, const std::string& path, int seconds) {
  for (int k = 0; k < seconds * 10; ++k) {
    if (access(path.c_str(), F_OK) == 0) return true;
    shell.Pause(100);
  }
  return false;
}

// What the user does at a point of the session: waits for a text on the screen or for a file
// of the test's folder, then types keys or kills the process whose number a file holds.
struct SStep {
  const char* Screen;  // shown after the line was typed; nullptr: none awaited
  const char* File;    // made in the folder; nullptr: none awaited
  const char* Keys;    // typed then; nullptr: none
  const char* Kill;    // the file naming the process killed then by SIGKILL; nullptr: none
};

struct STerminalCase {
  const char* Name;
  std::string Command;  // bv.sh, run as "sh bv.sh $PPID"
  std::string Script;   // t.sh, when the line runs a script
  const char* Line;     // typed into the shell
  std::vector<SStep> Steps;
  std::vector<const char*> Shown;  // shown in this order, each within the time limit
  int Seconds;                     // the time limit of each step
  const char* Never;               // never shown; nullptr: no such text
  bool Echo;                       // afterwards, the terminal echoes what is typed
  const char* Needs;               // a program that must be installed; nullptr: none
};

// Runs the row in a shell of its own: everything of the row has ended by its end, and nothing
// that it started is left in the terminal's session.
void RunTerminalCase(const STerminalCase& c) {
  SCOPED_TRACE(c.Name);
  if (c.Needs && access(c.Needs, X_OK) != 0) {
    orvak_test::SkipRow(c.Name, std::string(c.Needs) + " is not installed");
    return;
  }
  TempDir dir;
  dir.Write("seed.txt", e2e::SeedFileText(20261213));
  dir.Write("bv.sh", c.Command);
  if (!c.Script.empty()) dir.Write("t.sh", c.Script);
  dir.Write("r.prm", Control("out", "sh bv.sh $PPID"));
  CInteractiveShell shell(dir.Path());
  if (!shell.Started()) {
    orvak_test::SkipRow(c.Name, std::string("no pseudo-terminal: ") + std::strerror(errno));
    return;
  }
  ASSERT_TRUE(shell.WaitFor("$ ", 30)) << shell.Screen();
  const std::size_t typed = shell.Screen().size();
  shell.Type(c.Line);
  for (const SStep& s : c.Steps) {
    if (s.Screen) {
      ASSERT_TRUE(shell.WaitFor(s.Screen, c.Seconds, typed)) << shell.Screen();
    }
    if (s.File) {
      ASSERT_TRUE(WaitForFile(shell, dir / s.File, c.Seconds)) << shell.Screen();
    }
    if (s.Keys) shell.Type(s.Keys);
    if (s.Kill) {
      const pid_t pid = PidIn(dir / s.Kill);
      ASSERT_TRUE(external_bv_test::SignalIfOurs(pid, SIGKILL, dir.Path())) << s.Kill;
    }
  }
  std::size_t from = typed;
  for (const char* text : c.Shown) {
    ASSERT_TRUE(shell.WaitFor(text, c.Seconds, from)) << "not shown: " << text << "\n"
                                                      << shell.Screen();
    from = shell.Screen().find(text, from) + std::strlen(text);
  }
  if (c.Never) {
    EXPECT_EQ(shell.Screen().find(c.Never, typed), std::string::npos) << shell.Screen();
  }
  EXPECT_EQ(shell.Left(10), std::vector<pid_t>()) << shell.Screen();
  EXPECT_FALSE(orvak_test::FileExists(dir / "not-ours"));
  if (c.Echo) {
    // What a user types next shows, and what the shell starts next finds echo on.
    ASSERT_TRUE(shell.WaitFor("$ ", c.Seconds, from)) << shell.Screen();
    const std::size_t next = shell.Screen().size();
    shell.Type("stty -a | grep -c -w -e -echo\n");
    EXPECT_TRUE(shell.WaitFor("stty -a", c.Seconds, next)) << "not echoed:\n" << shell.Screen();
    EXPECT_TRUE(shell.WaitFor("\n0\r\n", c.Seconds, next)) << shell.Screen();
    EXPECT_TRUE(shell.Echoes());
  }
}

// A command that prompts on the terminal and reads the answer there.
const std::string kPrompt =
    std::string("printf 'answer? ' > /dev/tty\nread -r a < /dev/tty\n") + kAnswer;

// The command stays in the run's job: a shell's job control, a pager after the run, a script
// around it and a timeout see the run as any program, whatever its command does on the
// terminal; and a run killed by SIGKILL leaves the terminal to its job as any killed program.
TEST(ExternalBvTerminal, TheCommandStaysInTheRunsJob) {
  const std::vector<STerminalCase> cases = {
      // The timeout runs the run apart from the terminal's foreground: the command that reads
      // the terminal stops there until the timeout ends the run.
      {"a timeout around the run, the command prompting on the terminal", kPrompt,
       "timeout 6 \"$ORVAK\" -o r.prm\necho \"status=$?\"\n", "sh t.sh\n",
       {{"answer? ", nullptr, nullptr, nullptr}},
       {"status=124"}, 40, nullptr, false, "/usr/bin/timeout"},
      // The pager, which shows the run's first page and waits for a key, reads the terminal
      // again once the user turned the page while the command runs.
      {"paging the run's output while its command runs",
       std::string("seq 100\ntouch started\nsleep 2\n") + kAnswer, "",
       "(\"$ORVAK\" -o r.prm; echo $? > run-status) | less -d; echo \"st\"\"atus=$?\"\n",
       {{nullptr, "started", " ", nullptr}, {nullptr, "run-status", "q", nullptr}},
       {"status=0"}, 60, "Stopped", false, "/usr/bin/less"},
      // The script reads the terminal while the run it started goes on in the background.
      {"a script reads the terminal beside its run",
       std::string("touch started\ni=0\n"
                   "while [ ! -e go ] && [ $i -lt 600 ]; do sleep 0.1; i=$((i + 1)); done\n") +
           kAnswer,
       "\"$ORVAK\" -o r.prm > run.log 2>&1 &\n"
       "while [ ! -e started ]; do sleep 0.1; done\n"
       "printf 'name? '\nread -r n\necho \"read=$n\"\ntouch go\n"
       "wait $!\necho \"status=$?\"\n",
       "sh t.sh\n", {{"name? ", nullptr, "abc\n", nullptr}},
       {"read=abc", "status=0"}, 60, "Stopped", false, nullptr},
      // The out-of-memory killer's SIGKILL ends the run; the script's next line reads the
      // terminal.
      {"a script reads the terminal after its run was killed",
       std::string(kFindRun) + "kill -KILL \"$run\"\nsleep 30\n",
       "\"$ORVAK\" -o r.prm\necho \"status=$?\"\nprintf 'name? '\nread -r n\n"
       "echo \"read=$n\"\n",
       "sh t.sh\n", {{"name? ", nullptr, "abc\n", nullptr}},
       {"status=137", "read=abc"}, 60, "Stopped", false, nullptr},
      // After the first run was killed so, Ctrl-C ends the loop during the next run: the
      // shell prompts again, and tells the status of the script ended by SIGINT.
      {"Ctrl-C ends a loop of runs after one was killed",
       std::string("if [ ! -e killed ]; then\n  touch killed\n") + kFindRun +
           "  kill -KILL \"$run\"\n  sleep 30\nfi\necho waiting\nsleep 60\n" + kAnswer,
       "while :; do \"$ORVAK\" -o r.prm; echo \"status=$?\"; done\n", "sh t.sh\n",
       {{"waiting", nullptr, "\x03", nullptr},
        {"\n$ ", nullptr, "echo \"scr\"\"ipt=$?\"\n", nullptr}},
       {"status=137", "script=130"}, 60, nullptr, false, nullptr},
  };
  for (const STerminalCase& c : cases) RunTerminalCase(c);
}

// A command that turned the terminal's echo off (a password prompt) and was then ended by a
// signal leaves the terminal as a killed program leaves it: echo on again, whether the run
// ends by the signal too (Ctrl-\ reaches the whole job) or stops saying why (SIGKILL from
// outside, or its watcher lost: status 1).
TEST(ExternalBvTerminal, AKilledCommandLeavesTheTerminalsEchoOn) {
  const std::string password = std::string("echo $$ > command\nstty -echo < /dev/tty\n") + kPrompt;
  const std::vector<STerminalCase> cases = {
      {"SIGKILL from outside", password, "", "\"$ORVAK\" -o r.prm; echo \"st\"\"atus=$?\"\n",
       {{"answer? ", nullptr, nullptr, "command"}}, {"status=1\r"}, 60, nullptr, true, nullptr},
      {"Ctrl-\\", password, "", "\"$ORVAK\" -o r.prm; echo \"st\"\"atus=$?\"\n",
       {{"answer? ", nullptr, "\x1c", nullptr}}, {"status="}, 60, nullptr, true, nullptr},
      // The watcher lost: the run ends the command and stops, as after the command's kill.
      {"the watcher lost", "echo \"$1\" > watcher\n" + password, "",
       "\"$ORVAK\" -o r.prm; echo \"st\"\"atus=$?\"\n",
       {{"answer? ", nullptr, nullptr, "watcher"}}, {"status=1\r"}, 60, nullptr, true, nullptr},
  };
  // Ctrl-\ makes programs dump core: the shell's limit of no core files holds for files, not
  // for a program that the system hands core dumps to.
  std::ifstream pattern("/proc/sys/kernel/core_pattern");
  const bool coreToProgram = pattern.get() == '|';
  for (const STerminalCase& c : cases) {
    if (coreToProgram && std::strcmp(c.Name, "Ctrl-\\") == 0)
      orvak_test::SkipRow(c.Name, "core dumps go to a program (/proc/sys/kernel/core_pattern)");
    else
      RunTerminalCase(c);
  }
}

}  // namespace
