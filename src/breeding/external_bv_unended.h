#pragma once
// The warnings about programs that an external_bv command left running and that could not be
// ended (one that changed its user, as under sudo): each listed one by number and name, the
// rest counted in one more warning.
#include "system/console_command.h"

void WarnUnended(const SUnended& unended, const char* command);
