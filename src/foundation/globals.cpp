#include "foundation/globals.h"

FILE* rptfp = nullptr;
int NoWarn = 0;
const char* ErrorTag = "";
const char* WarnTag = "";
bool IsTerminal = false;
bool _16Bit = false;
double Epsilon = 2.220446049250313e-15;

int _MaxNoPop = 1000;
int _MaxNoGen = 1000000;
int _MaxNLT = 80000000;
int _MAXNOALLELE = 255;
