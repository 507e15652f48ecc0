#pragma once
// Program-wide state set by the entry before anything else runs.
#include <cstdio>

extern FILE* rptfp;        // the report file; none until the run driver opens it
extern int NoWarn;         // warnings given so far
extern const char* ErrorTag;
extern const char* WarnTag;
extern bool IsTerminal;    // standard output is a terminal
extern bool _16Bit;        // 16-bit allele codes
extern double Epsilon;

extern int _MaxNoPop;
extern int _MaxNoGen;
extern int _MaxNLT;
extern int _MAXNOALLELE;
