// The grammar matcher: a recursive, backtracking walk of the token list against one group
// of grammar items. It leaves the action code of the matched terminal on every token that
// matched and the error code of the first failed terminal on every token that did not.
#include <cstdlib>
#include <cstring>
#include <vector>

#include "control/lex.h"
#include "foundation/globals.h"
#include "foundation/messages.h"

namespace {

struct SItem {
  int Kind = 0;
  short Action = -1;
  short Error = 1;
  const char* Body = nullptr;  // text after the opening brace
  bool Matched = false;
};

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

short ReadCode(const char*& p) {
  long v = 0;
  while (IsDigit(*p)) v = v * 10 + (*p++ - '0');
  return static_cast<short>(v);
}

// Parses the items of the group that starts at p, up to its closing brace or the end.
std::vector<SItem> ParseGroup(const char* p) {
  std::vector<SItem> items;
  while (*p == '<' || *p == '%') {
    SItem it;
    ++p;
    while (IsDigit(*p)) it.Kind = it.Kind * 10 + (*p++ - '0');
    while (*p && *p != '{') {
      if (*p == 'A' || *p == 'a') {
        ++p;
        it.Action = ReadCode(p);
      } else if (*p == 'E' || *p == 'e') {
        ++p;
        it.Error = ReadCode(p);
      } else {
        ++p;
      }
    }
    if (!*p) break;
    it.Body = ++p;
    for (int depth = 1; *p && depth > 0; ++p) {
      if (*p == '{') ++depth;
      if (*p == '}') --depth;
    }
    items.push_back(it);
  }
  return items;
}

bool IsGroupBody(const char* body) { return *body == '<' || *body == '%'; }
bool Repeats(int kind) { return kind >= 6 && kind <= 9; }
bool Required(int kind) {
  return kind == 2 || kind == 3 || kind == 4 || kind == 5 || kind == 8 || kind == 9;
}

}  // namespace

void CLex::CopyTerminal(const char* body) {
  std::size_t n = 0;
  while (body[n] && body[n] != '}') {
    if (n == kMaxTerminal) Abort("Internal error in lexer!\n");
    Terminal[n] = body[n];
    ++n;
  }
  Terminal[n] = '\0';
}

bool CLex::MyLexer(const char* group) {
  const bool whole = (group == Grammar);
  const bool matched = MatchGroup(group);
  if (whole) CheckWholeFile(matched);
  return matched;
}

bool CLex::MatchGroup(const char* group) {
  if (!Cur) return false;
  std::vector<SItem> items = ParseGroup(group);
  const std::size_t n = items.size();
  SCom* const entry = Cur;
  int count = 0;
  bool retry = false;

  // What follows one try of an item.
  enum class ENext { GoOn, EndPass, NextNoCheck, NextWithCheck };

  auto markSiblings = [&](std::size_t i) {
    if (items[i].Kind == 4)
      for (SItem& s : items)
        if (s.Kind == 4) s.Matched = true;
    if (items[i].Kind == 5)
      for (std::size_t k = i + 1; k < n; ++k)
        if (items[k].Kind == 5) items[k].Matched = true;
  };

  // Tries item i, repeating kinds 6 to 9 while they match.
  auto tryItem = [&](std::size_t i) -> ENext {
    SItem& it = items[i];
    for (;;) {
      if (IsGroupBody(it.Body)) {
        SCom* const before = Cur;
        if (!MatchGroup(it.Body)) {
          Cur = before;
          if (Repeats(it.Kind)) {
            it.Matched = retry;
            retry = true;
            return ENext::NextNoCheck;
          }
          it.Matched = false;
          return it.Kind == 3 ? ENext::EndPass : ENext::GoOn;
        }
      } else {
        CopyTerminal(it.Body);
        if (!Cur) Abort("%s cannot be found in parameter file!\n", Terminal);
        SCom* const tok = Cur;
        if (!MyTokenCmp(tok->Text, Terminal)) {
          if (!tok->ErrPattern) {
            tok->ErrPattern = it.Body;
            tok->ErrCode = it.Error;
          }
          if (!FirstFail) FirstFail = tok;
          if (tok->StmtStart || it.Kind == 3) return ENext::EndPass;
          if (Repeats(it.Kind)) {
            it.Matched = retry;
            retry = false;
            return ENext::NextWithCheck;
          }
          it.Matched = false;
          return ENext::GoOn;
        }
        tok->ErrCode = 0;
        tok->ErrPattern = nullptr;
        tok->Action = it.Action;
        if (tok == FirstFail) FirstFail = nullptr;
        it.Matched = true;
        Cur = tok->Next;
        if (!Cur) return ENext::EndPass;  // no token left: not counted
      }
      it.Matched = true;
      ++count;
      markSiblings(i);
      if (!Repeats(it.Kind)) return ENext::GoOn;
      retry = true;  // try the repeated item again
    }
  };

  std::size_t i = 0;
  bool check = true;
  for (;;) {
    // One pass; p is where it stopped.
    SCom* const passStart = Cur;
    std::size_t p = n;
    while (i < n) {
      SItem& it = items[i];
      bool attempt = true;
      if (check && it.Matched) {
        if (it.Kind == 7 || it.Kind == 9) retry = true;
        attempt = Repeats(it.Kind);
      }
      ENext next = attempt ? tryItem(i) : ENext::GoOn;
      if (next == ENext::EndPass) {
        p = i;
        break;
      }
      ++i;
      if (next == ENext::NextNoCheck)
        check = false;
      else if (next == ENext::NextWithCheck)
        check = true;
      else
        check = !retry;
    }
    if (p > 0 && items[p - 1].Kind % 2 == 1) break;
    // A pass that matched only empty groups would repeat itself for ever.
    if (count == 0 || Cur == passStart) break;
    count = 0;
    i = 0;
    check = !retry;
  }

  // Final check: every required item must have matched.
  for (const SItem& it : items) {
    if (!Required(it.Kind) || it.Matched) continue;
    if (*it.Body == '%') {
      // A required statement is missing: drop the marks that the tokens after the stopping
      // place received on the way, except that of the first failed token.
      for (SCom* t = Cur; t; t = t->Next)
        if (t != FirstFail) {
          t->ErrCode = 0;
          t->ErrPattern = nullptr;
        }
      Cur = nullptr;
    } else {
      Cur = entry;
    }
    return false;
  }
  return true;
}
