// End of a replicate: every genome freed once, shared ones included, and the replicate's locus
// layout from before its segregating-locus selection given back.
#include <gtest/gtest.h>

#include "genome/share_count.h"
#include "historical/hist_world.h"

namespace {

TEST(FreePopMem, FreesEveryGenomeOnceAndRestoresTheReplicatesLayout) {
  HistWorld<unsigned char> w({ChromSpec{100, {10, 20, 30}, {0, 1, 0}}, ChromSpec{50, {5, 9}, {}}},
                             1);
  SimClass<unsigned char>& s = *w.sim;
  for (int c = 0; c < 2; ++c) {
    s.Chrom[c].LociInput = s.Chrom[c].Loci;
    s.Chrom[c].NoMrkInput = s.Chrom[c].NoMrk;
    s.Chrom[c].NoQTLInput = s.Chrom[c].NoQTL;
  }
  // The replicate scattered its loci: chromosome 1 took the first two of the table (a marker
  // and the QTL), chromosome 2 the other three markers. Its selection then kept one marker of
  // chromosome 1 and two of chromosome 2.
  SLocus<unsigned char>** table = s.Chrom[0].Loci;
  s.Chrom[0].LociBeforeSel = table;
  s.Chrom[0].NoMrkBeforeSel = 1, s.Chrom[0].NoQTLBeforeSel = 1;
  s.Chrom[1].LociBeforeSel = table + 2;
  s.Chrom[1].NoMrkBeforeSel = 3, s.Chrom[1].NoQTLBeforeSel = 0;
  s.SelectSegLoci = true;
  s.Chrom[0].LociSelected = new SLocus<unsigned char>*[3]{s.Chrom[0].Loci[0], s.Chrom[1].Loci[0],
                                                          s.Chrom[1].Loci[1]};
  s.Chrom[0].Loci = s.Chrom[0].LociSelected;
  s.Chrom[0].NoMrk = 1, s.Chrom[0].NoQTL = 0;
  s.Chrom[1].Loci = s.Chrom[0].LociSelected + 1;
  s.NoMrk = 3, s.NoQTL = 0, s.NoLoci = 3;

  SHistPop<unsigned char>& hp = s.HistPop;
  hp.NoPoints = 1, hp.Size[0] = 4, hp.Gen[0] = 0;
  hp.Recs = new SRec<unsigned char>[4]();
  hp.List = new SRec<unsigned char>*[4]();
  s.SharePool = new unsigned short[6]();
  s.IDFlag = new unsigned char[7]();
  s.SharePoolUsed = 0;
  for (int k = 0; k < 4; ++k) {
    s.AllocRecChr(&hp.Recs[k]);
    TakeShareSlot(&hp.Recs[k], s.SharePool, s.SharePoolUsed, 0);
  }
  FreeGenome(&hp.Recs[0]);  // freed earlier, by founder choice

  s.NoPop = 1;
  s.Pop = new CPopulation<unsigned char>[1]();
  CPopulation<unsigned char>& pop = s.Pop[0];
  pop.NoAnim = 3;
  pop.Anim = new SRec<unsigned char>[3]();
  pop.Cand = new SRec<unsigned char>*[3]();
  pop.Sires = new SRec<unsigned char>*[1]();
  pop.Dams = new SRec<unsigned char>*[1]();
  pop.Anim[0] = hp.Recs[1];  // a founder copy shares the historical genome and its count
  pop.Anim[1] = hp.Recs[1];
  s.AllocRecChr(&pop.Anim[2]);
  TakeShareSlot(&pop.Anim[2], s.SharePool, s.SharePoolUsed, 1);
  // The pool goes with the replicate: hand FreePopMem a stand-in to release and keep the real
  // one to read the counts afterwards.
  unsigned short* pool = s.SharePool;
  s.SharePool = new unsigned short[1]();  // FreePopMem releases this one instead
  EXPECT_EQ(s.Genomes.Outstanding(), 4);
  s.FreePopMem();
  EXPECT_EQ(s.Genomes.Capacity(), 0) << "the genome store's slabs go with the replicate";
  for (int k = 0; k < 5; ++k) EXPECT_EQ(pool[k], kFreedGenome) << "slot " << k;
  delete[] pool;

  EXPECT_EQ(hp.Recs, nullptr);
  EXPECT_EQ(hp.List, nullptr);
  EXPECT_EQ(pop.Anim, nullptr);
  EXPECT_EQ(s.SharePool, nullptr);
  EXPECT_EQ(s.IDFlag, nullptr);
  EXPECT_EQ(s.NoMrk, 4);
  EXPECT_EQ(s.NoQTL, 1);
  EXPECT_EQ(s.NoLoci, 5);
  EXPECT_EQ(s.Chrom[0].Loci, table);
  EXPECT_EQ(s.Chrom[1].Loci, table + 2);
  EXPECT_EQ(s.Chrom[0].NoMrk, 1);
  EXPECT_EQ(s.Chrom[0].NoQTL, 1);
  EXPECT_EQ(s.Chrom[1].NoMrk, 3);
  EXPECT_EQ(s.Chrom[1].NoQTL, 0);
  delete[] s.Pop;
}

}  // namespace
