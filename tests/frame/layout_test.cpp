// Title lines, boxes, the date line, number separators and elapsed times.
#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <ctime>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "foundation/globals.h"
#include "foundation/layout.h"
#include "foundation/my_time.h"
#include "frame/frame_util.h"
#include "support/run_binary.h"

using frame_test::CaptureFile;
using std::string;

namespace {

// Columns of a UTF-8 text on a terminal (every character here takes one).
std::size_t Columns(const string& text) {
  std::size_t n = 0;
  for (unsigned char c : text) n += (c & 0xC0) != 0x80;
  return n;
}

string Box(const std::vector<string>& rows) {
  std::size_t w = 0;
  for (const string& r : rows) w = std::max(w, Columns(r));
  string out = " ." + string(w + 2, '-') + ". \n";
  for (const string& r : rows) out += "|  " + r + string(w - Columns(r), ' ') + "  |\n";
  return out + " `" + string(w + 2, '-') + "' \n";
}

}  // namespace

struct LineCase {
  unsigned long width;
  char fill;
  const char* title;
  const char* want;  // nullptr: skipped with a warning
};

const LineCase kLineCases[] = {
    {60, '~', "Replicate   1",
     "~~~~~~~~~~~~~~~~~~~~~~ Replicate   1 ~~~~~~~~~~~~~~~~~~~~~~~\n"},
    {40, '-', "Crossover output", "----------- Crossover output -----------\n"},
    {10, '-', "12345678", " 12345678 \n"},     // width - 2: no fill at all
    {10, '-', "123456789", nullptr},           // width - 1
    {10, '-', "1234567890", nullptr},          // width
    {10, '*', "", "**********\n"},            // empty title: fill only
    {11, '=', "", "===========\n"},
};

TEST(Layout, TitleLinesAreCentredOrSkippedWithAWarning) {
  for (const LineCase& c : kLineCases) {
    SCOPED_TRACE(string("title \"") + c.title + "\" width " + std::to_string(c.width));
    int before = NoWarn;
    testing::internal::CaptureStderr();
    string got =
        CaptureFile([&](FILE* f) { PrintALineFormat1(c.width, c.fill, f, "%s", c.title); });
    string err = testing::internal::GetCapturedStderr();
    if (c.want) {
      EXPECT_EQ(got, c.want);
      EXPECT_EQ(got.size(), c.width + 1);
      EXPECT_EQ(err, "");
      EXPECT_EQ(NoWarn, before);
    } else {
      EXPECT_EQ(got, "");
      EXPECT_EQ(err, string(WarnTag) + " - Line is too long (skipped).\n");
      EXPECT_EQ(NoWarn, before + 1);
    }
  }
}

TEST(Layout, TextBoxCentresRowsAndDropsColourCodesOffTerminal) {
  struct Case {
    const char* text;
    string want;
  } cases[] = {
      {"ab\n\nlonger\n", " .--------. \n|    ab    |\n|          |\n|  longer  |\n `--------' \n"},
      // text after the last newline is a row; colour codes are neither printed nor counted
      {"\033[0;32mab\033[0m\nxyz", Box({"ab ", "xyz"})},
      {"a\nbcd\n", Box({" a ", "bcd"})},
      // an escape without its "m" is plain text
      {"x\033[12\n", Box({"x\033[12"})},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(CaptureFile([&](FILE* f) { PrintTextInBox(0, c.text, f); }), c.want);
  }
  EXPECT_EQ(CaptureFile([](FILE* f) { PrintTextInBox(0, nullptr, f); }), "");
}

TEST(Layout, TextBoxKeepsColourCodesOnATerminalAtTheSameWidth) {
  int master = posix_openpt(O_RDWR | O_NOCTTY);
  ASSERT_GE(master, 0);
  ASSERT_EQ(grantpt(master), 0);
  ASSERT_EQ(unlockpt(master), 0);
  int slave = open(ptsname(master), O_RDWR | O_NOCTTY);
  ASSERT_GE(slave, 0);
  termios tio;
  ASSERT_EQ(tcgetattr(slave, &tio), 0);
  tio.c_oflag &= ~static_cast<tcflag_t>(OPOST);
  tcsetattr(slave, TCSANOW, &tio);
  FILE* term = fdopen(slave, "w");
  const char* text = "\033[0;32m( \033[0m\033[1;34mO\033[0m\033[0;32m )\033[0m\nlonger row\n";
  PrintTextInBox(0, text, term);
  std::fclose(term);
  string got;
  char buf[4096];
  ssize_t n;
  while ((n = read(master, buf, sizeof buf)) > 0) got.append(buf, static_cast<size_t>(n));
  close(master);
  EXPECT_NE(got.find("\033[1;34mO\033[0m"), string::npos);
  EXPECT_EQ(frame_test::StripEscapes(got),
            CaptureFile([&](FILE* f) { PrintTextInBox(0, text, f); }));
  EXPECT_EQ(frame_test::StripEscapes(got), Box({"  ( O )   ", "longer row"}));
}

