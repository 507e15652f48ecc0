// Title lines, boxes, the date line and numbers with separators.
#include "foundation/layout.h"

#include <unistd.h>

#include <algorithm>
#include <cstdarg>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "foundation/globals.h"
#include "foundation/messages.h"

const char* const Margin1 = "|";
const char* const Margin2 = "  ";

namespace {

constexpr std::size_t kMaxRows = 100;
constexpr std::size_t kMaxBoxText = 2000;
constexpr std::size_t kFixedRow = 74;

struct SBoxRow {
  std::string Text;   // as printed (colour codes kept on a terminal)
  std::size_t Width;  // printed columns
};

// The box: rows centred in the widest row's width.
void DrawBox(FILE* file, const std::vector<SBoxRow>& rows) {
  std::size_t w = 0;
  for (const SBoxRow& r : rows) w = std::max(w, r.Width);
  std::string line = " ." + std::string(w + 2, '-') + ". \n";
  for (const SBoxRow& r : rows) {
    std::size_t before = (w - r.Width) / 2;
    line += Margin1;
    line += Margin2;
    line += std::string(before, ' ') + r.Text + std::string(w - r.Width - before, ' ');
    line += Margin2;
    line += Margin1;
    line += '\n';
  }
  line += " `" + std::string(w + 2, '-') + "' \n";
  std::fputs(line.c_str(), file);
  std::fflush(file);
}

// One row of PrintTextInBox: colour codes kept (not counted) or dropped.
SBoxRow BoxRow(const std::string& raw, bool terminal) {
  SBoxRow row{"", 0};
  std::size_t i = 0;
  while (i < raw.size()) {
    if (raw[i] == '\033' && i + 1 < raw.size() && raw[i + 1] == '[') {
      std::size_t m = raw.find('m', i + 2);
      if (m == std::string::npos) {
        // An unterminated code ends the search: the rest is plain text.
        row.Text += raw.substr(i);
        row.Width += raw.size() - i;
        break;
      }
      if (m - i + 1 > static_cast<std::size_t>(kMaxColourCode)) Abort("Code: 765428327\n");
      if (terminal) row.Text += raw.substr(i, m - i + 1);
      i = m + 1;
      continue;
    }
    row.Text += raw[i++];
    ++row.Width;
  }
  return row;
}

// Tabs and line ends become blanks, outer blanks go, inner runs of blanks become one. Other
// control characters (a terminal's escape codes among them) are shown in caret notation, "^["
// for the escape character, so that they never reach the file raw and each takes the columns
// it is counted for.
std::string CleanLine(const char* text) {
  if (std::strlen(text) > kMaxBoxText) Abort("Line is too long.\n");
  std::string out;
  for (const char* p = text; *p; ++p) {
    char c = (*p == '\t' || *p == '\n' || *p == '\r') ? ' ' : *p;
    if (c == ' ' && (out.empty() || out.back() == ' ')) continue;
    AppendShown(out, c);
  }
  if (!out.empty() && out.back() == ' ') out.pop_back();
  return out;
}

const char* const kWeekdays[][2] = {{"Sun", "Sunday"},   {"Mon", "Monday"}, {"Tue", "Tuesday"},
                                    {"Wed", "Wednesday"}, {"Thu", "Thursday"}, {"Fri", "Friday"},
                                    {"Sat", "Saturday"}};
const char* const kMonths[][2] = {
    {"Jan", "January"}, {"Feb", "February"}, {"Mar", "March"},     {"Apr", "April"},
    {"May", "May"},     {"Jun", "June"},     {"Jul", "July"},      {"Aug", "August"},
    {"Sep", "September"}, {"Oct", "October"}, {"Nov", "November"}, {"Dec", "December"}};

template <std::size_t N>
const char* FullName(const char* const (&table)[N][2], const char* abbr) {
  for (const auto& e : table)
    if (std::strcmp(e[0], abbr) == 0) return e[1];
  return abbr;
}

char ustr[15][1000];
int ustr_i = 0;

}  // namespace

int AppendShown(std::string& out, char c) {
  if ((c > 0 && c < ' ' && c != '\t' && c != '\n') || c == 0x7f) {
    out += '^';
    out += c == 0x7f ? '?' : static_cast<char>(c + '@');
    return 2;
  }
  out += c;
  return 1;
}

std::size_t CountChars(const std::string& text) {
  std::size_t n = 0;
  for (unsigned char c : text)
    if ((c & 0xC0) != 0x80) ++n;
  return n;
}

