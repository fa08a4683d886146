// The five shares into which error diffusion splits a colour error, for MAP's dithering and the printers'.
#pragma once

#include <cstdint>

// Shares of one error e with the weights of Sierra's filter: t2 about 2/32 of e (given to four places), t1
// 3/32 (two places), t0 4/32 (two places), t3 5/32 and t4 the rest (one place each). 4 × t2 + 2 × t1 + 2 × t0
// + t3 + t4 = e exactly, so diffusion neither gains nor loses error.
struct ErrorShares {
    int8_t t0;
    int8_t t1;
    int8_t t2;
    int8_t t3;
    int8_t t4;
};

constexpr int kMaxError = 255;

// Entry e + 255 for every error e from -255 to 255.
struct ErrorShareTable {
    ErrorShares entries[2 * kMaxError + 1];
};
extern const ErrorShareTable kErrorShareTable;

// e must lie in -255..255.
inline const ErrorShares& error_shares(int e) {
    return kErrorShareTable.entries[e + kMaxError];
}
