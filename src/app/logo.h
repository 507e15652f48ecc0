#pragma once
// The banner shown at start-up and written into the report, and the notice before it.

// Banner template with colour codes; "XXXXXXXX" marks the place of the allele-code width.
extern const char Logo[];
// A short notice printed before the banner.
extern const char TheDisclaimer[];

// Size of the banner buffer.
constexpr int kBannerSize = 1000;
// A new banner buffer (kBannerSize characters, released with delete[]) holding Logo with its
// marker replaced by "(16-bit)" or "(8-bit) ".
char* MakeBanner(bool sixteenBit);
