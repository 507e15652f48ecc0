#pragma once
// One-digit SNP codes of many loci at once, from paternal and maternal values of either width:
// 1,1 -> '0'; 1,2 -> '3'; 2,1 -> '4'; 2,2 -> '2'; any other pair -> '5'.

// The codes of loci 0..n-1 into out[0..n-1]; sixteen loci a step with vector instructions where
// the processor has them.
template <class T>
void PutSnpCodes(const T* pat, const T* mat, int n, char* out);

// The same, one locus at a time: the fallback of PutSnpCodes.
template <class T>
void PutSnpCodesScalar(const T* pat, const T* mat, int n, char* out);
