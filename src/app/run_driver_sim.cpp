// The simulator's own release, kept apart from the driver so that every user of the simulator
// links it without the driver.
#include "sim/sim_class.h"

// The genotype buffer frees its blocks and tables and the lock is destroyed (retrying while
// interrupted) by their own destructors.
template <class T>
SimClass<T>::~SimClass() {}

template SimClass<unsigned char>::~SimClass();
template SimClass<unsigned short>::~SimClass();
