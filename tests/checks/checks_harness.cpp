#include "checks_harness.h"

#include <cstdio>
#include <memory>
#include <sstream>

#include "control/lex.h"
#include "foundation/err_msg.h"
#include "foundation/globals.h"
#include "foundation/messages.h"
#include "sim/sim_class.h"
#include "support/read_control.h"
#include "support/stop_text.h"

namespace checks_test {

namespace {

using orvak_test::PlainTags;

constexpr const char* kTrailer = "#checked ";

template <class T>
int TranslateAndCheck(const std::string& path) {
  PlainTags();
  NoWarn = 0;
  CErrMsg msgs;
  CLex lex;
  lex.ErrMsg = &msgs;
  if (!orvak_test::MatchedCleanly(lex, path)) return 2;
  auto sim = std::make_unique<SimClass<T>>();
  sim->ErrMsg = &msgs;
  sim->RetrieveParam(&lex);
  std::fflush(stdout);
  sim->CheckParam();
  std::printf("%s%d ", kTrailer, NoWarn);
  for (int p = 0; p < sim->NoPop; ++p) std::printf("%d", sim->Pop[p].OutLD ? 1 : 0);
  std::printf("\n");
  return 0;
}

}  // namespace

std::string SControl::Pop(const std::string& name, const std::string& extra,
                          const std::string& founders, int ng, const std::string& ls) {
  return "begin_pop = \"" + name + "\";\n  ng = " + std::to_string(ng) +
         ";\n  begin_founder;\n" + founders + "  end_founder;\n  ls = " + ls + ";\n" + extra +
         "end_pop;\n";
}

std::string SControl::Chr(const std::string& extra, const std::string& nma,
                          const std::string& maf, const std::string& nqa, const std::string& qaf,
                          const std::string& qae, int nq) {
  return "begin_chr = 1;\n  chrlen = 100;\n  nmloci = 20;\n  mpos = rnd;\n  nma = " + nma +
         ";\n  maf = " + maf + ";\n  nqloci = " + std::to_string(nq) +
         ";\n  qpos = rnd;\n  nqa = " + nqa + ";\n  qaf = " + qaf + ";\n  qae = " + qae + ";\n" +
         extra + "end_chr;\n";
}

std::string SControl::Text() const {
  return Global + "begin_hp;\n" + Hp + "end_hp;\n" + Pops + "begin_genome;\n" + Genome + Chr1 +
         Chr2 + "end_genome;\n";
}

SChecked Check(const SControl& control, bool wide) {
  orvak_test::TempDir dir;
  const std::string path = dir.Write("control.prm", control.Text());
  const orvak_test::RunResult r = orvak_test::RunInChild(
      [&] { return wide ? TranslateAndCheck<unsigned short>(path)
                        : TranslateAndCheck<unsigned char>(path); });
  SChecked out;
  out.Status = r.Status;
  out.Err = r.Err;
  out.Info = r.Out;
  const std::size_t at = r.Out.rfind(kTrailer);
  if (at != std::string::npos) {
    out.Info = r.Out.substr(0, at);
    std::istringstream trailer(r.Out.substr(at + std::string(kTrailer).size()));
    trailer >> out.Warnings >> out.OutLD;
  }
  return out;
}

}  // namespace checks_test
