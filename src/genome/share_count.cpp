#include "genome/share_count.h"

#include "foundation/messages.h"
#include "genome/genome_block.h"

template <class T>
void TakeShareSlot(SRec<T>* rec, unsigned short* pool, int& used, int initial) {
  if (initial < 0 || initial >= kFreedGenome)
    Abort("Genome share count out of range (%d)!\n", initial);
  rec->ShareCount = pool + used;
  ++used;
  *rec->ShareCount = static_cast<unsigned short>(initial);
}

template <class T>
void FreeGenome(SRec<T>* rec) {
  ReturnHaplotypes(rec);
  *rec->ShareCount = kFreedGenome;
}

template <class T>
void ReserveShare(SRec<T>* rec, int uses) {
  const int now = *rec->ShareCount;
  // Far more holders than any control file gives one animal would overflow into the freed mark;
  // a freed genome cannot be taken up again.
  if (now == kFreedGenome || uses < 0 || now + uses >= kFreedGenome)
    Abort("Genome share count out of range (%d + %d)!\n", now, uses);
  *rec->ShareCount = static_cast<unsigned short>(now + uses);
}

template <class T>
bool ReleaseShare(SRec<T>* rec) {
  unsigned short& count = *rec->ShareCount;
  if (count == kFreedGenome) return false;
  if (count > 0) --count;
  if (count > 0) return false;
  FreeGenome(rec);
  return true;
}

template <class T>
void LowerShare(SRec<T>* rec) {
  unsigned short& count = *rec->ShareCount;
  if (count != kFreedGenome && count > 0) --count;
}

template <class T>
bool FreeIfUnheld(SRec<T>* rec) {
  if (*rec->ShareCount != 0) return false;
  FreeGenome(rec);
  return true;
}

template <class T>
void FreeAtReplicateEnd(SRec<T>* rec) {
  if (rec->ShareCount && *rec->ShareCount != kFreedGenome) FreeGenome(rec);
}

#define SHARE_INSTANTIATE(T)                                                  \
  template void TakeShareSlot(SRec<T>*, unsigned short*, int&, int);          \
  template void FreeGenome(SRec<T>*);                                         \
  template void ReserveShare(SRec<T>*, int);                                  \
  template bool ReleaseShare(SRec<T>*);                                       \
  template void LowerShare(SRec<T>*);                                         \
  template bool FreeIfUnheld(SRec<T>*);                                       \
  template void FreeAtReplicateEnd(SRec<T>*);
SHARE_INSTANTIATE(unsigned char)
SHARE_INSTANTIATE(unsigned short)
