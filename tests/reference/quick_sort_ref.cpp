#include "reference/quick_sort_ref.h"

#include <utility>

void RefQSort(int l, int r, int* a) {
  int i = l, j = r;
  int p = a[(l + r) / 2];
  do {
    while (a[i] < p && i < r) i++;
    while (p < a[j] && j > l) j--;
    if (i <= j) {
      std::swap(a[i], a[j]);
      i++;
      j--;
    }
  } while (i <= j);
  if (l < j) RefQSort(l, j, a);
  if (i < r) RefQSort(i, r, a);
}

void RefDQSort(int l, int r, double* a) {
  int i = l, j = r;
  double p = a[(l + r) / 2];
  do {
    while (a[i] < p && i < r) i++;
    while (p < a[j] && j > l) j--;
    if (i <= j) {
      std::swap(a[i], a[j]);
      i++;
      j--;
    }
  } while (i <= j);
  if (l < j) RefDQSort(l, j, a);
  if (i < r) RefDQSort(i, r, a);
}

void RefQSort(int l, int r, double* key, int* idx) {
  int i = l, j = r;
  double p = key[idx[(l + r) / 2]];
  do {
    while (key[idx[i]] < p && i < r) i++;
    while (p < key[idx[j]] && j > l) j--;
    if (i <= j) {
      std::swap(idx[i], idx[j]);
      i++;
      j--;
    }
  } while (i <= j);
  if (l < j) RefQSort(l, j, key, idx);
  if (i < r) RefQSort(i, r, key, idx);
}
