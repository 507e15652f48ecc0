#pragma once
// The breeding programme of the BLUP and progeny benchmarks: `sires` sires and `dams` dams
// founded from a historical population twice their number, litters of 2, `gens` generations,
// half of the sires and a quarter of the dams replaced every generation, 3 chromosomes of 500
// markers and 20 QTL, breeding values by `method` (an `ebv_est` value).
#include <cstdio>
#include <string>

inline std::string ProgrammeControl(const std::string& globals, int sires, int dams, int gens,
                                    const char* method) {
  static const char* const kText = R"(nrep = 1;
h2 = 0.3;
qtlh2 = 0.1;
phvar = 1.0;
%sbegin_hp;
  hg_size = %d [0] %d [3];
  nmfhg = %d;
  nmlhg = %d;
end_hp;
begin_pop = "p";
  ng = %d;
  begin_founder;
    male [n = %d, pop = "hp"];
    female [n = %d, pop = "hp"];
  end_founder;
  ls = 2;
  pmp = 0.5 /fix;
  md = rnd;
  ebv_est = %s;
  sd = ebv /h;
  cd = ebv /l;
  sr = 0.5;
  dr = 0.25;
end_pop;
begin_genome;
  begin_chr = 3;
    chrlen = 100;
    nmloci = 500;
    mpos = rnd;
    nma = all 2;
    maf = eql;
    nqloci = 20;
    qpos = rnd;
    nqa = all 2;
    qaf = eql;
    qae = rnd;
  end_chr;
end_genome;
)";
  const int hg = 2 * (sires + dams);
  char text[4096];
  std::snprintf(text, sizeof text, kText, globals.c_str(), hg, hg, hg / 2, hg / 2, gens, sires,
                dams, method);
  return text;
}
