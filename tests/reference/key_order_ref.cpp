#include "reference/key_order_ref.h"

#include <utility>

void RefKeyQSort(int l, int r, const double* key, int* idx, bool high) {
  int i = l, j = r;
  const double p = key[idx[(l + r) / 2]];
  do {
    if (high) {
      while (key[idx[i]] > p && i < r) i++;
      while (key[idx[j]] < p && j > l) j--;
    } else {
      while (key[idx[i]] < p && i < r) i++;
      while (key[idx[j]] > p && j > l) j--;
    }
    if (i <= j) {
      std::swap(idx[i], idx[j]);
      i++;
      j--;
    }
  } while (i <= j);
  if (l < j) RefKeyQSort(l, j, key, idx, high);
  if (i < r) RefKeyQSort(i, r, key, idx, high);
}