TEST(LayoutDeathTest, OverlongColourCodeInABoxStops) {
  EXPECT_EXIT(PrintTextInBox(0, "\033[0;31;42;1mX\n", stdout), testing::ExitedWithCode(1),
              "Code: 765428327\n");
}

TEST(Layout, OneLineBoxCutsLongTitlesAndCleansBlanks) {
  const string s43(43, 't'), s44(44, 'u'), s45 = "A title of forty-five characters for the box";
  ASSERT_EQ(s45.size() + 1, 45u);
  string e43;  // 43 times the two bytes of e with an acute accent
  for (int i = 0; i < 43; ++i) e43 += "\xc3\xa9";
  struct Case {
    string text, row;
  } cases[] = {
      {s43, s43},
      {s44, string(40, 'u') + "..."},
      {s45 + "!", s45.substr(0, 40) + "..."},
      {"  a\tb \n\r c  ", "a b c"},
      {"", ""},
      // Control characters never reach the file raw; each shows as the two columns it takes.
      {"\033[31mRed\033[0m herd\a", "^[[31mRed^[[0m herd^G"},
      {"del\x7f \x01x", "del^? ^Ax"},
      {"\xc3\xa9t\xc3\xa9", "\xc3\xa9t\xc3\xa9"},  // bytes of a UTF-8 text stay
      // UTF-8 is sized and cut by characters, never inside one.
      {e43, e43},
      {e43 + "\xc3\xa9", e43.substr(0, 80) + "..."},
      {"Z\xc3\xbcrich " + s44, "Z\xc3\xbcrich " + string(33, 'u') + "..."},
      {string(38, 'e') + "\033[0m", string(38, 'e') + "^[[0m"},  // 43 columns: whole
      {string(39, 'e') + "\033[0m", string(39, 'e') + "^..."},   // 44: cut to 40 and "..."
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(CaptureFile([&](FILE* f) { PrintMax40CharInBox(0, f, c.text.c_str()); }),
              Box({c.row}));
  }
}

TEST(LayoutDeathTest, BoxTextOver2000CharactersStops) {
  const string text(2001, 'x');
  EXPECT_EXIT(PrintMax40CharInBox(0, stdout, text.c_str()), testing::ExitedWithCode(1),
              "Line is too long.\n");
  EXPECT_EXIT(PrintALineInFixedBox(0, 0, stdout, text.c_str()), testing::ExitedWithCode(1),
              "Line is too long.\n");
}

