// MAKEPAL's colour histogram: pixel counts of the image's colours reduced to 5 bits per component.
#pragma once

#include <cstdint>

#include "colour/colour_pass.h"

constexpr int kColourLevels = 32; // 5-bit levels per axis
constexpr int kColourCells = kColourLevels * kColourLevels * kColourLevels;
constexpr uint16_t kCountLimit = 65535;

// Cell r × 1024 + g × 32 + b for the levels r = red >> 3, g = green >> 3, b = blue >> 3.
struct ColourHistogram {
    uint16_t cells[kColourCells];
};

constexpr int cell_of(int r, int g, int b) {
    return (r * kColourLevels + g) * kColourLevels + b;
}

// What the counting pass fills: the histogram, the per-axis level counts of the first box, and two totals.
struct HistogramCount {
    ColourHistogram* histogram;
    uint16_t (*axisCounts)[kColourLevels]; // [axis][level], axis 0 red, 1 green, 2 blue
    uint32_t total;                        // pixels counted
    uint32_t distinct;                     // cells that hold at least one counted pixel
};

// A ColourLineFn over a HistogramCount. Counts saturate: a pixel whose cell, or whose level on any axis, has
// reached 65535 is not counted at all, so the cells and the axis counts always describe the same pixels.
void histogram_count_line(void* context, const uint8_t* red, const uint8_t* green, const uint8_t* blue,
                          uint32_t width);

// A band's counts on a worker thread: every pixel of the band, without the limit, merged afterwards.
struct HistogramPart {
    uint32_t cells[kColourCells];
    uint32_t axisCounts[3][kColourLevels];
};

// A ColourLineFn over a HistogramPart.
void histogram_part_line(void* part, const uint8_t* red, const uint8_t* green, const uint8_t* blue,
                         uint32_t width);

// Adds a band counted into a HistogramPart to a HistogramCount exactly as counting its pixels one after
// another would: at once when no level's count goes past the limit within the band, otherwise by counting the
// band's pixels again one by one. A merge function of ColourCounting.
int histogram_merge(void* context, const void* part, const ColourBand& band);

// Gives every occupied cell (distinct of them, at most 256) a palette entry of its own, in increasing order
// of (r, g, b), r most significant, each level scaled back to 8 bits.
void histogram_fill_palette(const ColourHistogram& h, uint32_t distinct);
