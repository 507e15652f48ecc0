// Genome share counts: the events of a replicate against the count and freed state they leave.
#include <gtest/gtest.h>

#include <cctype>
#include <cstring>
#include <string>

#include "genome_fixture.h"

namespace {

using genome_test::Genome;

// One genome's life as a string of events:
//   sN  receives its slot with count N (historical base animal: 0; newborn: FounderUse)
//   +N  N more holders or reservations (founder taken: FounderUse + 1; parent entering a list: 1)
//   -   a holder goes (cull, end of the population); freed at 0
//   v   a founder group releases its reservation (no freeing yet)
//   u   a freeing point: freed when nobody holds it
//   e   end of the replicate
struct LifeCase {
  const char* name;
  const char* events;
  int wantCount;  // 30000 = freed
};
const LifeCase kLives[] = {
    {"historical animal taken by nobody is freed after founder choice", "s0u", 30000},
    {"historical founder with one later reservation keeps its genome", "s0+2u", 2},
    {"historical founder chosen by two populations", "s0+1+1u", 2},
    {"newborn nobody reserves nor selects is freed at the end of its generation", "s0u", 30000},
    {"newborn selected as parent survives its generation", "s0+1u", 1},
    {"culled parent is freed", "s0+1u-", 30000},
    {"culled parent still reserved by a later founder group keeps its genome", "s1+1u-", 1},
    {"that group releases its reservation without taking it: freed at its freeing point",
     "s1+1u-vu", 30000},
    {"that group takes it: the count never touches 0 in between", "s1+1u-v+1u", 1},
    {"with ng 0 a founder keeps its count until the replicate ends", "s0+1u", 1},
    {"end of replicate frees what is left", "s0+1ue", 30000},
    {"end of population releases the last parents", "s0+1u-", 30000},
    {"a freed genome is not touched again", "s0u-vue", 30000},
};

template <class T>
class ShareCountTest : public testing::Test {};
using Widths = testing::Types<unsigned char, unsigned short>;
TYPED_TEST_SUITE(ShareCountTest, Widths);

TYPED_TEST(ShareCountTest, EventsGiveTheExpectedCount) {
  unsigned short pool[64] = {};
  Genome<TypeParam> g({{100, {{'M', 10}, {'Q', 20}}}});
  int used = 0;
  long held = 0;  // genomes the lives so far keep
  for (const LifeCase& c : kLives) {
    SCOPED_TRACE(c.name);
    SRec<TypeParam>* a = g.Animal("12", "21");
    for (const char* p = c.events; *p; ++p) {
      switch (*p) {
        case 's':
          TakeShareSlot(a, pool, used, *++p - '0');
          break;
        case '+':
          ReserveShare(a, *++p - '0');
          break;
        case '-':
          ReleaseShare(a);
          break;
        case 'v':
          LowerShare(a);
          break;
        case 'u':
          FreeIfUnheld(a);
          break;
        case 'e':
          FreeAtReplicateEnd(a);
          break;
      }
    }
    EXPECT_EQ(*a->ShareCount, c.wantCount);
    EXPECT_EQ(a->ShareCount, pool + used - 1) << "slots are handed out in order";
    // A freed genome's storage is back in the store, a kept one is not.
    if (c.wantCount != kFreedGenome) ++held;
    EXPECT_EQ(g.sim->Genomes.Outstanding(), held);
  }
}

TYPED_TEST(ShareCountTest, FounderCopySharesOneGenomeAndOneCount) {
  unsigned short pool[4] = {};
  Genome<TypeParam> g({{100, {{'M', 10}, {'Q', 20}}}});
  int used = 0;
  SRec<TypeParam>* base = g.Animal("12", "21");
  TakeShareSlot(base, pool, used, 0);
  // Two populations take the animal; each copy is the whole record.
  ReserveShare(base, 1);
  SRec<TypeParam> first = *base;
  ReserveShare(&first, 1);
  SRec<TypeParam> second = *base;
  EXPECT_EQ(first.PatHap, second.PatHap);
  EXPECT_EQ(first.ShareCount, base->ShareCount);
  EXPECT_EQ(*base->ShareCount, 2);
  EXPECT_FALSE(ReleaseShare(&first));
  // Freeing through either copy marks every holder; the end of the replicate frees it once
  // (a second release would be a double free).
  EXPECT_TRUE(ReleaseShare(&second));
  EXPECT_EQ(*base->ShareCount, kFreedGenome);
  EXPECT_EQ(*first.ShareCount, kFreedGenome);
  EXPECT_EQ(g.sim->Genomes.Outstanding(), 0);
  FreeAtReplicateEnd(base);
  FreeAtReplicateEnd(&first);
  EXPECT_FALSE(ReleaseShare(base));
  EXPECT_EQ(g.sim->Genomes.Outstanding(), 0);
}

TYPED_TEST(ShareCountTest, CountsThatWouldReachTheFreedMarkStopTheRun) {
  unsigned short pool[2] = {};
  Genome<TypeParam> g({{100, {{'M', 10}}}});
  int used = 0;
  SRec<TypeParam>* a = g.Animal("1", "1");
  TakeShareSlot(a, pool, used, 29990);
  EXPECT_DEATH(ReserveShare(a, 10), "share count out of range");
  ReserveShare(a, 9);
  EXPECT_EQ(*a->ShareCount, 29999);
  *a->ShareCount = 0;
  FreeIfUnheld(a);
  EXPECT_DEATH(ReserveShare(a, 1), "share count out of range");
}

}  // namespace
