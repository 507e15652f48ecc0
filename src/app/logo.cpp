// Banner and notice texts.
#include "app/logo.h"

#include <cstring>

#define GRN "\033[0;32m"
#define BLU "\033[1;34m"
#define OFF "\033[0m"

// Bubble letters: the bubbles in green, the letters in bold blue.
const char Logo[] =
    GRN "  _   _   _   _   _  " OFF "\n"
    GRN " / \\ / \\ / \\ / \\ / \\ " OFF "\n"
    GRN "( " OFF BLU "O" OFF GRN " | " OFF BLU "r" OFF GRN " | " OFF BLU "v" OFF GRN " | " OFF
    BLU "a" OFF GRN " | " OFF BLU "k" OFF GRN " )" OFF "\n"
    GRN " \\_/ \\_/ \\_/ \\_/ \\_/ " OFF "\n"
    "\n"
    "(Vontrel)\n"
    "Version 2.0 XXXXXXXX\n"
    "\n"
    "Stochastic simulation of genomes and\n"
    "breeding populations\n";

#undef GRN
#undef BLU
#undef OFF

const char TheDisclaimer[] =
    "This program comes with no warranty of any kind. Its results are\n"
    "simulated; check that they fit your purpose before you rely on them.\n";

static_assert(sizeof Logo <= kBannerSize, "the banner buffer must hold the logo");

char* MakeBanner(bool sixteenBit) {
  char* banner = new char[kBannerSize];
  std::strcpy(banner, Logo);
  if (char* marker = std::strstr(banner, "XXXXXXXX"))
    std::memcpy(marker, sixteenBit ? "(16-bit)" : "(8-bit) ", 8);
  return banner;
}
