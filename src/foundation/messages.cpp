// Console, report and fatal-error output.
#include "foundation/messages.h"

#include <unistd.h>

#include <atomic>
#include <cstdarg>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "foundation/abort_end.h"
#include "foundation/console.h"
#include "foundation/globals.h"

namespace {

constexpr std::size_t kWarnBuf = 2000;
// ESC "[0;31mAborted" ESC "[0m.\n": 20 characters, so the text itself may take 1979.
const char kAbortSuffix[] = "\033[0;31mAborted\033[0m.\n";
constexpr std::size_t kAbortText = kWarnBuf - (sizeof kAbortSuffix - 1) - 1;

// Removes colour codes in place. Returns 0, or the code of the fault found (the text is then
// partly cleaned).
long StripColourCodes(char* text) {
  char* p = text;
  while ((p = std::strstr(p, "\033[")) != nullptr) {
    char* m = std::strchr(p + 2, 'm');
    if (m == nullptr) return 765428330;
    std::size_t len = static_cast<std::size_t>(m - p) + 1;
    if (len > static_cast<std::size_t>(kMaxColourCode)) return 765428329;
    std::memmove(p, m + 1, std::strlen(m + 1) + 1);
  }
  return 0;
}

void WriteAll(int fd, const char* text, std::size_t len) {
  while (len > 0) {
    ssize_t n = ::write(fd, text, len);
    if (n < 0) return;
    text += n;
    len -= static_cast<std::size_t>(n);
  }
}

enum class Route { Info, Report, Warn };
struct SHeldText {
  Route To;
  std::string Text;
};
// Standard output holds an unfinished progress line. Abort may read it on a worker thread.
std::atomic<bool> progressOpen{false};

bool holding = false;
std::vector<SHeldText> held;

// Keeps the text when messages are held; false when it is to be written now.
bool Held(Route to, const std::string& text) {
  if (!holding) return false;
  held.push_back({to, text});
  return true;
}

}  // namespace

void RemoveColourCodes(char* text) {
  long code = StripColourCodes(text);
  if (code != 0) Abort("Code: %ld\n", code);
}

namespace {

// Formats without a bound on the length.
std::string Format(const char* fmt, va_list ap) {
  char small[1024];
  va_list again;
  va_copy(again, ap);
  int n = std::vsnprintf(small, sizeof small, fmt, ap);
  if (n < 0) n = 0;
  std::string out;
  if (static_cast<std::size_t>(n) < sizeof small) {
    out.assign(small, static_cast<std::size_t>(n));
  } else {
    out.resize(static_cast<std::size_t>(n) + 1);
    std::vsnprintf(&out[0], out.size(), fmt, again);
    out.resize(static_cast<std::size_t>(n));
  }
  va_end(again);
  return out;
}

// Colour codes never reach the report, nor a console that is not a terminal. A text that is
// written as information is not worth stopping the run for: a broken code stays as it is.
void WritePlain(std::string text, FILE* file) {
  if (text.find("\033[") != std::string::npos) {
    StripColourCodes(&text[0]);
    text.resize(std::strlen(text.c_str()));
  }
  std::fputs(text.c_str(), file);
}

}  // namespace

void Progress(const char* fmt, ...) {
  va_list ap;
  va_start(ap, fmt);
  const std::string text = Format(fmt, ap);
  va_end(ap);
  if (text.empty()) return;
  std::fwrite(text.data(), 1, text.size(), stdout);
  std::fflush(stdout);
  progressOpen = text.back() != '\n';
  DropBrokenConsole();
}

void EndProgressLine() {
  if (!progressOpen.exchange(false)) return;
  std::fputc('\n', stdout);
  std::fflush(stdout);
  DropBrokenConsole();
}

void Info(const char* fmt, ...) {
  va_list ap;
  va_start(ap, fmt);
  const std::string text = Format(fmt, ap);
  va_end(ap);
  if (Held(Route::Info, text)) return;
  EndProgressLine();
  // The report first: when it cannot take the text (the run then stops), the console does not
  // show it either, so a completion line never stands above the error.
  if (rptfp) {
    WritePlain(text, rptfp);
    std::fflush(rptfp);
  }
  if (IsTerminal)
    std::fwrite(text.data(), 1, text.size(), stdout);
  else
    WritePlain(text, stdout);
  DropBrokenConsole();
}

void InfoRpt(const char* fmt, ...) {
  if (!rptfp && !holding) return;
  va_list ap;
  va_start(ap, fmt);
  const std::string text = Format(fmt, ap);
  va_end(ap);
  if (Held(Route::Report, text)) return;
  WritePlain(text, rptfp);
  std::fflush(rptfp);
}

void Write2Report(char* text) {
  if (!rptfp || !text) return;
  RemoveColourCodes(text);
  std::fputs(text, rptfp);
}

void Warn(const char* fmt, ...) {
  char buf[kWarnBuf];
  va_list ap;
  va_start(ap, fmt);
  std::vsnprintf(buf, sizeof buf, fmt, ap);
  va_end(ap);
  if (Held(Route::Warn, buf)) return;
  EndProgressLine();
  if (!IsTerminal) RemoveColourCodes(buf);
  std::fflush(stdout);  // the console keeps the order of both streams, also when merged
  std::fputs(buf, stderr);
  Write2Report(buf);
  DropBrokenConsole();
}

void HoldMessages(bool on) { holding = on; }

void WriteHeldMessages() {
  holding = false;
  std::vector<SHeldText> texts;
  texts.swap(held);
  for (const SHeldText& t : texts) {
    switch (t.To) {
      case Route::Info: Info("%s", t.Text.c_str()); break;
      case Route::Report: InfoRpt("%s", t.Text.c_str()); break;
      case Route::Warn: Warn("%s", t.Text.c_str()); break;
    }
  }
}

void Abort(const char* fmt, ...) {
  ClaimAbort();
  // What the checks found before the stop comes first.
  if (!held.empty()) WriteHeldMessages();

  char buf[kWarnBuf];
  va_list ap;
  va_start(ap, fmt);
  std::vsnprintf(buf, kAbortText + 1, fmt, ap);
  va_end(ap);
  std::strcat(buf, kAbortSuffix);
  if (!IsTerminal) {
    long code = StripColourCodes(buf);
    if (code != 0) {
      // The text itself holds a broken colour code: report that instead.
      std::snprintf(buf, sizeof buf, "Code: %ld\n%s", code, kAbortSuffix);
      StripColourCodes(buf);
    }
  }

  // The whole message in one write, on a line of its own, after anything still buffered for
  // standard output and standard error.
  EndProgressLine();
  std::fflush(stdout);
  std::fflush(stderr);
  std::string line = std::string(ErrorTag) + " - " + buf;
  WriteAll(2, line.data(), line.size());

  if (rptfp) {
    long code = StripColourCodes(buf);
    if (code != 0) std::snprintf(buf, sizeof buf, "Code: %ld\nAborted.\n", code);
    std::fputs(buf, rptfp);
  }
  EndAbort();
}
