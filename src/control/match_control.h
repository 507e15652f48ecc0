#pragma once
// The start-up's reading of the control file, shared by the entry and the tests: read it into
// tokens, build the grammar, match the tokens, then report every refused token and stop.
class CLex;

// Reads the file named in CLex.FileName, builds the grammar and matches the tokens against it;
// every refused token keeps the code of the terminal it failed at. Returns what the matching
// returned.
bool MatchControlFile(CLex& lex);

// Reports every refused token (line, message, source line and caret); when any was refused,
// stops the run with "Error(s) detected in the control file!" and "There may be more errors.".
void StopOnControlFileErrors(CLex& lex);
