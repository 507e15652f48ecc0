#pragma once
// In-place ascending quicksorts over inclusive bounds [left, right]. The pivot is the middle
// element and equal values are swapped, so none of them is stable; callers see that order.

void QSort(int left, int right, int* a);
void DQSort(int left, int right, double* a);
// Orders idx[left..right] by key[idx[k]]; the keys are not changed.
void QSort(int left, int right, double* key, int* idx);
