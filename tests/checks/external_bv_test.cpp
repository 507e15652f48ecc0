// The exchange with the user's breeding-value program: the data file, the removal of an old
// answer, the pairs read back, and the stops on answers that cannot be used.
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include <gtest/gtest.h>

#include "breeding/external_bv_unended.h"
#include "bv_world.h"
#include "foundation/globals.h"
#include "foundation/messages.h"
#include "foundation/print_warn.h"
#include "system/console_command.h"
#include "checks_harness.h"
#include "support/stop_text.h"

namespace checks_test {
namespace {

struct SExchange {
  orvak_test::RunResult Run;
  std::string Data;  // data.tmp as the call left it
};

// One InputBV call in a child process working in a fresh folder; the child prints the EBV of
// the animals with IDs 1..9 after the call. `before` is written as my_bv.txt first when given;
// with `fifo`, my_bv.txt is a FIFO instead.
template <class T>
SExchange Exchange(const std::string& command, int g, int first, int last, bool founders,
                   const std::string& before = "", bool fifo = false) {
  orvak_test::TempDir dir;
  if (!before.empty()) dir.Write("my_bv.txt", before);
  if (fifo) {
    EXPECT_EQ(mkfifo((dir / "my_bv.txt").c_str(), 0600), 0);
  }
  orvak_test::RunOptions opt;
  opt.WorkDir = dir.Path();
  SExchange x;
  x.Run = orvak_test::RunInChild(
      [&] {
        SBVWorld<T> w(command);
        w.S->InputBV(g, first, last, founders);
        std::printf("\n");
        for (int id = 1; id <= 9; ++id)
          std::printf("%g ", w.S->Inbred.PedIdx[id]->Rec->EBV);
        return 0;
      },
      opt);
  if (orvak_test::FileExists(dir / "data.tmp")) x.Data = orvak_test::ReadFile(dir / "data.tmp");
  return x;
}

// A command that answers with `text` as my_bv.txt.
std::string Answer(const std::string& text) { return "printf '" + text + "' > my_bv.txt"; }

const std::string kHeader =
    "Progeny Sire    Dam     Flag Sex  G   NMPrg NFPrg F        Homo     Phen      Res       "
    "Polygene  QTL       Inputed_BV\n";
const std::string kUnchanged = "0.1 0.2 0.3 0.4 0.5 0.6 0.7 0.8 -7 ";

template <class T>
class ExternalBV : public ::testing::Test {};
using Widths = ::testing::Types<unsigned char, unsigned short>;
TYPED_TEST_SUITE(ExternalBV, Widths);

TYPED_TEST(ExternalBV, FoundersCallWritesTheFoundersWithTheirParentFlags) {
  const SExchange x = Exchange<TypeParam>(Answer("ID BV\\n"), 1, 0, 0, true);
  EXPECT_EQ(x.Run.Status, 0) << x.Run.Err;
  EXPECT_EQ(x.Data,
            kHeader +
                "1       0       0        S   M   0    1     1     0.000000 0.250000 +1.500000 "
                "-1.000000 -0.500000 +0.375000 +0.100000\n"
                "2       0       0        S   M   0    1     1     0.000000 0.375000       --- "
                "-0.750000 -0.375000 +0.375000 +0.200000\n"
                "3       0       0        D   F   0    1     1     0.000000 0.500000 +0.500000 "
                "-0.500000 -0.250000 +0.375000 +0.300000\n"
                "4       0       0        D   F   0    1     1     0.000000 0.625000 +0.000000 "
                "-0.250000 -0.125000 +0.375000 +0.400000\n");
  // A header-only answer changes nothing and counts nothing.
  EXPECT_EQ(x.Run.Out, ", my_bv 0 rec\n" + kUnchanged);
}

TYPED_TEST(ExternalBV, GenerationCallFlagsParentsAndNewborns) {
  const SExchange x = Exchange<TypeParam>(Answer("ID BV\\n"), 1, 4, 7, false);
  EXPECT_EQ(x.Run.Status, 0) << x.Run.Err;
  std::string flags;
  int lines = 0;
  for (std::size_t at = x.Data.find('\n'); at + 1 < x.Data.size(); at = x.Data.find('\n', at + 1)) {
    flags += x.Data[at + 1 + 25];
    ++lines;
  }
  EXPECT_EQ(lines, 8);
  EXPECT_EQ(flags, "SSDDPPPP");
  EXPECT_NE(x.Data.find("\n6       2       3        P   F   1    0     0     0.125000 0.375000"
                        "       --- +0.250000 +0.125000 +0.375000 +0.600000\n"),
            std::string::npos)
      << x.Data;
}

TEST(ExternalBV, PairsSetAnyPedigreeAnimalAndTheLastOneCounts) {
  // ID 9 belongs to another population; ID 5 is answered twice; 6 and 7 not at all.
  const std::string answer = "animal value\\n5 1.5\\n  8\\t-2\\n\\n5 3.25 9 0.5\\n";
  const SExchange x = Exchange<unsigned char>(Answer(answer), 1, 4, 7, false);
  EXPECT_EQ(x.Run.Status, 0) << x.Run.Err;
  EXPECT_EQ(x.Run.Out, ", my_bv 4 rec\n0.1 0.2 0.3 0.4 3.25 0.6 0.7 -2 0.5 ");
}

TEST(ExternalBV, ValuesUpTo1e100EitherSideAreTaken) {
  const SExchange x =
      Exchange<unsigned char>(Answer("ID BV\\n5 1e100\\n6 -1e100\\n"), 1, 4, 7, false);
  EXPECT_EQ(x.Run.Status, 0) << x.Run.Err;
  EXPECT_EQ(x.Run.Out, ", my_bv 2 rec\n0.1 0.2 0.3 0.4 1e+100 -1e+100 0.7 0.8 -7 ");
}

TEST(ExternalBV, AHeaderOfAnyLengthIsSkippedWhole) {
  // 3000 zeros: any part of them read as a pair would name the animal 0 and stop the run.
  const SExchange x = Exchange<unsigned char>(
      "{ printf '%03000d\\n' 0; printf '7 2.5\\n'; } > my_bv.txt", 1, 4, 7, false);
  EXPECT_EQ(x.Run.Status, 0) << x.Run.Err;
  EXPECT_EQ(x.Run.Out, ", my_bv 1 rec\n0.1 0.2 0.3 0.4 0.5 0.6 2.5 0.8 -7 ");
}

// The first line of an answer is its header. One that reads as records of known animals is an
// answer written without its header, whose first value would be lost: it stops the run. Any
// other first line is skipped, whatever it holds.
TEST(ExternalBV, AFirstLineThatReadsAsRecordsOfKnownAnimalsIsRefused) {
  const std::string kHeaderStop =
      "The first line of [my_bv.txt] is a header line and is skipped, but it reads as the "
      "breeding value of ID %s: write a header line before the first pair.\n";
  auto stop = [&](const char* id) {
    std::string s = kHeaderStop;
    return s.replace(s.find("%s"), 2, id);
  };
  const struct {
    const char* Name;
    std::string Text;
    std::string Stop;  // empty: the first line is skipped and ID 5 gets 1
  } cases[] = {
      {"pairs without a header", "1 0.5\\n2 0.25\\n5 1\\n", stop("1")},
      {"two pairs on the first line", "5 1 6 2\\n5 1\\n", stop("5")},
      {"an animal of another population", "9 -1.5\\n5 1\\n", stop("9")},
      // A UTF-8 byte-order mark is not part of the first line's text.
      {"pairs after a byte-order mark", "\\357\\273\\2771 0.5\\n5 1\\n", stop("1")},
      {"a header of names after a byte-order mark", "\\357\\273\\277ID BV\\n5 1\\n", ""},
      {"a header of names", "ID BV\\n5 1\\n", ""},
      {"identifier 0", "0 1\\n5 1\\n", ""},
      {"identifier without a pedigree entry", "15 1\\n5 1\\n", ""},
      {"a pair and a word", "1 0.5 x\\n5 1\\n", ""},
      {"a value that is not a number", "1 BV\\n5 1\\n", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    const SExchange x = Exchange<unsigned char>(Answer(c.Text), 1, 4, 7, false);
    if (!c.Stop.empty()) {
      EXPECT_EQ(x.Run.Status, 1);
      EXPECT_EQ(x.Run.Err, AbortText(c.Stop));
      continue;
    }
    EXPECT_EQ(x.Run.Status, 0) << x.Run.Err;
    EXPECT_EQ(x.Run.Out, ", my_bv 1 rec\n0.1 0.2 0.3 0.4 1 0.6 0.7 0.8 -7 ");
  }
}

TEST(ExternalBV, AnOldAnswerIsRemovedBeforeTheCommandRuns) {
  // The command answers nothing: the old file must not be taken for its answer, and a FIFO
  // under the name is removed too, neither waited for nor refused.
  for (const bool fifo : {false, true}) {
    SCOPED_TRACE(fifo ? "FIFO" : "regular file");
    const SExchange x =
        Exchange<unsigned char>("true", 1, 4, 7, false, fifo ? "" : "ID BV\n5 99\n", fifo);
    EXPECT_EQ(x.Run.Status, 1);
    EXPECT_EQ(x.Run.Err, AbortText("Could not open [my_bv.txt]; No such file or directory\n"));
    EXPECT_EQ(x.Run.Out.find("my_bv"), std::string::npos);
  }
}

// A command that fails is warned about (deferred and counted) with its exit status, and what
// it answered is still read. A status above 128 + the highest signal number is no signal's.
TEST(ExternalBV, AFailedCommandIsWarnedAndItsAnswerRead) {
  const struct {
    const char* Tail;
    const char* How;
  } cases[] = {
      {"; exit 3", "status 3"}, {"; exit 128", "status 128"}, {"; exit 255", "status 255"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Tail);
    const std::string command = Answer("ID BV\\n7 2.5\\n") + c.Tail;
    orvak_test::TempDir dir;
    orvak_test::RunOptions opt;
    opt.WorkDir = dir.Path();
    const auto run = orvak_test::RunInChild(
        [&] {
          SBVWorld<unsigned char> w(command);
          NoWarn = 0;
          w.S->InputBV(1, 4, 7, false);
          // Ends the progress line the call continued, as the generation's end would.
          Progress(" %d warning(s), EBV %g\n", NoWarn, w.S->Inbred.PedIdx[7]->Rec->EBV);
          PW.DumpWarn(nullptr);
          return 0;
        },
        opt);
    EXPECT_EQ(run.Status, 0) << run.Err;
    EXPECT_EQ(run.Out, ", my_bv 1 rec 1 warning(s), EBV 2.5\n");
    EXPECT_EQ(run.Err, "Warning - The command [" + command + "] of external_bv ended with " +
                           c.How + ".\n");
  }
}

// A command ended by a signal may have answered for part of the animals only: the run stops
// without reading the answer. The shell reports a program that a signal ended as status 128 + n.
TEST(ExternalBV, ACommandEndedByASignalStopsTheRun) {
  const struct {
    const char* Tail;
    const char* Signal;
  } cases[] = {
      {"; kill -9 $$", "9 (Killed)"},
      {"; kill -TERM $$", "15 (Terminated)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Tail);
    const std::string command = Answer("ID BV\\n7 2.5\\n") + c.Tail;
    const SExchange x = Exchange<unsigned char>(command, 1, 4, 7, false);
    EXPECT_EQ(x.Run.Status, 1);
    EXPECT_EQ(x.Run.Err, AbortText("The command [" + command + "] of external_bv was ended by "
                                   "signal " + c.Signal + "; its answer is not used.\n"));
  }
  // No signal came: the status is what a shell reports for one, and the message says so.
  const std::string command = Answer("ID BV\\n7 2.5\\n") + "; exit 153";
  const SExchange x = Exchange<unsigned char>(command, 1, 4, 7, false);
  EXPECT_EQ(x.Run.Status, 1);
  EXPECT_EQ(x.Run.Err, AbortText("The command [" + command + "] of external_bv exited with "
                                 "status 153, which a shell reports for signal 25 (File size "
                                 "limit exceeded); its answer is not used.\n"));
}

// The wait statuses taken for a signal's end: a signal's own, and the exit statuses 129 to
// 128 + the highest signal, which a shell reports for a program that a signal ended.
TEST(ExternalBV, EndingSignalTellsASignalsEndFromAnExitStatus) {
  const struct {
    const char* Name;
    int Status;
    int Signal;
  } cases[] = {
      {"killed", SIGKILL, SIGKILL},
      {"terminated", SIGTERM, SIGTERM},
      {"hung up", SIGHUP, SIGHUP},
      {"exit 0", W_EXITCODE(0, 0), 0},
      {"exit 1", W_EXITCODE(1, 0), 0},
      {"exit 128", W_EXITCODE(128, 0), 0},
      {"exit 129", W_EXITCODE(129, 0), 1},
      {"exit 137", W_EXITCODE(137, 0), 9},
      {"exit 192", W_EXITCODE(192, 0), 64},
      {"exit 193", W_EXITCODE(193, 0), 0},
      {"exit 255", W_EXITCODE(255, 0), 0},
  };
  for (const auto& c : cases) EXPECT_EQ(EndingSignal(c.Status), c.Signal) << c.Name;
}

// Programs that could not be ended are named, the first ones listed, the rest counted.
TEST(ExternalBV, ProgramsThatCouldNotBeEndedAreNamedAndCounted) {
  const struct {
    int More;
    const char* Counted;  // the counting warning; "" for none
  } cases[] = {
      {0, ""},
      {1, "Warning - 1 more program that the command [bv] of external_bv left running could not "
          "be ended.\n"},
      {5, "Warning - 5 more programs that the command [bv] of external_bv left running could "
          "not be ended.\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.More);
    const auto run = orvak_test::RunInChild([&] {
      orvak_test::PlainTags();
      SUnended unended;
      unended.Listed = {"12 (keep_root)", "13 (sudo)"};
      unended.More = c.More;
      NoWarn = 0;
      WarnUnended(unended, "bv");
      PW.DumpWarn(nullptr);
      std::printf("%d", NoWarn);
      return 0;
    });
    EXPECT_EQ(run.Err,
              std::string("Warning - The program 12 (keep_root) that the command [bv] of "
                          "external_bv left running could not be ended.\n"
                          "Warning - The program 13 (sudo) that the command [bv] of external_bv "
                          "left running could not be ended.\n") +
                  c.Counted);
    EXPECT_EQ(run.Out, std::to_string(c.More > 0 ? 3 : 2));
  }
}

// The warning of a command that failed comes before the stop that its answer causes.
TEST(ExternalBV, AFailedCommandIsWarnedBeforeTheStopItsAnswerCauses) {
  const struct {
    std::string Command;
    std::string Stop;
  } cases[] = {
      {"exit 3", "Could not open [my_bv.txt]; No such file or directory\n"},
      {"printf 'ID BV\\n5 1' > my_bv.txt; exit 3",
       "Last line of file \"my_bv.txt\" ends without a newline.\n"},
      {Answer("ID BV\\n5 x\\n") + "; exit 3",
       "Could not read an ID and a breeding value in [my_bv.txt] after 0 pair(s).\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Command);
    const SExchange x = Exchange<unsigned char>(c.Command, 1, 4, 7, false);
    EXPECT_EQ(x.Run.Status, 1);
    EXPECT_EQ(x.Run.Err, "Warning - The command [" + c.Command +
                             "] of external_bv ended with status 3.\n" + AbortText(c.Stop));
  }
}

// The command's output is passed on whole, however much it prints and however late: the run
// neither waits for the command while its pipes are full nor takes an empty pipe for its end.
TEST(ExternalBV, ACommandThatPrintsMuchOrLateIsPassedOnWhole) {
  const struct {
    const char* Name;
    std::string Command;
    std::string Out, Err;  // the command's part of the streams
  } cases[] = {
      {"2 MB on standard output", "head -c 2000000 /dev/zero | tr '\\0' x; " + Answer("ID BV\\n"),
       std::string(2000000, 'x'), ""},
      {"2 MB on standard error",
       "head -c 2000000 /dev/zero | tr '\\0' y >&2; " + Answer("ID BV\\n"), "",
       std::string(2000000, 'y')},
      // Each pipe stays empty for a while before the command prints on it.
      {"late on both streams",
       Answer("ID BV\\n") + "; sleep 0.3; echo late; sleep 0.3; echo err >&2",
       "late\n", "err\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    orvak_test::TempDir dir;
    orvak_test::RunOptions opt;
    opt.WorkDir = dir.Path();
    opt.TimeoutSeconds = 60;  // a run that waits for the command while its pipe is full hangs
    const auto run = orvak_test::RunInChild(
        [&] {
          SBVWorld<unsigned char> w(c.Command);
          w.S->InputBV(1, 4, 7, false);
          std::printf("\n");
          return 0;
        },
        opt);
    EXPECT_EQ(run.Status, 0) << run.Err.substr(0, 200);
    EXPECT_TRUE(run.Out == c.Out + ", my_bv 0 rec\n") << run.Out.substr(0, 200);
    EXPECT_TRUE(run.Err == c.Err) << run.Err.substr(0, 200);
  }
}

// A standard input that is a terminal other than the run's controlling terminal, where nobody
// answers, would keep the command waiting for ever: it reads an empty standard input instead.
TEST(ExternalBV, ACommandReadsNoTerminal) {
  orvak_test::TempDir dir;
  orvak_test::RunOptions opt;
  opt.WorkDir = dir.Path();
  opt.TimeoutSeconds = 30;  // the command waits for the terminal's input
  const auto run = orvak_test::RunInChild(
      [&] {
        const int master = posix_openpt(O_RDWR | O_NOCTTY);
        if (master < 0 || grantpt(master) != 0 || unlockpt(master) != 0) return 2;
        const int terminal = open(ptsname(master), O_RDWR | O_NOCTTY);
        if (terminal < 0 || dup2(terminal, 0) != 0) return 3;
        SBVWorld<unsigned char> w("read line; echo read $?; " + Answer("ID BV\\n"));
        w.S->InputBV(1, 4, 7, false);
        std::printf("\n");
        return 0;
      },
      opt);
  EXPECT_EQ(run.Status, 0) << run.Err;
  EXPECT_EQ(run.Out, "read 1\n, my_bv 0 rec\n");
}

struct BadAnswer {
  const char* Name;
  std::string Text;
  std::string Stop;
};

TEST(ExternalBV, UnusableAnswersStopTheRun) {
  const BadAnswer cases[] = {
      {"identifier 0", "ID BV\\n5 1\\n0 1\\n",
       "ID 0 does not exist in the simulated data set!!! Max=9\n"},
      {"negative identifier", "ID BV\\n-3 1\\n",
       "ID -3 does not exist in the simulated data set!!! Max=9\n"},
      {"identifier beyond the pedigree's room", "ID BV\\n100000 1\\n",
       "ID 100000 does not exist in the simulated data set!!! Max=9\n"},
      {"identifier without a pedigree entry", "ID BV\\n15 1\\n",
       "ID 15 does not exist in the simulated data set!!! Max=9\n"},
      {"value that is not a number", "ID BV\\n5 1\\n6 abc\\n",
       "Could not read an ID and a breeding value in [my_bv.txt] after 1 pair(s).\n"},
      {"identifier without a value", "ID BV\\n5 1\\n6\\n",
       "Could not read an ID and a breeding value in [my_bv.txt] after 1 pair(s).\n"},
      // Read as (1, .0) and (3, .3987), it would put values on the wrong animals.
      {"identifier with a decimal point", "ID BV\\n1.0 3.3987\\n",
       "Could not read an ID and a breeding value in [my_bv.txt] after 0 pair(s).\n"},
      {"identifier with an exponent", "ID BV\\n5 1\\n6e0 1\\n",
       "Could not read an ID and a breeding value in [my_bv.txt] after 1 pair(s).\n"},
      {"identifier too large for any integer", "ID BV\\n99999999999999999999 1\\n",
       "Could not read an ID and a breeding value in [my_bv.txt] after 0 pair(s).\n"},
      {"value nan", "ID BV\\n5 1\\n6 nan\\n",
       "Could not read an ID and a breeding value in [my_bv.txt] after 1 pair(s).\n"},
      {"value -inf", "ID BV\\n5 -inf\\n",
       "Could not read an ID and a breeding value in [my_bv.txt] after 0 pair(s).\n"},
      {"value beyond the range of a double", "ID BV\\n5 1\\n7 2\\n6 1e999\\n",
       "Could not read an ID and a breeding value in [my_bv.txt] after 2 pair(s).\n"},
      // A NUL byte would end the word: "5\0007" would be read as 5.
      {"NUL byte inside an identifier", "ID BV\\n5\\0007 2.5\\n",
       "Line 2 of [my_bv.txt] holds a NUL byte.\n"},
      {"NUL byte in the header", "ID\\000 BV\\n5 1\\n",
       "Line 1 of [my_bv.txt] holds a NUL byte.\n"},
      {"value followed by letters", "ID BV\\n5 1.5x\\n",
       "Could not read an ID and a breeding value in [my_bv.txt] after 0 pair(s).\n"},
      // Finite, but their squares would overflow the statistics.
      {"value 1e308", "ID BV\\n5 1\\n6 1e308\\n",
       "Breeding value 1e308 of ID 6 in [my_bv.txt] is out of range: its size must not exceed "
       "1e100.\n"},
      {"value just beyond -1e100", "ID BV\\n7 -1.0000001e100\\n",
       "Breeding value -1.0000001e100 of ID 7 in [my_bv.txt] is out of range: its size must not "
       "exceed 1e100.\n"},
  };
  for (const BadAnswer& c : cases) {
    SCOPED_TRACE(c.Name);
    const SExchange x = Exchange<unsigned char>(Answer(c.Text), 1, 4, 7, false);
    EXPECT_EQ(x.Run.Status, 1);
    EXPECT_EQ(x.Run.Err, AbortText(c.Stop));
  }
}

TEST(ExternalBV, GenerationBelowOneStops) {
  const SExchange x = Exchange<unsigned char>(Answer("ID BV\\n"), 0, 4, 7, false);
  EXPECT_EQ(x.Run.Status, 1);
  EXPECT_EQ(x.Run.Err, AbortText("Incorrect generation number in InputBV function.\n"));
  EXPECT_EQ(x.Data, "");
}

}  // namespace
}  // namespace checks_test
