#pragma once
// Slow twins of the quicksorts: the plain middle-pivot partition recursing into both parts,
// written as directly as the scheme reads. The fast sorts must give the very same order,
// ties included.

void RefQSort(int left, int right, int* a);
void RefDQSort(int left, int right, double* a);
void RefQSort(int left, int right, double* key, int* idx);