void PrintALineFormat1(unsigned long width, char fill, FILE* file, const char* fmt, ...) {
  char text[1000];
  va_list ap;
  va_start(ap, fmt);
  std::vsnprintf(text, sizeof text, fmt, ap);
  va_end(ap);
  unsigned long n = std::strlen(text);
  if (n + 2 > width) {
    Warn("%s - Line is too long (skipped).\n", WarnTag);
    ++NoWarn;
    return;
  }
  unsigned long r = width - n - 2, h = r / 2;
  std::string line(h, fill);
  line += n ? " " + std::string(text) + " " : std::string(2, fill);
  line += std::string(h + (r % 2), fill);
  line += '\n';
  std::fputs(line.c_str(), file);
  std::fflush(file);
}

void PrintTextInBox(unsigned long, const char* text, FILE* file) {
  if (!text) return;
  // The console's stream has no descriptor of the C library's (see console.h).
  bool terminal = isatty(file == stdout ? STDOUT_FILENO : fileno(file)) == 1;
  std::vector<SBoxRow> rows;
  const char* p = text;
  while (*p && rows.size() < kMaxRows) {
    const char* nl = std::strchr(p, '\n');
    std::string raw = nl ? std::string(p, nl) : std::string(p);
    rows.push_back(BoxRow(raw, terminal));
    if (!nl) break;
    p = nl + 1;
  }
  DrawBox(file, rows);
}

void PrintMax40CharInBox(int, FILE* file, const char* text) {
  if (!text) return;
  std::string s = CleanLine(text);
  // Sized by characters, so that a title in UTF-8 fills its box as one in ASCII does; a cut
  // never splits a character.
  if (CountChars(s) > 43) {
    std::size_t end = 0;
    for (std::size_t chars = 0; end < s.size(); ++end) {
      if ((static_cast<unsigned char>(s[end]) & 0xC0) != 0x80 && chars++ == 40) break;
    }
    s = s.substr(0, end) + "...";
  }
  DrawBox(file, {{s, CountChars(s)}});
}

void PrintALineInFixedBox(int, int, FILE* file, const char* text) {
  if (!text) return;
  // Rows are cut and filled by characters, so that a text in UTF-8 gets rows of the box's width.
  std::vector<std::string> s;
  for (char c : CleanLine(text)) {
    if ((static_cast<unsigned char>(c) & 0xC0) == 0x80 && !s.empty())
      s.back() += c;
    else
      s.emplace_back(1, c);
  }
  auto join = [&s](std::size_t from, std::size_t n) {
    std::string out;
    for (std::size_t k = from; k < from + n; ++k) out += s[k];
    return out;
  };
  if (s.size() < kFixedRow) {
    DrawBox(file, {{join(0, s.size()), s.size()}});
    return;
  }
  std::vector<SBoxRow> rows;
  std::size_t pos = 0;
  while (pos < s.size() && rows.size() < kMaxRows) {
    const std::size_t from = pos;
    std::size_t len;
    if (s.size() - pos <= kFixedRow) {
      len = s.size() - pos;
      pos = s.size();
    } else {
      std::size_t brk = 0;  // last break point within the row, 0 = none
      for (std::size_t j = 1; j < kFixedRow; ++j) {
        const std::string& before = s[pos + j - 1];
        if ((before == " " || before == "-") && s[pos + j] != " ") brk = j;
      }
      if (s[pos + kFixedRow] == " ") {
        // A full row followed by a blank: the blank is dropped, also when the row holds no
        // break point, so that no row begins with a blank.
        len = kFixedRow;
        pos += kFixedRow + 1;
      } else if (brk == 0) {
        len = kFixedRow;
        pos += kFixedRow;
      } else {
        // Also for a hyphen right after a full row: keeping it would make the row one column
        // wider than the box, so the word it belongs to moves to the next row.
        len = s[pos + brk - 1] == " " ? brk - 1 : brk;
        pos += brk;
      }
    }
    rows.push_back({join(from, len) + std::string(kFixedRow - len, ' '), kFixedRow});
  }
  DrawBox(file, rows);
}

void PrintDateTime(FILE* file, long time) {
  time_t t = static_cast<time_t>(time);
  char buf[64];
  if (!ctime_r(&t, buf)) return;
  char wday[16], mon[16], day[16], hms[16], year[16];
  if (std::sscanf(buf, "%15s %15s %15s %15s %15s", wday, mon, day, hms, year) != 5) return;
  std::fprintf(file, "%s  %s, %s %s, %s\n", hms, FullName(kWeekdays, wday),
               FullName(kMonths, mon), day, year);
}

const char* FormatNum(unsigned long long n) {
  if (ustr_i >= 15) ustr_i = 0;
  char* out = ustr[ustr_i++];
  char digits[32];
  int len = std::snprintf(digits, sizeof digits, "%llu", n);
  int k = 0;
  for (int i = 0; i < len; ++i) {
    if (i > 0 && (len - i) % 3 == 0) out[k++] = ',';
    out[k++] = digits[i];
  }
  out[k] = '\0';
  return out;
}
