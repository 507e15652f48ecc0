// Locks that other runs must respect while a run holds them: a lock file removed or replaced
// under its holder lets no other run into the output folder or the exchange and stops the
// holder; an exchange that could not be made is refused before the output folder is touched;
// lock files of another user, on a local disk and on a network file system.
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <functional>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "frame/frame_util.h"
#include "support/other_user.h"
#include "support/run_binary.h"

using namespace orvak_test;
using frame_test::ControlFile;
using frame_test::FolderNames;
using std::string;

namespace {

const string kExternal =
    string(frame_test::kPopulation) + "  ebv_est = external_bv \"sh bv.sh\";\n  sd = ebv;\n";

// A seed file of the user's: the runs below need no clock seed, whose lock lies in the
// working folder too.
string SeedText() {
  string text = "State vector for MT19937:\n";
  for (int i = 0; i < 624; ++i) text += std::to_string(5000 + i) + (i % 8 == 7 ? "\n" : " ");
  return text;
}

// Runs `script` with /bin/sh in `dir`; "$0" in it is the program, `program`. The shell runs
// under the reaper: what it and the runs start, a second run in a session of its own included,
// is waited for and, past 100 seconds, ended before this returns, whatever the row's outcome.
RunResult Shell(const TempDir& dir, const string& script, const string& program = ORVAK_BIN) {
  RunOptions opt;
  opt.WorkDir = dir.Path();
  opt.TimeoutSeconds = 120;
  return RunProgram(ORVAK_REAPER, {"100", "/bin/sh", "-c", script, program}, opt);
}

// Waits (at most a minute) for `path`, written by a run that goes on in the background.
string WaitForFile(const string& path) {
  for (int i = 0; i < 1200 && !FileExists(path); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  return FileExists(path) ? ReadFile(path) : "(none)";
}

}  // namespace

TEST(HeldLocks, ALockRemovedWhileHeldStopsItsHolderAndLetsNoOtherRunIn) {
  // The run's own command (once) removes or replaces its lock, as a user who tidies "*.lck" or
  // a script that clears the folder would. A second run started then must not take the folder
  // or the exchange; the holder stops with status 1 at its next check (the next replicate, the
  // answer of the exchange, the end), naming the lock.
  const string advice = "Do not remove the lock files or the output folders of running runs.\n"
                        "Aborted.\n";
  const string folderLock = "Error - The lock [out/run.lck] of the output folder was removed or "
                            "replaced while this run held it; another run may have written into "
                            "the folder. " + advice;
  const string exchangeLock =
      "Error - The lock [external_bv.lck] was removed or replaced while this run held it; "
      "another run may have exchanged external breeding values at the same time. Do not remove "
      "the lock files of running runs.\nAborted.\n";
  const string system = "system = \"sh once.sh\";\n";
  const string secondInto =
      "(\"$ORVAK\" -o second.prm > second.log 2>&1; echo $? > second.status) &\n";
  // An external_bv command's group is ended with it: a second run it starts that is to
  // outlive it leaves the group.
  const string secondLeaving = "setsid sh -c '\"$0\" -o second.prm > second.log 2>&1; "
                               "echo $? > second.status' \"$ORVAK\" &\n";
  // Waits until the second run has answered (it did not wait) or waits for the exchange's
  // lock, as a blocked lock of the working folder in the kernel's list shows.
  const string untilSecondWaits =
      "i=0\nwhile [ ! -e second_answered ] && [ $i -lt 600 ] && "
      "! grep -q -- \"-> FLOCK .*:$(stat -c %i .) \" /proc/locks; do sleep 0.05; i=$((i+1)); "
      "done\ntouch first_done\n";
  struct Case {
    const char* what;
    int nrep;
    string head;        // global statements of the holder
    string pop;         // the holder's population body
    string step;        // what the holder's command does once
    string error;       // the holder's standard error
    string second;      // the second run's control file (none started: empty)
    string secondEnds;  // its status, then what its command found
  };
  const string secondPlain = ControlFile("seed = \"seed.txt\";\n", "output_folder = \"out\";\n");
  const string secondExchange = ControlFile(
      "seed = \"seed.txt\";\n", "output_folder = \"out2\";\n",
      string(frame_test::kPopulation) + "  ebv_est = external_bv \"sh bv2.sh\";\n  sd = ebv;\n");
  const Case cases[] = {
      {"run.lck removed after replicate 1 of 2", 2, system, frame_test::kPopulation,
       "rm out/run.lck\n", folderLock, "", ""},
      {"run.lck removed after the last replicate", 1, system, frame_test::kPopulation,
       "rm out/run.lck\n", folderLock, "", ""},
      {"run.lck removed, then a second run into the folder", 1, system, frame_test::kPopulation,
       "rm out/run.lck\n" + secondInto + "wait\n", folderLock, secondPlain, "1\n"},
      {"run.lck replaced by another file", 1, system, frame_test::kPopulation,
       "rm out/run.lck\necho other > out/run.lck\n", folderLock, "", ""},
      {"the output folder moved away and made anew", 1, system, frame_test::kPopulation,
       "mv out moved\nmkdir out\n",
       "Error - The output folder [out/] was removed or replaced while this run held it; "
       "another run may have written into the folder. " + advice,
       "", ""},
      {"external_bv.lck removed by the command", 1, "", kExternal, "rm external_bv.lck\n",
       exchangeLock, "", ""},
      {"external_bv.lck removed, then a second run exchanges", 1, "", kExternal,
       "rm external_bv.lck\n" + secondLeaving + untilSecondWaits, exchangeLock, secondExchange,
       "0\nafter\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    dir.Write("seed.txt", SeedText());
    string prm =
        ControlFile("seed = \"seed.txt\";\n" + c.head, "output_folder = \"out\";\n", c.pop);
    prm.replace(prm.find("nrep = 1"), 8, "nrep = " + std::to_string(c.nrep));
    dir.Write("first.prm", prm);
    dir.Write("step.sh", c.step);
    dir.Write("once.sh", "[ -e stepped ] || { touch stepped; sh step.sh; }\n");
    dir.Write("bv.sh", "sh once.sh\necho 'ID EBV' > my_bv.txt\n");
    // The second run's command notes whether the holder's exchange was over.
    dir.Write("bv2.sh", "if [ -e first_done ]; then echo after; else echo during; fi "
                        ">> second_answered\necho 'ID EBV' > my_bv.txt\n");
    if (!c.second.empty()) dir.Write("second.prm", c.second);
    const RunResult first = Shell(dir, "ORVAK=\"$0\" exec \"$0\" -o first.prm");
    EXPECT_EQ(first.Status, 1) << first.Out;
    EXPECT_EQ(first.Err, c.error);
    EXPECT_EQ(first.Out.find("Completed"), string::npos);
    if (!c.second.empty()) {
      string ends = WaitForFile(dir / "second.status");
      const string answered =
          FileExists(dir / "second_answered") ? ReadFile(dir / "second_answered") : "";
      if (!answered.empty())
        ends += answered.find("during") != string::npos ? "during\n" : "after\n";
      EXPECT_EQ(ends, c.secondEnds) << ReadFile(dir / "second.log");
    }
    if (c.second == secondPlain) {
      EXPECT_NE(ReadFile(dir / "second.log")
                    .find("Output destination [out/] is in use by another run"),
                string::npos);
      EXPECT_NE(ReadFile(dir / "out/report.txt").find("first.prm"), string::npos);
    }
    // A lock file that took the place of this run's is not this run's to remove.
    if (c.step.find("echo other") != string::npos) {
      EXPECT_EQ(ReadFile(dir / "out/run.lck"), "other\n");
    }
  }
}

TEST(HeldLocks, AnExchangeLockReplacedWhileARunWaitsForItIsTakenAnew) {
  // The run waits for external_bv.lck, which the test holds; the file is then removed and a new
  // one made under the name before the old lock is let go. The lock the run then gets guards
  // nothing: it must take the new file's lock, exchange and complete, not exchange on the old
  // file and stop at its check.
  TempDir dir;
  dir.Write("seed.txt", SeedText());
  dir.Write("first.prm",
            ControlFile("seed = \"seed.txt\";\n", "output_folder = \"out\";\n", kExternal));
  dir.Write("bv.sh", "echo 'ID EBV' > my_bv.txt\n");
  const RunResult r = Shell(
      dir,
      "exec 9>> external_bv.lck\nflock 9\n"
      "(\"$0\" -o first.prm > first.log 2>&1; echo $? > first.status) 9>&- &\n"
      "i=0\nwhile [ $i -lt 600 ] && "
      "! grep -q -- \"-> FLOCK .*:$(stat -c %i external_bv.lck) \" /proc/locks; do sleep 0.05; "
      "i=$((i+1)); done\n"
      "rm external_bv.lck\n: > external_bv.lck\nexec 9>&-\nwait\n");
  ASSERT_EQ(r.Status, 0) << r.Err;
  EXPECT_EQ(ReadFile(dir / "first.status"), "0\n") << ReadFile(dir / "first.log");
  EXPECT_NE(ReadFile(dir / "first.log").find("Completed normally."), string::npos);
}

TEST(HeldLocks, AnExchangeThatCannotBeMadeIsRefusedBeforeTheOutputFolderIsTouched) {
  // Each would stop the run at its first exchange; "-o" would have cleared the folder by then.
  struct Case {
    const char* what;
    std::function<int(const TempDir&)> make;
    bool otherUser;  // the run is started as a user who may not write the working folder
  };
  auto lock = [](const TempDir& d) { return d / "external_bv.lck"; };
  const Case cases[] = {
      {"external_bv.lck a folder",
       [&](const TempDir& d) { return mkdir(lock(d).c_str(), 0700); }, false},
      {"external_bv.lck a FIFO",
       [&](const TempDir& d) { return mkfifo(lock(d).c_str(), 0600); }, false},
      {"external_bv.lck a dangling link",
       [&](const TempDir& d) { return symlink("gone/x.lck", lock(d).c_str()); }, false},
      {"external_bv.lck a link to a file",
       [&](const TempDir& d) {
         d.Write("x.lck", "");
         return symlink("x.lck", lock(d).c_str());
       },
       false},
      {"a working folder the run may not write",
       [](const TempDir& d) {
         return chmod(d.Path().c_str(), 0755) | chmod((d / "out").c_str(), 0777);
       },
       true},
  };
  // The superuser may write any folder: only a run of another user is refused.
  const OtherUser other({ORVAK_BIN});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    if (c.otherUser && !other.Ready()) {
      SkipRow(c.what, other.WhyNot());
      continue;
    }
    TempDir dir;
    dir.Write("seed.txt", SeedText());
    dir.Write("run.prm", ControlFile("seed = \"seed.txt\";\n", "output_folder = \"out\";\n",
                                     kExternal));
    dir.Write("bv.sh", "echo 'ID EBV' > my_bv.txt\n");
    ASSERT_EQ(mkdir((dir / "out").c_str(), 0700), 0);
    dir.Write("out/report.txt", "earlier report\n");
    ASSERT_EQ(c.make(dir), 0);
    const std::set<string> before = FolderNames(dir / "out");
    const RunResult r =
        c.otherUser ? Shell(dir, OtherUser::Prefix() + "\"$0\" -o run.prm", other.Path(ORVAK_BIN))
                    : Shell(dir, "\"$0\" -o run.prm");
    EXPECT_EQ(r.Status, 1);
    char* real = realpath(dir.Path().c_str(), nullptr);
    const string error =
        c.otherUser ? "Error - Could not write into the working directory [" + string(real) +
                          "]; Permission denied. The external_bv command exchanges data.tmp "
                          "and my_bv.txt with the run there.\nAborted.\n"
                    : "Error - Could not open [external_bv.lck]; it is not a regular file\n"
                      "Aborted.\n";
    std::free(real);
    EXPECT_EQ(r.Err, error);
    EXPECT_EQ(r.Out.find("Removing"), string::npos);
    EXPECT_EQ(FolderNames(dir / "out"), before);
    EXPECT_EQ(ReadFile(dir / "out/report.txt"), "earlier report\n");
  }
}

TEST(HeldLocks, LockFilesCanBeLockedByEveryUserWhoMayWriteTheirFolder) {
  // The run makes its lock files with mode 0666 whatever its file-creation mask. Lock files
  // that another user made with mode 0644 (an earlier version, another program) can be opened
  // for reading only: a local disk locks them so, a network file system (stood for by a
  // preloaded flock) does not, and the warnings then name the file's owner and mode.
  const string readOnly =
      "Bad file descriptor; the file could be opened for reading only: it belongs to user root and "
      "has mode 0644";
  struct Case {
    const char* what;
    bool otherUser;    // the lock files are the superuser's, the run another user's
    const char* mask;  // the run's file-creation mask
    const char* flock;  // ORVAK_TEST_FLOCK
    string err;
  };
  const Case cases[] = {
      {"made under the mask 077", false, "077", "", ""},
      {"another user's files on a local disk", true, "022", "", ""},
      {"another user's files on a network file system", true, "022", "nfs",
       "Warning - The output folder is not locked: [out/run.lck] could not be locked (" +
           readOnly + "). Make sure that no other run writes into this folder.\n"
           "Warning - The lock [seed.lck] is not available on this file system (" + readOnly +
           "); the clock seed was taken without it.\n"
           "Warning - The lock [external_bv.lck] is not available on this file system (" +
           readOnly + "); runs that share this working directory must not exchange external "
           "breeding values at the same time.\n"},
  };
  // Only a run of another user is bound by the superuser's lock files; it needs the program and
  // the preloaded library where it can reach them.
  const OtherUser other({ORVAK_BIN, ORVAK_FLOCK_SHIM});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    if (c.otherUser && !other.Ready()) {
      SkipRow(c.what, other.WhyNot());
      continue;
    }
    TempDir dir;
    // The command notes the mode of the output folder's lock, which goes with the run.
    dir.Write("run.prm", ControlFile("system = \"stat -c %a out/run.lck > run.lck.mode 2>&1\";\n",
                                     "output_folder = \"out\";\n", kExternal));
    dir.Write("bv.sh", "echo 'ID EBV' > my_bv.txt\n");
    ASSERT_EQ(mkdir((dir / "out").c_str(), 0700), 0);
    if (c.otherUser) {
      for (const char* f : {"seed.lck", "external_bv.lck", "out/run.lck"}) {
        dir.Write(f, "");
        ASSERT_EQ(chmod((dir / f).c_str(), 0644), 0);
      }
      ASSERT_EQ(chmod(dir.Path().c_str(), 0777) | chmod((dir / "out").c_str(), 0777), 0);
    }
    string script = string("umask ") + c.mask + "\nexec ";
    if (c.otherUser) script += OtherUser::Prefix();
    if (*c.flock)
      script += "env LD_PRELOAD=" + other.Path(ORVAK_FLOCK_SHIM) + " ORVAK_TEST_FLOCK=" +
                c.flock + " " + PreloadAsanOptions() + " ";
    const RunResult r = Shell(dir, script + "\"$0\" -o run.prm",
                              c.otherUser ? other.Path(ORVAK_BIN) : ORVAK_BIN);
    EXPECT_EQ(r.Status, 0) << r.Err;
    EXPECT_EQ(r.Err, c.err);
    if (c.otherUser) continue;
    EXPECT_EQ(ReadFile(dir / "run.lck.mode"), "666\n");
    for (const char* f : {"seed.lck", "external_bv.lck"}) {
      struct stat st;
      ASSERT_EQ(stat((dir / f).c_str(), &st), 0) << f;
      EXPECT_EQ(st.st_mode & 07777, 0666u) << f;
    }
  }
}

