// Error diffusion of a grey image onto the LaserJet's black dots: every pixel is 2 x 2 dots, each dot
// thresholded on its own, one image line at a time.
#pragma once

#include <cstdint>

#include "colour/error_rows.h"

// Dots across the widest print line: 1200 pixels.
constexpr uint32_t kMaxDots = 2400;

struct GreyDither {
    bool newJob;        // set by the printer routine before the first line; the buffers are then taken
    bool bottomUp;      // the image is stored bottom-up: its dot rows go out mirrored
    int16_t correction; // K: what a black neighbour above or to the left adds to a white dot's error
    ErrorRows errors;
    uint8_t* made;   // the dot row being made, one byte a dot, 1 black
    uint8_t* before; // the dot row made before it
};

// Turns width pixels (at most kMaxDots / 2) of the input line, starting at the first printed column, into two
// dot rows of (2 * width + 7) / 8 bytes each, a set bit a black dot. Returns 0, or 2 when the buffers cannot
// be had.
[[nodiscard]] int grey_dither_line(GreyDither& dither, uint32_t width, const uint8_t* in, uint8_t* first,
                                   uint8_t* second);
