// The sr and dr statements, called by the parameter translation.
#include "control/lex.h"
#include "sim/instantiate.h"
#include "sim/sim_class.h"

// placeholder: not built yet (sr and dr statements); the walk passes over their tokens
template <class T>
void SimClass<T>::RetrieveParentReplacement(CLex*, SCom*&) {}

SIM_INSTANTIATE(void, RetrieveParentReplacement, (CLex*, SCom*&))