TEST(HeldLocks, ARunInTheOutputFolderOfARunningRunExchangesWithoutWaitingForIt) {
  // The first run's command starts a run with external_bv in the first run's output folder,
  // which the first run holds until it ends: the second's exchange must not wait for that
  // folder's lock, or each run would wait for the other.
  TempDir dir;
  dir.Write("seed.txt", SeedText());
  dir.Write("first.prm", ControlFile("seed = \"seed.txt\";\nsystem = \"sh second.sh\";\n",
                                     "output_folder = \"out\";\n"));
  dir.Write("second.prm",
            ControlFile("seed = \"../seed.txt\";\n", "output_folder = \"../out2\";\n",
                        string(frame_test::kPopulation) +
                            "  ebv_est = external_bv \"echo 'ID EBV' > my_bv.txt\";\n"));
  dir.Write("second.sh", "cd out && \"$ORVAK\" ../second.prm > ../second.log 2>&1\n"
                         "echo $? > ../second.status\n");
  RunOptions opt;
  opt.WorkDir = dir.Path();
  opt.TimeoutSeconds = 60;
  const RunResult first =
      RunProgram("/bin/sh", {"-c", "ORVAK=\"$0\" exec \"$0\" -o first.prm", ORVAK_BIN}, opt);
  EXPECT_EQ(first.Status, 0) << first.Err;
  EXPECT_EQ(ReadFile(dir / "second.status"), "0\n") << ReadFile(dir / "second.log");
}
