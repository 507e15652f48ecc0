#pragma once
// The run drivers: one run of the simulator with 8-bit or 16-bit allele codes. Both return 0
// after a completed run and 1 when the output folder was not prepared. `banner` is written into
// the report and released (set to null).
class CLex;
class CErrMsg;

int Run8bit(CLex* lex, CErrMsg* msgs, bool overwrite, char*& banner);
int Run16bit(CLex* lex, CErrMsg* msgs, bool overwrite, char*& banner);

// The end of a completed run: "Completed normally." or "Completed (N warnings!)." goes into the
// report, the report is closed, and only then is the line shown on the console. A write the
// system delayed to the close stops the run there (status 1), so the console never shows
// "Completed" above a report that was cut short.
void FinishRun();
