// One read pass over the three planes of the current image, for the commands that count its colours.
#pragma once

#include <cstddef>
#include <cstdint>

using ColourLineFn = void (*)(void* context, const uint8_t* red, const uint8_t* green, const uint8_t* blue,
                              uint32_t width);

struct ColourBand;

// How a command counts: line by line into its context on one thread; with more, each band of lines into a
// part of its worker's own (partBytes, zero before the band), which merge then adds to the context on the
// calling thread, band after band in line order. Without a partLine only one thread counts.
struct ColourCounting {
    ColourLineFn line;
    void* context;
    size_t partBytes;
    ColourLineFn partLine;
    // 0, or the code that stops the command (from colour_band_lines).
    int (*merge)(void* context, const void* part, const ColourBand& band);
};

// Opens read streams on planes 0 to 2 of NEW (3 when one cannot be opened), prints "Building histogram...",
// counts every line with the line counter shown, and closes the streams. Returns 0, 3 or 4 (a line that
// cannot be read). The image is not rotated and not changed.
[[nodiscard]] int colour_histogram_pass(const ColourCounting& counting);

// For a merge that must count a band's lines one by one after all: reads them again and hands each to fn.
// 0, or 4 when Ctrl-C asks the command to stop.
[[nodiscard]] int colour_band_lines(const ColourBand& band, ColourLineFn fn, void* context);
