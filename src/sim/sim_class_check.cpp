// Instantiates the simulator's layout for both widths so that header faults show at once.
#include "sim/sim_class.h"

template class SimClass<unsigned char>;
template class SimClass<unsigned short>;
