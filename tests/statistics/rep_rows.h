#pragma once
// Statistics rows of made-up replicates and a reader of the lines after a title, for the tests
// of the statistics over replicates.
#include <string>
#include <vector>

#include "statistics/stat_fixture.h"

namespace orvak_test {

// One replicate's rows: every statistic of generation g in replicate r is base + 10 g + r.
template <class T>
void SetReplicate(StatFixture<T>& f, int r) {
  for (int g = 0; g <= f.pop->NoGen; ++g) {
    SGenStat& s = f.stat[g];
    const double v = 10.0 * g + r;
    s.NMale = 2;
    s.NFemale = 2;
    s.NInbred = r;                 // replicate 1: one inbred, replicate 2: two
    s.SumF = 0.25 * r;             // F = 0.25 (r = 1), 0.25 + 0.25 (r = 2)
    s.SumF2 = 0.0625 * r;
    s.HomoMean = 0.1 * r;
    s.HomoSD = v;
    s.PhenMean = v;
    s.PhenSD = v;
    s.PolyMean = v;
    s.PolySD = v;
    s.QTLMean = v;
    s.QTLSD = v;
    s.ResMean = v;
    s.ResSD = v;
    s.EBVMean = v;
    s.EBVSD = v;
    s.AccAll = 0.5 * r;
    s.AccMale = s.AccFemale = s.AccSire = s.AccDam = v;
    for (int b = 0; b < kNoLDBins; ++b)
      s.LDBins[b] = SLDBin{100 * r + b, 0.5 * r, 0.25 * r, 1.0, 0.1, 0.2, 0.3};
  }
}

inline std::vector<std::string> LinesAfter(const std::string& text, const std::string& marker,
                                           int n) {
  std::vector<std::string> out;
  size_t at = text.find(marker);
  if (at == std::string::npos) return out;
  at = text.find('\n', at) + 1;
  for (int i = 0; i < n; ++i) {
    const size_t nl = text.find('\n', at);
    if (nl == std::string::npos) break;
    out.push_back(text.substr(at, nl - at));
    at = nl + 1;
  }
  return out;
}

}  // namespace orvak_test
