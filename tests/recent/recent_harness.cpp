#include "recent_harness.h"

#include <cstdio>

namespace recent_test {

using orvak_test::PlainTags;

std::string PopBlock(const std::string& name, const std::string& body) {
  return "begin_pop = \"" + name + "\";\n" + body + "end_pop;\n";
}

std::string DefaultBody(const std::string& extra) {
  return "  ng = 2;\n"
         "  begin_founder;\n"
         "    male [n = 10, pop = \"hp\"];\n"
         "    female [n = 20, pop = \"hp\"];\n"
         "  end_founder;\n"
         "  ls = 2;\n" +
         extra;
}

std::string ControlFile(const std::string& pops) {
  return "nrep = 1;\nh2 = 0.3;\nqtlh2 = 0.1;\nphvar = 1;\n"
         "begin_hp;\n  hg_size = 100 [0] 100 [10];\nend_hp;\n" +
         pops +
         "begin_genome;\n"
         "  begin_chr = 2;\n"
         "    chrlen = 100;\n    nmloci = 20;\n    mpos = rnd;\n    nma = all 2;\n"
         "    maf = eql;\n    nqloci = 2;\n    qpos = rnd;\n    nqa = all 2;\n"
         "    qaf = eql;\n    qae = rnd;\n"
         "  end_chr;\n"
         "end_genome;\n";
}

SReplicate::SReplicate(int nHist, int nMales, const std::vector<int>& popSizes, int popGens)
    : S(std::make_unique<Sim>()) {
  PlainTags();
  const int nPop = static_cast<int>(popSizes.size());
  int slots = nHist;
  for (int s : popSizes) slots += s;
  Pool.assign(slots, 0);
  Flags.assign(slots + 1, 0);
  S->SharePool = Pool.data();
  S->IDFlag = Flags.data();
  S->MaleRec = true;
  S->UnknownParent.F = -1.0;

  Hist.assign(nHist, Rec());
  List.resize(nHist);
  int used = 0;
  for (int i = 0; i < nHist; ++i) {
    Hist[i].Sex = i < nMales ? 1 : 0;
    Hist[i].Sire = Hist[i].Dam = &S->UnknownParent;
    Hist[i].ShareCount = &Pool[used++];
    List[i] = &Hist[i];
  }
  S->HistPop.Recs = Hist.data();
  S->HistPop.List = List.data();
  S->HistPop.NoPoints = 1;
  S->HistPop.Size[0] = nHist;

  S->NoPop = nPop;
  S->Pop = new Pop[nPop]();
  Anim.resize(nPop);
  Cand.resize(nPop);
  Sires.resize(nPop);
  Dams.resize(nPop);
  Gens.resize(nPop);
  Stats.resize(nPop);
  LitterCounts.resize(nPop);
  for (int k = 0; k < nPop; ++k) {
    Pop& p = S->Pop[k];
    p.Name = new char[16];
    std::snprintf(p.Name, 16, "p%d", k + 1);
    p.NoGen = popGens;
    Anim[k].assign(popSizes[k], Rec());
    for (Rec& r : Anim[k]) {
      r.ShareCount = &Pool[used++];
      r.Sire = r.Dam = &S->UnknownParent;
    }
    Cand[k].assign(popSizes[k], nullptr);
    Sires[k].assign(popSizes[k], nullptr);
    Dams[k].assign(popSizes[k], nullptr);
    Gens[k].assign(popGens + 1, SGenRec());
    Stats[k].assign(popGens + 2, SGenStat());
    LitterCounts[k].assign((popGens + 1) * 8, 0);
    for (int g = 0; g <= popGens; ++g) Stats[k][g].LitterSizeCounts = &LitterCounts[k][g * 8];
    p.Anim = Anim[k].data();
    p.NoAnim = popSizes[k];
    p.Cand = Cand[k].data();
    p.Sires = Sires[k].data();
    p.Dams = Dams[k].data();
    p.Gen = Gens[k].data();
    p.Stat = Stats[k].data();
    p.SelDesign = DesignRnd;
    p.SelHigh = true;
    p.EBVMethod = EBVNone;
  }
  S->CurPop = S->Pop;
}

SFounderGroup<unsigned char>& SReplicate::AddGroup(int k, bool male, int n, Pop* src, int gen) {
  Pop& p = S->Pop[k];
  SFounderGroup<unsigned char>& g = p.Founder[p.NoFounderGroups++];
  g = SFounderGroup<unsigned char>();
  g.IsMale = male;
  g.N = n;
  g.Src = src;
  g.Gen = gen;
  g.Design = DesignRnd;
  g.High = true;
  (male ? p.NoFounderMales : p.NoFounderFemales) += n;
  p.Gen[0].Size = p.NoFounderMales + p.NoFounderFemales;
  p.Gen[0].Last = p.Gen[0].Size - 1;
  return g;
}

void SReplicate::CountFounderUse() {
  for (int k = 0; k < S->NoPop; ++k)
    for (int g = 0; g <= P(k).NoGen; ++g) P(k).Gen[g].FounderUse = 0;
  for (int k = 0; k < S->NoPop; ++k)
    for (int i = 0; i < P(k).NoFounderGroups; ++i) {
      const auto& grp = P(k).Founder[i];
      if (grp.Src) ++grp.Src->Gen[grp.Gen].FounderUse;
    }
}

}  // namespace recent_test
