// The historical-population section: its size schedule and the males of its first and last
// generation.
#include "control/action_codes.h"
#include "control/lex.h"
#include "control/param_util.h"
#include "foundation/messages.h"
#include "sim/instantiate.h"
#include "sim/sim_class.h"

template <class T>
void SimClass<T>::RetrieveHistPop(CLex* lex, SCom*& cur) {
  constexpr int kMaxPoints = 100;
  int count = 0;
  for (SCom* t = cur->Next;; t = t->Next) {
    if (!t) Abort("Cannot retrieve parameters.\n");
    switch (t->Action) {
      case ActHgSize:
        if (count >= kMaxPoints) lex->PrintError(t, true, true, 51, "\n");
        HistPop.Size[count] = param::IntOf(t->Text);
        break;
      case ActHgGen:
        HistPop.Gen[count] = param::IntOf(t->Text);
        if (count == 0 && HistPop.Gen[0] != 0) lex->PrintError(t, true, true, 12, "\n");
        ++count;
        break;
      case ActNmfhg:
        HistPop.NMaleFirst = param::IntOf(t->Text);
        break;
      case ActNmlhg:
        HistPop.NMaleLast = param::IntOf(t->Text);
        break;
      case ActEndHp: {
        if (count == 0) Abort("Cannot retrieve parameters.\n");
        HistPop.NoPoints = count;
        HistPop.LastGen = HistPop.Gen[count - 1];
        int& first = HistPop.NMaleFirst;
        int& last = HistPop.NMaleLast;
        if (count == 1) {
          if (first != -1 && last != -1 && first != last)
            Abort("Values for 'nmlhg' and 'nmfhg' must be the same because historical "
                  "population consisted of one generation only.\n");
          if (first == -1 && last != -1) first = last;
          if (last == -1 && first != -1) last = first;
        }
        if (first == -1) first = static_cast<int>(HistPop.Size[0] * 0.5);
        if (last == -1)
          last = static_cast<int>(HistPop.Size[count - 1] *
                                  (static_cast<double>(first) / HistPop.Size[0]));
        cur = t;
        return;
      }
      default:
        break;
    }
  }
}

SIM_INSTANTIATE(void, RetrieveHistPop, (CLex*, SCom*&))
