// Error diffusion of a colour image onto the PaintJet's 2 x 2 dot patterns, one line at a time.
#pragma once

#include <cstdint>

#include "colour/error_rows.h"
#include "print/paintjet_patterns.h"

struct ColourDither {
    bool newJob; // set by the printer routine before the first line; the buffers are then taken and cleared
    const PatternTable* patterns;
    const PatternCube* cube;
    ErrorRows errors[3]; // red, green, blue
};

// Turns width pixels of the three input lines (each starting at the first printed column) into width
// pattern indices. Returns 0, or 2 when the buffers cannot be had at the first line.
[[nodiscard]] int colour_dither_line(ColourDither& dither, uint32_t width, const uint8_t* const* in,
                                     uint8_t* out);
