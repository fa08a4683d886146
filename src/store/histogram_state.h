// The histogram of the current image, kept between commands, and whether it still holds.
#pragma once

#include <cstdint>

#include "store/image.h"

// Per-plane value counts (0 red or grey, 1 green, 2 blue). A mapped image counts the palette components of
// its pixels. Counts fit 32 bits: an image has at most 65535 x 65535 pixels.
struct HistogramCache {
    uint32_t counts[3][256];
    // NEGATE reverses a plane's counts while the pending tables it leaves also negate; a graph drawn through
    // both would show the image unchanged. A set flag says the counts lie reversed, so a graph reads them
    // back the right way round and shows the tables' effect once, also after UNDO drops the tables.
    int16_t countsReversed[3];
};

struct HistogramState {
    int16_t histogramValid;
    HistogramCache cache;
    // A mapped image's counts are of the palette entries they were made with: any other palette, from
    // whatever command, makes them stale.
    Palette countedPalette;
};
extern HistogramState g_histogram;
void histogram_state_reset();

void histogram_reverse_counts(int plane); // count v exchanged with count 255 - v
