// Population names: the characters a name may hold and its normal form.
#include "control/pop_name.h"

#include <cstring>

#include "control/lex.h"
#include "control/param_util.h"
#include "sim/population_types.h"

namespace {

bool LegalNameChar(char c) {
  return c == ' ' || c == '_' || c == '-' || c == '.' || (c >= '0' && c <= '9') ||
         (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

}  // namespace

std::string CheckPopName(SCom* tok, CLex* lex) {
  const std::string raw = param::Unquote(tok->Text);
  for (std::size_t k = 0; k < raw.size(); ++k) {
    if (!LegalNameChar(raw[k])) {
      // The caret goes under the character: one column for the quote, then k more.
      tok->Col += static_cast<int>(k) + 1;
      lex->PrintError(tok, true, true, 61, "\n");
    }
  }
  std::string name;
  bool blank = false;
  for (char c : raw) {
    if (c == '\t' || c == '\r' || c == '\n') c = ' ';
    if (c == ' ') {
      blank = !name.empty();
      continue;
    }
    if (blank) name.push_back(' ');
    blank = false;
    name.push_back(c);
  }
  // Keep the token's text in its normal form too, as later reports show the name from it.
  const std::string quoted = "\"" + name + "\"";
  if (quoted.size() <= std::strlen(tok->Text)) std::strcpy(tok->Text, quoted.c_str());
  if (name.size() > static_cast<std::size_t>(kMaxPopName))
    lex->PrintError(tok, true, true, 60, "\n");
  return name;
}
