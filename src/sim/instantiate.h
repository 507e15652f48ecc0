#pragma once
// Explicit instantiation of one simulator member for both allele-code widths, so that the 8-bit
// and the 16-bit builds share every line of code:
//   SIM_INSTANTIATE(void, HPSimulator, (int))
#define SIM_INSTANTIATE(Ret, Name, Args)              \
  template Ret SimClass<unsigned char>::Name Args;    \
  template Ret SimClass<unsigned short>::Name Args;
