#pragma once
// Population names as written in the control file: legal characters, normalisation and length.
#include <string>

class CLex;
struct SCom;

// Checks the text between the quotes of tok (error 61 with the caret on the first illegal
// character), normalises it (tabs and line ends to blanks, outer blanks removed, runs of blanks
// to one) and refuses more than 20 characters (error 60). Returns the normalised name.
std::string CheckPopName(SCom* tok, CLex* lex);
