#pragma once
// Slow twin of the animal-list quicksorts: the middle-pivot partition on an index array, by a
// key per index, recursing into both parts; high puts the largest key first. The fast sorts
// must give the very same order, ties included.

void RefKeyQSort(int left, int right, const double* key, int* idx, bool high);
