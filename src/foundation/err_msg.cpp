// The numbered messages of the control-file language and their catalogue.
#include "foundation/err_msg.h"

#include <cstring>

#include "foundation/messages.h"

namespace {

struct SNumbered {
  short Code;
  const char* Text;
};

// Registered in this order; there is no code 46.
const SNumbered kMessages[] = {
    {1, "Parse error"},
    {2, "Error - Expecting a string"},
    {3, "Error - Expecting a alphnumeric"},
    {4, "Error - The specified value is not an integer or it is out of range"},
    {5, "Error - Expecting '='"},
    {6, "Error - Two or more loci have the same position"},
    {7, "Error - Missing ';' before this statement"},
    {8, "Error - Missing ';' and redefinition"},
    {9, "Error - Mismatched number of chromosomes"},
    {10, "Error - Incompatible!"},
    {11, "Error - Too large value"},
    {12, "Error - The first historical generation number must be zero"},
    {13, "Error - Either all QTL variances or none of them must be sampled randomly with the same distribution"},
    {14, "Error - Incorrect value"},
    {15, "Error - Variable not found"},
    {16, "Error - Not a command"},
    {17, "Error - Statement is not valid or it is used out of proper order"},
    {18, "Error - Duplicate variables"},
    {19, "Error - Two or more variables have the same column number"},
    {20, "Error - One or more variables are not specified"},
    {21, "Error - The variable is already in use"},
    {22, "Error - Variable %s is not used"},
    {23, "Error - The specified value is not numeric or it is out of range"},
    {24, "Error - Statement is not valid or it is used out of proper order"},
    {25, "Error - Illegal statement"},
    {26, "Error - Statement is used out of proper order"},
    {27, "Error - Statement is used out of proper order\nThis statement should come after st and ct"},
    {28, "Error - Statement is used out of proper order\nThis statement should come after nt"},
    {29, "Error - Expecting a logical value (true or false)"},
    {30, "Error - No such a population"},
    {31, "Error - Duplicate population name"},
    {32, "Error - Incorrect generation number"},
    {33, "Error - Incorrect generation number in historic generations"},
    {34, "Error - Incorrect generation number in output options"},
    {35, "Error - merge_rep and /binary cannot be used together"},
    {36, "Error - File name specified is a reserved file name"},
    {37, "Error - Path is too big"},
    {38, "Error - Out of range value"},
    {39, "Error - Generation number is out of range"},
    {40, "Error - Generation number is not placed in order"},
    {41, "Error - Sum of the probabilities of the litter sizes is larger than 1"},
    {42, "Error - The allele number space contains duplicated values"},
    {43, "Error - Shape parameters of the gamma distributions must be the same for all chromosomes"},
    {44, "Error - Percentage of QTL variances must sum up to one"},
    {45, "Error - EBV estimation method is not specified"},
    {47, "Error - \"hp\" is a reserved population name. Use another name"},
    {48, "Error - Variance explained by QTL is >0 but no QTL is defined"},
    {49, "Error - Phenotypic variance cannot be very small"},
    {50, "Error - true_av option cannot be used with approx method"},
    {51, "Error - Too many input values"},
    {52, "Error - Number of alleles cannot be larger than"},
    {53, "Error - QTL heritability cannot be larger than overal heritability"},
    {54, "Error - Breeding values cannot be estimated for historical population. Choose another selection method"},
    {55, "Error - To choose individuals from the historical population, generation number cannot be specified. Individuals are always chosen from the last historical generation. See the manual for correct use of this command"},
    {56, "Error - Variance due to QTL cannot be generated in the last historical generation. One of the following might be the cause:\n             1) no QTL is segregating\n             2) all individuals have the same QTL genotype"},
    {57, "Error - Variance due to at least one of QTL cannot be generated in the last historical generation. One of the following might be the cause:\n             1) the QTL is not segregating\n             2) all individuals have the same QTL genotype"},
    {58, "Error - Number of populations, from which founders should be chosen, must not exceed"},
    {59, "Error - Title is too long. It cannot be longer than 1000 characters"},
    {60, "Error - Population name cannot be longer than 20 characters"},
    {61, "Error - Illegal character(s) found in population name.\nLegal characters: \" -.0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ_abcdefghijklmnopqrstuvwxyz\""},
    {62, "Error - Marker or QTL position cannot be zero"},
    {63, "Error - Pre-defined positions are not sorted or there are duplicate positions"},
    {64, "Error - More positions than the number of loci are defined"},
    {65, "Error - Invalid file name"},
    {66, "Error - Incorrect chromosome number in output options"},
    {67, "Error - When same allele frequencies are set for all loci the number of alleles must also be the same for all loci."},
    {68, "Error - Number of elite lines must not exceed"},
};

}  // namespace

CErrMsg::CErrMsg() {
  for (const SNumbered& m : kMessages) SetErrMsg(m.Code, m.Text);
}

CErrMsg::~CErrMsg() {
  while (First) {
    SEntry* next = First->Next;
    delete[] First->Text;
    delete First;
    First = next;
  }
  Last = nullptr;
}

void CErrMsg::SetErrMsg(short code, const char* text) {
  const std::size_t n = std::strlen(text);
  SEntry* e = new SEntry{new char[n + 1], code, nullptr};
  std::memcpy(e->Text, text, n + 1);
  if (Last)
    Last->Next = e;
  else
    First = e;
  Last = e;
}

const char* CErrMsg::GetErrMsg(short code) {
  for (SEntry* e = First; e; e = e->Next)
    if (e->Code == code) return e->Text;
  Abort("Message is not fonud!\n");
}

const char* CErrMsg::GetErrText(short code) {
  const char* text = GetErrMsg(code);
  static const char kTag[] = "Error - ";
  return std::strncmp(text, kTag, sizeof kTag - 1) == 0 ? text + sizeof kTag - 1 : text;
}
