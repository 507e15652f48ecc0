// Routines the parameter translation calls that are not built yet.
#include "control/lex.h"
#include "sim/instantiate.h"
#include "sim/sim_class.h"

// placeholder: not built yet (consistency checks after translation)
template <class T>
void SimClass<T>::CheckParam() {}

// placeholder: not built yet (sr and dr statements); the walk passes over their tokens
template <class T>
void SimClass<T>::RetrieveParentReplacement(CLex*, SCom*&) {}

SIM_INSTANTIATE(void, CheckParam, ())
SIM_INSTANTIATE(void, RetrieveParentReplacement, (CLex*, SCom*&))