TEST(Layout, FixedBoxWrapsAtBlanksAndHyphens) {
  const string x70(70, 'x'), y8(8, 'y');
  string e70;  // 70 times the two bytes of e with an acute accent
  for (int i = 0; i < 70; ++i) e70 += "\xc3\xa9";
  auto pad = [](const string& s) { return s + string(74 - Columns(s), ' '); };
  struct Case {
    const char* name;
    string text;
    std::vector<string> rows;
  } cases[] = {
      {"short text, own width", string(73, 'a'), {string(73, 'a')}},
      {"74 characters, one row", string(74, 'a'), {string(74, 'a')}},
      {"no break point", string(100, 'a'), {string(74, 'a'), pad(string(26, 'a'))}},
      {"blank after a full row", string(74, 'a') + " bbb", {string(74, 'a'), pad("bbb")}},
      {"break at the last blank", x70 + " " + y8, {pad(x70), pad(y8)}},
      {"break after a hyphen", x70 + "-" + y8, {pad(x70 + "-"), pad(y8)}},
      {"hyphen right after a full row", string(60, 'x') + " " + string(13, 'y') + "-zz",
       {pad(string(60, 'x')), pad(string(13, 'y') + "-zz")}},
      {"control characters in caret notation", "\033[1mBold\033[0m title",
       {"^[[1mBold^[[0m title"}},
      // UTF-8 is cut and filled by characters.
      {"UTF-8 in its own width", "Z\xc3\xbcrich", {"Z\xc3\xbcrich"}},
      {"UTF-8 over two rows", e70 + " " + y8, {e70 + string(4, ' '), pad(y8)}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    string got = CaptureFile([&](FILE* f) { PrintALineInFixedBox(0, 0, f, c.text.c_str()); });
    EXPECT_EQ(got, Box(c.rows));
  }
  // a 73-character text gives a box 79 columns wide, 74 characters one 80 columns wide
  string box73 =
      CaptureFile([](FILE* f) { PrintALineInFixedBox(0, 0, f, string(73, 'a').c_str()); });
  EXPECT_EQ(box73.find('\n'), 79u);
}

TEST(Layout, FixedBoxKeepsEveryWordOfALongText) {
  string text;
  for (int i = 0; text.size() < 1900; ++i)
    text += (i % 7 == 3 ? "well-known" : "word" + std::to_string(i * 37 % 1000)) + " ";
  text.pop_back();
  string got = CaptureFile([&](FILE* f) { PrintALineInFixedBox(0, 0, f, text.c_str()); });
  string joined;
  std::size_t pos = got.find('\n') + 1;
  for (std::size_t end; (end = got.find('\n', pos)) != string::npos; pos = end + 1) {
    string line = got.substr(pos, end - pos);
    if (line[0] != '|') break;
    ASSERT_EQ(line.size(), 80u);
    string row = line.substr(3, 74);
    row.erase(row.find_last_not_of(' ') + 1);
    if (!joined.empty() && joined.back() != '-') joined += ' ';
    joined += row;
  }
  EXPECT_EQ(joined, text);
}

TEST(Layout, DateLineSpellsOutWeekdayAndMonth) {
  setenv("TZ", "UTC", 1);
  tzset();
  struct Case {
    long t;
    const char* want;
  } cases[] = {
      {0, "00:00:00  Thursday, January 1, 1970\n"},
      {1700000000, "22:13:20  Tuesday, November 14, 2023\n"},
      {951782400, "00:00:00  Tuesday, February 29, 2000\n"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(CaptureFile([&](FILE* f) { PrintDateTime(f, c.t); }), c.want);
}

TEST(Layout, FormatNumGroupsDigitsByThree) {
  struct Case {
    unsigned long long n;
    const char* want;
  } cases[] = {{0, "0"},
               {999, "999"},
               {1000, "1,000"},
               {123456, "123,456"},
               {1234567, "1,234,567"},
               {ULLONG_MAX, "18,446,744,073,709,551,615"}};
  for (const Case& c : cases) EXPECT_STREQ(FormatNum(c.n), c.want);
}

TEST(Layout, FormatNumResultsStayValidForFifteenCalls) {
  std::vector<const char*> r;
  for (int i = 0; i < 15; ++i) r.push_back(FormatNum(1000ULL * i));
  for (int i = 0; i < 15; ++i) EXPECT_EQ(string(r[i]), i ? std::to_string(i) + ",000" : "0");
  FormatNum(7);
  EXPECT_STREQ(r[0], "7");  // the sixteenth call reuses the first buffer
}

TEST(Timing, ElapsedTimeText) {
  struct Case {
    long long s;
    const char* want;
  } cases[] = {{0, "00:00:00"},    {59, "00:00:59"},     {60, "00:01:00"},
               {3599, "00:59:59"}, {3600, "01:00:00"},   {86399, "23:59:59"},
               {90061, "25:01:01"}, {360000, "100:00:00"}};
  char text[200];
  for (const Case& c : cases) {
    FormatElapsed(c.s, text, sizeof text);
    EXPECT_STREQ(text, c.want);
  }
}

TEST(Timing, PrintTimeWritesCaptionAndTimeToConsoleAndReport) {
  CMyTime timer;
  string rpt;
  testing::internal::CaptureStdout();
  rpt = CaptureFile([&](FILE* f) { timer.PrintTime(f, stdout, "Overall time : "); });
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "Overall time : 00:00:00\n");
  EXPECT_EQ(rpt, "Overall time : 00:00:00\n");
  EXPECT_STREQ(timer.Text, "00:00:00");
}
