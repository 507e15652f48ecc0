// Console, report and fatal-error messages: colour codes, bounds, the deferred warnings and an
// Abort raised by several threads at once.
#include <atomic>
#include <functional>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "foundation/globals.h"
#include "foundation/messages.h"
#include "foundation/print_warn.h"
#include "support/run_binary.h"

using namespace orvak_test;
using std::string;

namespace {

const char kRedError[] = "\033[0;31mError\033[0m";
const char kRedWarning[] = "\033[0;31mWarning\033[0m";
const char kRedAborted[] = "\033[0;31mAborted\033[0m.\n";

// Program-wide state as the entry sets it for a terminal or not.
void SetTerminal(bool terminal) {
  IsTerminal = terminal;
  ErrorTag = terminal ? kRedError : "Error";
  WarnTag = terminal ? kRedWarning : "Warning";
}

}  // namespace

TEST(Colour, CodesAreRemovedInPlace) {
  struct Case {
    const char* in;
    const char* want;
  } cases[] = {
      {"plain text", "plain text"},
      {"\033[0;31mError\033[0m - x", "Error - x"},
      {"a\033[mb", "ab"},
      {"\033[1;34mO\033[0m\033[0;32m|\033[0m", "O|"},
      {"\033[1234567m10 wide", "10 wide"},  // a code of exactly 10 characters
      {"\033x stays", "\033x stays"},      // an escape without "[" is not a code
      {"", ""},
  };
  for (const Case& c : cases) {
    std::vector<char> buf(c.in, c.in + std::strlen(c.in) + 1);
    RemoveColourCodes(buf.data());
    EXPECT_STREQ(buf.data(), c.want) << "input: " << c.in + (c.in[0] == '\033');
  }
}

TEST(Colour, BrokenCodesStopTheRun) {
  struct Case {
    const char* in;
    const char* want;
  } cases[] = {
      {"red \033[0;31 never closed", "Error - Code: 765428330\nAborted.\n"},
      {"\033[12345678m", "Error - Code: 765428329\nAborted.\n"},  // 11 characters
  };
  for (const Case& c : cases) {
    RunResult r = RunInChild([&] {
      SetTerminal(false);
      std::vector<char> buf(c.in, c.in + std::strlen(c.in) + 1);
      RemoveColourCodes(buf.data());
      return 0;
    });
    EXPECT_EQ(r.Status, 1);
    EXPECT_EQ(r.Err, c.want);
  }
}

TEST(Messages, AbortWritesTaggedMessageAndPlainReport) {
  for (bool terminal : {false, true}) {
    SCOPED_TRACE(terminal ? "terminal" : "no terminal");
    TempDir dir;
    const string report = dir / "report.txt";
    RunResult r = RunInChild([&]() -> int {
      SetTerminal(terminal);
      rptfp = std::fopen(report.c_str(), "w");
      std::fputs("before\n", rptfp);
      Abort("Read error!\n");
    });
    EXPECT_EQ(r.Status, 1);
    EXPECT_EQ(r.Out, "");
    EXPECT_EQ(r.Err, terminal ? string(kRedError) + " - Read error!\n" + kRedAborted
                              : "Error - Read error!\nAborted.\n");
    EXPECT_EQ(ReadFile(report), "before\nRead error!\nAborted.\n");
  }
}

TEST(Messages, AbortCutsAnOverlongTextBeforeItsSuffix) {
  const string arg(5000, 'q');
  TempDir dir;
  const string report = dir / "report.txt";
  RunResult r = RunInChild([&]() -> int {
    SetTerminal(false);
    rptfp = std::fopen(report.c_str(), "w");
    Abort("Invalid command: %s\n", arg.c_str());
  });
  const string text = ("Invalid command: " + arg).substr(0, 1979);
  EXPECT_EQ(r.Status, 1);
  EXPECT_EQ(r.Err, "Error - " + text + "Aborted.\n");
  EXPECT_EQ(ReadFile(report), text + "Aborted.\n");
}

TEST(Messages, AbortFromManyThreadsEndsOnceWithOneWholeMessage) {
  for (int round = 0; round < 20; ++round) {
    RunResult r = RunInChild([] {
      SetTerminal(false);
      std::atomic<bool> go{false};
      std::vector<std::thread> threads;
      for (int i = 0; i < 8; ++i)
        threads.emplace_back([&go, i] {
          while (!go) {
          }
          Abort("worker %d failed: %s\n", i, string(300, 'a' + i).c_str());
        });
      go = true;
      for (auto& t : threads) t.join();
      return 0;
    });
    ASSERT_EQ(r.Status, 1) << "round " << round;
    ASSERT_GE(r.Err.size(), 30u);
    const int who = r.Err[15] - '0';
    ASSERT_TRUE(who >= 0 && who < 8) << r.Err;
    EXPECT_EQ(r.Err, "Error - worker " + std::to_string(who) + " failed: " +
                         string(300, static_cast<char>('a' + who)) + "\nAborted.\n");
  }
}

TEST(Messages, WarnCutsTo1999CharactersOnBothStreams) {
  TempDir dir;
  const string report = dir / "report.txt";
  const string text(2500, 'w');
  RunResult r = RunInChild([&] {
    SetTerminal(false);
    rptfp = std::fopen(report.c_str(), "w");
    Warn("%s", text.c_str());
    return 0;
  });
  EXPECT_EQ(r.Status, 0);
  EXPECT_EQ(r.Err, text.substr(0, 1999));
  EXPECT_EQ(ReadFile(report), text.substr(0, 1999));
}

