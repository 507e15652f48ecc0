#pragma once
// The historical population's parameters and last generation, and one generation's meiosis job.
#include "sim/rec.h"

template <class T>
struct SHistPop {
};

template <class T>
struct SHPInfo {
};
