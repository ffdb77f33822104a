#pragma once
// Sorting positions by value: the loading step of SparseMatrixN sorts a row's columns and
// carries its values along.

#include <vector>

namespace QuonMath {

// qsort comparator of two (value, position) records: by value, then by position.
int compareInts(const void* a, const void* b);

// perm = the positions of a[0..count) in ascending order of value (equal values in position order).
void argsortInts(const int* a, int count, int* perm);

// indices = 0 .. count − 1 in ascending order of values (equal values in position order); the
// tetrahedron frames sort their eigenvalues with it.
void argsortDoubles(const double* values, int count, int* indices);

// v becomes (v[perm[0]], v[perm[1]], …). An empty v is left alone; when the sizes differ the
// mismatch is reported and v is unchanged.
void reorderValues(std::vector<double>& v, const std::vector<int>& perm);
void reorderIndices(std::vector<int>& v, const std::vector<int>& perm);

} // namespace QuonMath