TEST(Messages, WarnKeepsColourOnlyForATerminalAndNeverInTheReport) {
  for (bool terminal : {false, true}) {
    SCOPED_TRACE(terminal ? "terminal" : "no terminal");
    TempDir dir;
    const string report = dir / "report.txt";
    RunResult r = RunInChild([&] {
      SetTerminal(terminal);
      rptfp = std::fopen(report.c_str(), "w");
      Warn("%s - Seed is not backed up.\n", WarnTag);
      return 0;
    });
    EXPECT_EQ(r.Err, (terminal ? string(kRedWarning) : string("Warning")) +
                         " - Seed is not backed up.\n");
    EXPECT_EQ(ReadFile(report), "Warning - Seed is not backed up.\n");
  }
}

TEST(Messages, InfoReachesTheReportOnlyOnceItIsOpen) {
  TempDir dir;
  const string report = dir / "report.txt";
  RunResult r = RunInChild([&] {
    SetTerminal(false);
    Info("one %d\n", 1);
    InfoRpt("lost\n");
    rptfp = std::fopen(report.c_str(), "w");
    Info("two %s\n", "2");
    InfoRpt("three\n");
    return 0;
  });
  EXPECT_EQ(r.Out, "one 1\ntwo 2\n");
  EXPECT_EQ(ReadFile(report), "two 2\nthree\n");
}

TEST(DeferredWarnings, HeldUntilDumpedAndPlainInTheReport) {
  for (bool terminal : {false, true}) {
    SCOPED_TRACE(terminal ? "terminal" : "no terminal");
    TempDir dir;
    const string report = dir / "report.txt";
    RunResult r = RunInChild([&] {
      SetTerminal(terminal);
      FILE* rpt = std::fopen(report.c_str(), "w");
      PW.DumpWarn(rpt);  // nothing pending: nothing written
      PW.Warn("%s - first %d.\n", WarnTag, 1);
      PW.Warn("%s - second.\n", WarnTag);
      std::fputs("[held]", stderr);
      std::fflush(stderr);
      PW.DumpWarn(rpt);
      PW.DumpWarn(rpt);
      std::fclose(rpt);
      return PW.Len;
    });
    const string tag = terminal ? kRedWarning : "Warning";
    EXPECT_EQ(r.Status, 0);
    EXPECT_EQ(r.Err, "[held]" + tag + " - first 1.\n" + tag + " - second.\n");
    EXPECT_EQ(ReadFile(report), "Warning - first 1.\nWarning - second.\n");
  }
}

TEST(DeferredWarnings, OneCallIsBoundedAndTooManyStopTheRun) {
  RunResult r = RunInChild([] {
    SetTerminal(false);
    PW.Warn("%s", string(20000, 'x').c_str());
    return PW.Len == CPrintWarn::kMaxCall ? 0 : 2;
  });
  EXPECT_EQ(r.Status, 0);

  r = RunInChild([] {
    SetTerminal(false);
    for (int i = 0; i < 1100; ++i) PW.Warn("%s\n", string(99, 'x').c_str());
    return 0;
  });
  EXPECT_EQ(r.Status, 1);
  EXPECT_EQ(r.Err, "Error - Too many warning messages!Aborted.\n");
}

TEST(Messages, InfoNeverWritesColourCodesToTheReportOrANonTerminal) {
  for (bool terminal : {false, true}) {
    SCOPED_TRACE(terminal ? "terminal" : "no terminal");
    TempDir dir;
    const string report = dir / "report.txt";
    RunResult r = RunInChild([&] {
      SetTerminal(terminal);
      rptfp = std::fopen(report.c_str(), "w");
      Info("%s - %s\n", WarnTag, string(3000, 'i').c_str());
      InfoRpt("\033[1;34mblue\033[0m\n");
      return 0;
    });
    EXPECT_EQ(r.Out, (terminal ? string(kRedWarning) : string("Warning")) + " - " +
                         string(3000, 'i') + "\n");
    EXPECT_EQ(ReadFile(report), "Warning - " + string(3000, 'i') + "\nblue\n");
  }
}

// Standard output is flushed before anything goes to standard error, so that a log taking both
// streams ("> log 2>&1") keeps their order: an unfinished progress line comes first.
TEST(Messages, StandardOutputGoesFirstWhenBothStreamsShareAFile) {
  struct Case {
    const char* name;
    std::function<void()> write;
    const char* want;
  } cases[] = {
      {"Warn", [] { Warn("%s - late.\n", WarnTag); }, "G1     Warning - late.\n"},
      {"Abort", [] { Abort("stopped\n"); }, "G1     Error - stopped\nAborted.\n"},
      {"deferred warnings",
       [] {
         PW.Warn("%s - held.\n", WarnTag);
         std::printf("\n");
         PW.DumpWarn(nullptr);
       },
       "G1     \nWarning - held.\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    RunOptions options;
    options.ErrToOut = true;
    RunResult r = RunInChild(
        [&] {
          SetTerminal(false);
          std::printf("G1     ");
          c.write();
          return 0;
        },
        options);
    EXPECT_EQ(r.Out, c.want);
  }
}
