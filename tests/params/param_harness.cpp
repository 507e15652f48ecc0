#include "param_harness.h"


#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <utility>

#include "foundation/globals.h"
#include "support/read_control.h"
#include "support/run_binary.h"
#include "support/stop_text.h"

namespace param_test {

std::string SFile::Text() const {
  std::string t = Global + "begin_hp;\n" + Hp + "end_hp;\n" + Pops + "begin_genome;\n" + Genome +
                  Chroms + "end_genome;\n";
  if (!Output.empty()) t += "begin_output;\n" + Output + "end_output;\n";
  return t;
}

namespace {

// The marks of tokens the grammar refused ("" when none).
std::string Marks(const CLex& lex) {
  std::string marks;
  for (const SCom* t = lex.Head; t; t = t->Next)
    if (t->ErrCode != 0)
      marks += "line " + std::to_string(t->Line) + " '" + t->Text + "' code " +
               std::to_string(t->ErrCode) + "\n";
  if (lex.NoErr > 0) marks += "errors counted: " + std::to_string(lex.NoErr) + "\n";
  return marks;
}

template <class T>
void TranslateInto(STranslated<T>& out, const std::string& path) {
  orvak_test::SMatched m = orvak_test::ReadAndMatch(path);
  out.Msgs = std::move(m.Msgs);
  out.Lex = std::move(m.Lex);
  const std::string marks = Marks(*out.Lex);
  if (!marks.empty()) {
    ADD_FAILURE() << "the grammar refused the control file:\n" << marks;
    std::fflush(stdout);
    std::fflush(stderr);
    std::_Exit(2);  // nothing sensible can be translated
  }
  out.Sim = std::make_unique<SimClass<T>>();
  out.Sim->RetrieveParam(out.Lex.get());
}

}  // namespace

template <class T>
STranslated<T> TranslateFile(const std::string& path) {
  STranslated<T> out;
  TranslateInto(out, path);
  return out;
}

template <class T>
STranslated<T> Translate(const std::string& text) {
  STranslated<T> out;
  out.Dir = std::make_unique<CTempDir>();
  TranslateInto(out, out.Dir->Write("test.prm", text));
  return out;
}

template STranslated<unsigned char> Translate<unsigned char>(const std::string&);
template STranslated<unsigned short> Translate<unsigned short>(const std::string&);
template STranslated<unsigned char> TranslateFile<unsigned char>(const std::string&);
template STranslated<unsigned short> TranslateFile<unsigned short>(const std::string&);

SChildResult TranslateFileInChild(const std::string& path, bool wide) {
  return orvak_test::RunPlainInChild([&] {
    if (wide) {
      _16Bit = true;
      _MAXNOALLELE = 65535;
      TranslateFile<unsigned short>(path);
    } else {
      TranslateFile<unsigned char>(path);
    }
  });
}

SChildResult TranslateInChild(const std::string& text, bool wide) {
  CTempDir dir;
  return TranslateFileInChild(dir.Write("test.prm", text), wide);
}

std::string ErrorReport(const std::string& text, const std::string& at, const std::string& message,
                        bool caret) {
  const std::size_t pos = text.find(at);
  if (pos == std::string::npos || text.find(at, pos + 1) != std::string::npos)
    return "<'" + at + "' does not occur exactly once in the control file>";
  const std::size_t lineStart = text.rfind('\n', pos) == std::string::npos
                                    ? 0
                                    : text.rfind('\n', pos) + 1;
  const std::size_t lineEnd = text.find('\n', pos);
  int line = 1;
  for (std::size_t k = 0; k < lineStart; ++k) line += text[k] == '\n';
  std::string r = "Line " + std::to_string(line) + " : " + message + "\n" +
                  text.substr(lineStart, lineEnd - lineStart + 1);
  if (caret) r += std::string(pos - lineStart, ' ') + "^";
  r += "\nError(s) detected in the control file!\n" + AbortText("There may be more errors.\n");
  return r;
}

std::string AbortText(const std::string& message) { return "Error - " + message; }

::testing::AssertionResult StoppedWith(const SChildResult& r, const std::string& want) {
  if (r.Status == 1 && r.Err.compare(0, want.size(), want) == 0)
    return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "status " << r.Status << ", standard error:\n"
                                       << r.Err << "\nwanted it to begin with:\n"
                                       << want;
}

}  // namespace param_test
