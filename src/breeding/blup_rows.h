#pragma once
// The BLUP equations of a pedigree: one row per entry, in entry order.
#include "breeding/blup_system.h"
#include "sim/breeding_types.h"

// Sets every row of eq (built for ped.NoPed equations, at the limit when lambda is 0) from the
// entries of ped and the right-hand sides rhs, on eq's workers; without rhs, the right-hand
// side of an entry is its phenotype when it has a record, else 0.
template <class T>
void SetBlupRows(const CInbred<T>& ped, const double* rhs, double lambda, CBlupSystem& eq);
