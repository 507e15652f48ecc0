// The grammar of the control file, in the matcher's item notation: an introducer ('<', or '%'
// for a statement keyword), a kind digit, optional A<action> and E<error> codes and a braced
// body that is either a group of items or one terminal. MakeUpGramBuf joins the pieces below
// into CLex::Grammar; where one piece ends carries no meaning.
#include <cstdarg>
#include <cstring>

#include "control/lex.h"

void CLex::MakeUpGramBuf() {
  AddToGram(
      // global section
      "<3{",
      "<0{%3E24{title}<3E5{=}<3A20E2{string}<3E7{;}}",
      "<0{%3E24{seed}<3E5{=}<3A21E2{string}<3E7{;}}",
      "<0{%3E24{nthread}<3E5{=}<3A156E4{inte_1_200}<3E7{;}}",
      "<2{%3E24{nrep}<3E5{=}<3A13E4{inte_1_20000}<3E7{;}}",
      "<2{%3E24{h2}<3E5{=}<3A15E23{nume_0_1}<3E7{;}}",
      "<2{%3E24{qtlh2}<3E5{=}<3A60E23{nume_0_1}<3E7{;}}",
      "<2{%3E24{phvar}<3E5{=}<3A16E23{nume_0_10000000}<3E7{;}}",
      "<0{%3A62E24{no_male_rec}<3E7{;}}",
      "<0{%3A96E24{joint_pop}<1{<3{/}<3A180E24{unlock_ebv}}<3E7{;}}",
      "<0{%3A143E24{skip_inbreeding}<3E7{;}}",
      "<0{%3E24{system}<3E5{=}<3A162E2{string}<1{<3{/}<3A163E25{nrep}}<3{;}}",
      "}",
      // historical-population section
      "<3{",
      "<3{%3E24{begin_hp}<3A1E7{;}}",
      "<3{",
      "<2{%3E24{hg_size}<3E5{=}<9{<3A2E4{inte_2_100000}<3{[}<3A3E4{inte_0_150000}<3{]}}<3E7{;}}",
      "<0{%3E24{nmfhg}<3E5{=}<3A144E4{inte_1_100000}<3E7{;}}",
      "<0{%3E24{nmlhg}<3E5{=}<3A8E4{inte_1_100000}<3E7{;}}",
      "}",
      "<3{%3E24{end_hp}<3A133E7{;}}",
      "}",
      // recent-population blocks
      "<9{",
      "<3{%3A64E24{begin_pop}<3E5{=}<3A65E2{string}<3E7{;}}",
      "<3{",
      "<0{%3E25{ebv_est}<3E5{=}<3{<4{<3A80E25{approx}<1{<0{<3{/}<3E25{mnp_male}<3A92E4{inte_0_1000}}<0{<3{/}<3E25{mnp_female}<3A93E4{inte_0_1000}}}}<4{<3A81E25{blup}<1{<0{<3{/}<3A125E25{true_av}}<0{<3{/}<3A169E25{pa}}}}<4{<3A154E25{external_bv}<3A155E2{string}}<4{<3E25{accur}<3A122E23{nume_0_1}<1{<0{<3{/}<3A125E25{true_av}}}}<4{<3{<2{<3E25{accur_male}<3A123E23{nume_0_1}}<2{<3E25{accur_female}<3A124E23{nume_0_1}}}<1{<0{<3{/}<3A125E25{true_av}}}}}<3E7{;}}",
      "<2{%3E24{ng}<3E5{=}<3A5E4{inte_0_2000}<3E7{;}}",
      "<2{<3{%3E24{begin_founder}<3E7{;}<9{<3{<3{<4{<3A70E24{male}}<4{<3A70E24{female}}}<3{[}<3E25{n}<3E5{=}<3A71E4{inte_1_50000}<3{,}<3{<4{<3E25{pop}<3E5{=}<3A72E2{string}<3{,}<3E25{gen}<3E5{=}<3A73E4{inte_0_2000}}<4{<3E25{pop}<3E5{=}<3A91E2{\"hp\"}}}<1{<3{,}<3E25{select}<3E5{=}<3{<4A74E25{rnd}<4{<3{<4A74E25{phen}<4A74E25{tbv}<4A74E25{ebv}}<1{<3{/}<3{<4A75E25{h}<4A75E25{l}}}}}}<3{]}}<1{<3{/}<3A9E25{not_founder_yet}}<3E7{;}}%3A145E24{end_founder}<3E7{;}}}",
      "<2{%3E24{ls}<3E5{=}<3A4E4{inte_1_1000}<1{<9{<3A111E4{inte_1_1000}<3{[}<3A112E23{nume_0_1}<3{]}}}<3A113E7{;}}",
      "<0{%3E24{pmp}<3E5{=}<3A23E23{nume_0_1}<1{<3{/}<3{<4A24E25{fix}<4A24E25{fix_litter}}}<3E7{;}}",
      "<0{%3E24{md}<3E5{=}<3{<4{<3A6E25{rnd}}<4{<3A6E25{rnd_ug}}<4{<3A6E25{minf}<1A17E25{cped}}<4{<3A6E25{maxf}<1A17E25{cped}}<4{<3{<4A6E25{p_assort}<4A6E25{n_assort}}<1{<3{/}<3{<4A128E25{phen}<4A128E25{tbv}<4A128E25{ebv}}}}}<3E7{;}}",
      "<0{%3E24{sr}<3E5A104{=}<3{<4{<3A7E23{nume_0_1}<3A109E7{;}}<4{<3A7E23{nume_0_1}<3A103E23{nume_-1_5}<1{<3{/}<3A141{e}}<3A109E7{;}}<4{<9{<3A106E23{nume_0_1}<3{[}<3A108E4{inte_0_1000}<3{]}}<3A110E7{;}}<4{<9{<3A106E23{nume_0_1}<3A107E23{nume_-1_5}<3{[}<3A108E4{inte_0_1000}<3{]}}<1{<3{/}<3A141{e}}<3A110E7{;}}}}",
      "<0{%3E24{dr}<3E5A105{=}<3{<4{<3A7E23{nume_0_1}<3A109E7{;}}<4{<3A7E23{nume_0_1}<3A103E23{nume_-1_5}<1{<3{/}<3A141{e}}<3A109E7{;}}<4{<9{<3A106E23{nume_0_1}<3{[}<3A108E4{inte_0_1000}<3{]}}<3A110E7{;}}<4{<9{<3A106E23{nume_0_1}<3A107E23{nume_-1_5}<3{[}<3A108E4{inte_0_1000}<3{]}}<1{<3{/}<3A141{e}}<3A110E7{;}}}}",
      "<0{%3E24{sd}<3E5{=}<3{<4A11E25{rnd}<4{<3{<4A11E25{phen}<4A11E25{tbv}<4A11E25{ebv}}<1{<3{/}<3{<4A66E25{h}<4A66E25{l}}}}}<3E7{;}}",
      "<0{%3E24{cd}<3E5{=}<3{<4A12E25{rnd}<4A12E25{age}<4{<3{<4A12E25{phen}<4A12E25{tbv}<4A12E25{ebv}}<1{<3{/}<3{<4A67E25{h}<4A67E25{l}}}}}<3E7{;}}",
      "<0{<3{<3{%3E24{begin_popoutput}<3E7{;}}",
      "<3{",
      "<0{<3A76E25{ld}<1{<0{<3{/}<3E25{maft}<3A54E23{nume_0.001_0.499}}<0{<3{/}<3E25{nmrk}<3A84E4{nume_500_10000000}}<0{<3{/}<3E25{max_distance}<3A98E23{nume_0.1_100}}<0{<3E1{/}<3E25{chr}<9A99E4{inte_1_500}}<0{<3E1{/}<3E25{gen}<9A59E4{inte_0_2000}}}<3E7{;}}",
      "<0{<3A56E25{data}<1{<0{<3E1{/}<3E25{gen}<9A59E4{inte_0_2000}}<0{<4{<3{/}<3E25{sire_miss_rate}<3A126E23{nume_0.0_1}}<4{<3{/}<3E25{sire_miss_rate_g}<9{<3A137E23{nume_0.0_1}<3{[}<3A138E4{inte_1_10000}<3{]}}}}<0{<4{<3{/}<3E25{dam_miss_rate}<3A127E23{nume_0.0_1}}<4{<3{/}<3E25{dam_miss_rate_g}<9{<3A139E23{nume_0.0_1}<3{[}<3A140E4{inte_1_10000}<3{]}}}}}<3E7{;}}",
      "<0{<3A57E25{genotype}<1{<0{<3E1{/}<3{<4A58E25{snp_code}<4A14E25{seq}<4A10E25{binary}}}<0{<3E1{/}<3E25{gen}<9A59E4{inte_0_2000}}<0{<3E1{/}<3{<4A164E25{male}<4A164E25{female}}}}<3E7{;}}",
      "<0{<3A83E25{crossover}<1{<3E1{/}<3E25{gen}<9A59E4{inte_0_2000}}<3E7{;}}",
      "<0{<3A87E25{allele_freq}<1{<0{<3E1{/}<3E25{mafbin}<3A114E4{inte_2_100}}<0{<3E1{/}<3E25{gen}<9A59E4{inte_0_2000}}}<3E7{;}}",
      "<0{<3A78E25{stat}<3E7{;}}",
      "}",
      "<3{%3E24{end_popoutput}<3E7{;}}}}",
      "}",
      "<3{%3A22E24{end_pop}<3E7{;}}",
      "}",
      // genome section
      "<3{",
      "<3{%3E24{begin_genome}<3E7{;}}",
      "<3{",
      "<0{<4{<3A148E24{select_seg_loci}<1{<0{<3{/}<3{maft}<3A149E23{nume_0.001_0.499}}<0{<3{/}<3{nmrk}<3A150E4{inte_1_5000000}}<0{<3{/}<3{nqtl}<3A151E4{inte_1_5000000}}}<3E7{;}}<4{<3A148E24{panel}<1{<0{<3{/}<3{maft_m}<3A165E23{nume_0.001_0.499}<0{<3E24{ascert_bias}<3A167E23{nume_0.001_0.499}<3A168E23{nume_0.001_10}}}<0{<3{/}<3{maft_q}<3A166E23{nume_0.001_0.499}}<0{<3{/}<3{nmrk}<3A150E4{inte_1_5000000}}<0{<3{/}<3{nqtl}<3A151E4{inte_1_5000000}}}<3E7{;}}}",
      "<0{%3E24{rmmg}<3E5{=}<3A68E23{nume_0_0.5}<1{<3{/}<3E25{rndg}<3A158E23{nume_0.00001_10}}<3E7{;}}",
      "<0{%3E24{rmqg}<3E5{=}<3A79E23{nume_0_0.5}<1{<3{/}<3E25{rndg}<3A159E23{nume_0.00001_10}}<3E7{;}}",
      "<0{%3E24{rmge}<3E5{=}<3A135E23{nume_0_0.2}<1{<3{/}<3E25{rndg}<3A160E23{nume_0.00001_10}}<3E7{;}}",
      "<0{%3E24{rqge}<3E5{=}<3A136E23{nume_0_0.2}<1{<3{/}<3E25{rndg}<3A161E23{nume_0.00001_10}}<3E7{;}}",
      "<0{%3E24{mmutr}<3E5{=}<3A69E23{nume_0_0.01}<1{<3{/}<3A121E25{recurrent}}<3E7{;}}",
      "<0{%3E24{qmutr}<3E5{=}<3A89E23{nume_0_0.01}<1{<3{/}<3A119E25{recurrent}}<3E7{;}}",
      "<0{%3E24{mean_crossover}<3E5{=}<3A63E23{nume_0.0_5.0}<3E7{;}}",
      "<0{%3E24{interference}<3E5{=}<3A77E23{nume_0.01_500.0}<1{<3E1{/}<3A97E25{c}}<3E7{;}}",
      "<0{<3{<4{%3A94E24{r_mpos_g}<3E7{;}}<4{%3A129E24{r1_mpos_g}<3E7{;}}}}",
      "<0{<3{<4{%3A95E24{r_qpos_g}<3E7{;}}<4{%3A130E24{r1_qpos_g}<3E7{;}}}}",
      "<8{",
      "<3{%3A117E24{begin_chr}<3E5{=}<3A115E4{inte_1_500}<3E7{;}}",
      "<3{",
      "<0{%3A153E24{xchr}<3E7{;}}",
      "<2{%3E24{chrlen}<3E5{=}<3A25E4{inte_1_10000}<3E7{;}}",
      "<0{%3E24{male_map_scale}<3E5{=}<3A131E23{nume_0_5}<3E7{;}}",
      "<0{%3E24{female_map_scale}<3E5{=}<3A132E23{nume_0_5}<3E7{;}}",
      "<2{%3E24{nmloci}<3E5{=}<3A18E4{inte_0_4000000}<3E7{;}}",
      "<2{%3E24{mpos}<3E5{=}<3{<4{<3{<4A27E25{even}<4A27E25{rnd}<4A27E25{rnd1}}<1{<0{<3{/}<3E25{start}<3A28E23{nume_0_10000}}<0{<3{/}<3E25{end}<3A29E23{nume_0_10000}}}}<4{<3A27E25{pd}<9A31E23{nume_0_10000}}}<3A30E7{;}}",
      "<2{%3E24{nma}<3E5{=}<3{<4{<3A37E25{unique}}<4{<3A37E25{all}<3A38E4{inte_1_65535}}<4{<3{<4A37E25{rnd}<4A37E25{rnd1}}<9A52E4{inte_1_65535}}<4{<3A37E25{pd}<9A39E4{inte_1_65535}}}<3E7{;}}",
      "<2{%3E24{maf}<3E5{=}<3{<4A43E25{eql}<4A43E25{rnd}<4A43E25{rnd1}<4{<3A43E25{pd}<9A44E23{nume_0_1}}<4{<3A43E25{all}<9A47E23{nume_0_1}}}<3E7{;}}",
      "<2{%3E24{nqloci}<3E5{=}<3A26E4{inte_0_500000}<3E7{;}}",
      "<2{%3E24{qpos}<3E5{=}<3{<4{<3{<4A32E25{even}<4A32E25{rnd}<4A32E25{rnd1}}<1{<0{<3{/}<3E25{start}<3A33E23{nume_0_10000}}<0{<3{/}<3E25{end}<3A34E23{nume_0_10000}}}}<4{<3A32E25{pd}<9A36E23{nume_0_10000}}}<3A35E7{;}}",
      "<2{%3E24{nqa}<3E5{=}<3{<4{<3A40E25{all}<3A41E4{inte_1_65535}}<4{<3{<4A40E25{rnd}<4A40E25{rnd1}}<9A53E4{inte_1_65535}}<4{<3A40E25{pd}<9A42E4{inte_1_65535}}}<3E7{;}}",
      "<2{%3E24{qaf}<3E5{=}<3{<4A45E25{eql}<4A45E25{rnd}<4A45E25{rnd1}<4{<3A45E25{pd}<9A46E23{nume_0_1}}<4{<3A45E25{all}<9A49E23{nume_0_1}}}<3E7{;}}",
      "<2{%3E24{qae}<3E5{=}<3{<4{<3A50E25{pd}<9A48E23{nume_0_1}}<4{<3A50E25{rndg}<3A51E23{nume_0.00001_10}}<4{<3A50E25{rndn}}<4{<3A50E25{rnd}}}<3E7{;}}",
      "<0{%3E24{cld}<3E5{=}<3{<4{<3A142E25{m}<3A142E25{q}}<4{<3A142E25{q}<3A142E25{m}}<4{<3A142E25{m}}<4{<3A142E25{q}}<4{<3A142E25{mq}}}<3E7{;}}",
      "}",
      "<3{%3E24{end_chr}<3A116E7{;}}",
      "}",
      "}",
      "<3{%3A118E24{end_genome}<3E7{;}}",
      "}",
      // output section
      "<1{",
      "<3{%3E24{begin_output}<3E7{;}}",
      "<3{",
      "<0{%3E25{output_folder}<3E5{=}<3A134E2{string}<3E7{;}}",
      "<0{%3A82E25{attach_rep}<3E7{;}}",
      "<0{%3A86E25{linkage_map}<3E7{;}}",
      "<0{%3A90E25{allele_effect}<3E7{;}}",
      "<0{%3A157E24{allele_label}<3E7{;}}",
      "<0{%3A152E25{hp_stat}<3E7{;}}",
      "<0{%3A146E24{monitor_hp_homo}<1{<3{/}<3{freq}<3A147E4{inte_1_10000}}<3E7{;}}",
      "}",
      "<3{%3E24{end_output}<3E7{;}}",
      "}",
      "");
}

namespace {

bool IsLayout(char c) { return c == ' ' || c == '\t' || c == '\n'; }

}  // namespace

void CLex::AddToGram(const char* first, ...) {
  // First pass counts the characters to keep, second pass copies them.
  std::size_t n = 0;
  va_list ap;
  va_start(ap, first);
  for (const char* p = first; *p; p = va_arg(ap, const char*))
    for (const char* c = p; *c; ++c)
      if (!IsLayout(*c)) ++n;
  va_end(ap);

  char* text = new char[n + 1];
  std::size_t k = 0;
  va_start(ap, first);
  for (const char* p = first; *p; p = va_arg(ap, const char*))
    for (const char* c = p; *c; ++c)
      if (!IsLayout(*c)) text[k++] = *c;
  va_end(ap);
  text[k] = '\0';

  FreeGrammar();
  Grammar = text;
}
