#pragma once
// Breeding-program records: planned matings, pedigree with inbreeding, mixed-model equations and
// the orderings for selection and culling. Each is filled in by the code that owns it.

struct SMD {
};

struct CInbred {
};

struct CMME {
};

struct CSort {
};
