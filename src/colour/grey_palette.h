// The DAC colours with which a 256-colour display shows grey value i: kept for the whole run, set by GRAYPAL.
#pragma once

#include <cstdint>

// 6-bit DAC values, red, green and blue of each entry.
struct DisplayGreyPalette {
    uint8_t entries[256][3];
};
extern DisplayGreyPalette g_greyPalette;
void grey_palette_reset(); // the start-up ramp
