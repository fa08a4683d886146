// A hash cache of colours already looked up in the palette tree, which answers most of MAP's pixels.
#pragma once

#include <cstdint>

#include "colour/colour_grid.h"

constexpr int kCacheSlots = 16384;
constexpr int kCacheProbes = 20;

// A slot whose red, green and blue are all 0 is empty: pure black is never found and is searched every time.
struct CacheSlot {
    uint8_t red;
    uint8_t green;
    uint8_t blue;
    uint8_t index;
};

// 64 KiB, all zero at the start of each MAP.
struct ColourCache {
    CacheSlot slots[kCacheSlots];
};

// The first slot probed: the top 4 bits of red, then the top 5 of green and of blue.
int cache_slot_of(Rgb c);
// The distance between probes, an odd prime chosen by low-order bits of the colour. Dithered search colours
// repeat their top two bits in their lowest two, so other bits choose the step for them.
int cache_step_of(Rgb c, bool dithered);

// The palette index nearest to c: from the cache, or searched in the grid and stored in the first empty slot
// of the probe sequence. After 20 probes that meet other colours the searched index is returned unstored.
uint8_t nearest_colour(ColourCache& cache, ColourGrid& grid, Rgb c, bool dithered);
