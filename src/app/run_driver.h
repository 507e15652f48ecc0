#pragma once
// The run drivers: one run of the simulator with 8-bit or 16-bit allele codes. Both return 0
// after a completed run and 1 when the output folder was not prepared. `banner` is written into
// the report and released (set to null).
class CLex;
class CErrMsg;

int Run8bit(CLex* lex, CErrMsg* msgs, bool overwrite, char*& banner);
int Run16bit(CLex* lex, CErrMsg* msgs, bool overwrite, char*& banner);
