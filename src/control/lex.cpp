// Ownership of the reader's token list and grammar text.
#include "control/lex.h"

CLex::~CLex() {
  FreeTokens();
  FreeGrammar();
}

void CLex::FreeTokens() {
  while (Head) {
    SCom* next = Head->Next;
    delete[] Head->Text;
    delete Head;
    Head = next;
  }
  Tail = Cur = FirstFail = nullptr;
}

void CLex::FreeGrammar() {
  delete[] Grammar;
  Grammar = nullptr;
}
