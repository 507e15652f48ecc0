// Mean marker and QTL homozygosity of a historical generation, summed on a worker pool.
// Workers add whole counts of homozygous loci (exact in a double far beyond any genome and
// generation size), so the sums, unlike sums of per-animal shares, do not depend on how the
// animals were spread over the workers; the mean shares are formed once at the end.
#include "genome/homozygosity.h"
#include "sim/sim_class.h"
#include "system/work_queue.h"

template <class T>
void SimClass<T>::GetHPHomo_Thread(CThread_WQ* wq, SRec<T>* recs, int nMales, double* homoMrk,
                                   double* homoQTL, char* types) {
  unsigned long long sum[2] = {0, 0};
  SWork item;
  while (wq->GetWork(item)) {
    for (unsigned long a = item.First; a < item.Last; ++a) {
      int count[2];
      CountHomozygous(*this, recs[a], a < static_cast<unsigned long>(nMales), types, count);
      sum[0] += count[0];
      sum[1] += count[1];
    }
    wq->FinishItem();
  }
  boost::lock_guard<boost::mutex> guard(Mutex);
  *homoMrk += static_cast<double>(sum[0]);
  *homoQTL += static_cast<double>(sum[1]);
}

template <class T>
void SimClass<T>::HPMrkHomozy_Thread(CThread_WQ* wq, SRec<T>* recs, char* types) {
  SWork item;
  while (wq->GetWork(item)) {
    for (unsigned long a = item.First; a < item.Last; ++a) {
      SRec<T>& r = recs[a];
      int count[2];
      CountHomozygous(*this, r, r.Sex == 1, types, count);
      r.Homo = NoMrk > 0 ? static_cast<double>(count[0]) / NoMrk : 0.0;
    }
    wq->FinishItem();
  }
}

template <class T>
void SimClass<T>::HPHomozygosity(SRec<T>* recs, int n, int nMales, char* types) {
  HomoMrk = 0.0;
  HomoQTL = 0.0;
  if (n <= 0) return;
  CThread_WQ wq(0, static_cast<unsigned long>(n), NThread, 256, 8, 3);
  wq.StartWorkers([&] { GetHPHomo_Thread(&wq, recs, nMales, &HomoMrk, &HomoQTL, types); });
  wq.RunWorkerPass(true);
  wq.Terminate();
  // Mean over animals of each animal's share of homozygous loci of the genome.
  HomoMrk = NoMrk > 0 ? HomoMrk / NoMrk / n : 0.0;
  HomoQTL = NoQTL > 0 ? HomoQTL / NoQTL / n : 0.0;
}

template <class T>
void SimClass<T>::HPMrkHomozy(SRec<T>* recs, int n, char* types) {
  if (n <= 0) return;
  CThread_WQ wq(0, static_cast<unsigned long>(n), NThread, 256, 8, 3);
  wq.StartWorkers([&] { HPMrkHomozy_Thread(&wq, recs, types); });
  wq.RunWorkerPass(true);
  wq.Terminate();
}

template void SimClass<unsigned char>::GetHPHomo_Thread(CThread_WQ*, SRec<unsigned char>*, int,
                                                        double*, double*, char*);
template void SimClass<unsigned short>::GetHPHomo_Thread(CThread_WQ*, SRec<unsigned short>*, int,
                                                         double*, double*, char*);
template void SimClass<unsigned char>::HPHomozygosity(SRec<unsigned char>*, int, int, char*);
template void SimClass<unsigned short>::HPHomozygosity(SRec<unsigned short>*, int, int, char*);
template void SimClass<unsigned char>::HPMrkHomozy_Thread(CThread_WQ*, SRec<unsigned char>*,
                                                          char*);
template void SimClass<unsigned short>::HPMrkHomozy_Thread(CThread_WQ*, SRec<unsigned short>*,
                                                           char*);
template void SimClass<unsigned char>::HPMrkHomozy(SRec<unsigned char>*, int, char*);
template void SimClass<unsigned short>::HPMrkHomozy(SRec<unsigned short>*, int, char*);
