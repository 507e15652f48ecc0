// The manual's list of the stops that end without "Aborted.": the refusals of the output folder,
// lines of their own. Each refusal of the table ends without it, on a last line the manual
// lists; the other stops end with it, on lines it does not list; every text of the list is met.
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <fstream>
#include <functional>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "frame/frame_util.h"
#include "support/other_user.h"
#include "support/run_binary.h"

using namespace orvak_test;
using frame_test::ControlFile;
using std::string;

namespace {

// The quoted texts of the manual's sentence that follows `anchor`, up to the one that ends it.
std::vector<string> QuotedAfter(const string& anchor) {
  std::ifstream in(string(ORVAK_SOURCE_DIR) + "/docs/control-file.md");
  std::stringstream whole;
  whole << in.rdbuf();
  string text;  // the manual wraps its lines: blanks and line ends are one blank
  for (char c : whole.str()) {
    const bool blank = c == ' ' || c == '\n';
    if (!blank || text.empty() || text.back() != ' ') text += blank ? ' ' : c;
  }
  std::vector<string> quoted;
  std::size_t at = text.find(anchor);
  if (at == string::npos) return quoted;
  for (at += anchor.size();;) {
    const std::size_t open = text.find('"', at), close = text.find('"', open + 1);
    if (open == string::npos || close == string::npos) break;
    quoted.push_back(text.substr(open + 1, close - open - 1));
    if (text.compare(close + 1, 1, ".") == 0) break;
    at = close + 1;
  }
  return quoted;
}

// Whether `line` is the manual's `text`, where "..." stands for any text.
bool Matches(const string& text, const string& line) {
  string re;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text.compare(i, 3, "...") == 0) {
      re += ".*";
      i += 2;
      continue;
    }
    if (std::strchr("\\^$.|?*+()[]{}", text[i])) re += '\\';
    re += text[i];
  }
  return std::regex_match(line, std::regex(re));
}

}  // namespace

TEST(ManualFolderStops, TheRefusalsOfTheOutputFolderAloneEndWithoutAborted) {
  const std::vector<string> listed = QuotedAfter("and no \"Aborted.\":");
  ASSERT_GE(listed.size(), 2u) << "the manual no longer lists the stops without \"Aborted.\"";
  // kAsk: without -o, answering "n"; kBusy: another process holds the folder "out"; kDenied:
  // the run's user may not write in "ro"; kLimit: no file may pass 500 bytes.
  enum How { kPlain, kAsk, kBusy, kDenied, kLimit };
  struct Case {
    const char* what;
    bool refusal;                             // a refusal of the output folder
    std::function<int(const TempDir&)> make;  // 0: made
    string folder;                            // output_folder
    string head;                              // statements before the rest of the file
    How how;
  };
  auto none = [](const TempDir&) { return 0; };
  auto out = [](const TempDir& d) { return mkdir((d / "out").c_str(), 0700); };
  const Case cases[] = {
      {"a path through a file", true,
       [](const TempDir& d) {
         d.Write("f", "");
         return 0;
       },
       "f/out", "", kPlain},
      {"a folder to make in a folder the user may not write", true,
       [](const TempDir& d) { return mkdir((d / "ro").c_str(), 0555); }, "ro/out", "", kDenied},
      {"a path through a link to itself", true,
       [](const TempDir& d) { return symlink("loop", (d / "loop").c_str()); }, "loop/out", "",
       kPlain},
      {"the working folder", true, none, "new/..", "", kPlain},
      {"a folder in use by another run", true, out, "out", "", kBusy},
      {"a lock that is a folder", true,
       [out](const TempDir& d) { return out(d) || mkdir((d / "out/run.lck").c_str(), 0700); },
       "out", "", kPlain},
      {"a folder the user does not want cleared", true,
       [out](const TempDir& d) {
         if (out(d) != 0) return -1;
         d.Write("out/old.txt", "mine\n");
         return 0;
       },
       "out", "", kAsk},
      {"a missing seed file", false, none, "out", "seed = \"missing.txt\";\n", kPlain},
      {"the report past the file-size limit", false, none, "out", "", kLimit},
  };
  const OtherUser other({ORVAK_BIN});
  std::set<string> met;
  bool skipped = false;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    ASSERT_EQ(c.make(dir), 0);
    dir.Write("run.prm", ControlFile(c.head, "output_folder = \"" + c.folder + "\";\n"));
    RunOptions opt;
    opt.WorkDir = dir.Path();
    opt.Input = c.how == kAsk ? "n\n" : "";
    opt.FileSizeLimit = c.how == kLimit ? 500 : 0;
    std::vector<string> args = {ORVAK_BIN, "run.prm"};
    if (c.how != kAsk) args.insert(args.begin() + 1, "-o");
    // The superuser may write in every folder: its test runs that row as another user, in a
    // working folder where that user may make the lock of the clock seed.
    if (c.how == kDenied && geteuid() == 0) {
      ASSERT_EQ(chmod(dir.Path().c_str(), 0777), 0);
      if (!other.Ready() || !OtherUser::Reaches(dir.Path())) {
        SkipRow(c.what, other.Ready() ? "user " + std::to_string(OtherUser::kId) +
                                            " cannot reach " + dir.Path()
                                      : other.WhyNot());
        skipped = true;
        continue;
      }
      args[0] = other.Path(ORVAK_BIN);
      const std::vector<string> setpriv = OtherUser::SetprivArgs();
      args.insert(args.begin(), setpriv.begin(), setpriv.end());
      args.insert(args.begin(), "/usr/bin/setpriv");
    }
    int held = -1;
    if (c.how == kBusy) {
      held = open((dir / "out").c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
      ASSERT_EQ(flock(held, LOCK_EX), 0);
    }
    const RunResult r = RunProgram(args[0], {args.begin() + 1, args.end()}, opt);
    if (held >= 0) close(held);
    EXPECT_EQ(r.Status, 1);
    ASSERT_TRUE(frame_test::EndsWith(r.Err, "\n")) << r.Err;

    std::vector<string> lines;  // without the tag
    std::istringstream in(r.Err);
    for (string line; std::getline(in, line);)
      lines.push_back(line.compare(0, 8, "Error - ") == 0 ? line.substr(8) : line);
    auto listedAs = [&listed](const string& line) {
      for (const string& text : listed)
        if (Matches(text, line)) return text;
      return string();
    };
    if (!c.refusal) {
      EXPECT_TRUE(frame_test::EndsWith(r.Err, "Aborted.\n")) << r.Err;
      for (const string& line : lines) EXPECT_EQ(listedAs(line), "") << r.Err;
      continue;
    }
    // The refusal is the last line, and nothing follows it.
    const string text = listedAs(lines.back());
    EXPECT_NE(text, "") << "the manual does not list it:\n" << r.Err;
    EXPECT_EQ(r.Err.find("Aborted"), string::npos) << r.Err;
    met.insert(text);
  }
  for (const string& text : listed)
    if (!met.count(text) && !skipped) ADD_FAILURE() << "no row met \"" << text << "\"";
}
