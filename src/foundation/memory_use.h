#pragma once
// What the run allocates for at the moment, as far as it says: named in the message when memory
// runs out ("Out of memory: the newborns of population "p1" G3 in replicate 2 could not be
// allocated.").

// Names the memory use (printf-style).
void SetMemoryUse(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
const char* MemoryUse();
// The population whose generations run now in replicate `rep`; also names its tables as the
// memory use.
void SetPopulationUse(const char* pop, int rep);
// Names one step of generation g of that population as the memory use, e.g. "the newborns of
// population "p1" G3 in replicate 2".
void SetGenerationUse(const char* step, int g);
