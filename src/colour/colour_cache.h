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

// 64 KiB, all zero at the start of each MAP. Each slot is one 32-bit word, red in the low byte, then green,
// blue and the index, read and written whole: threads mapping lines at once share a cache, and each sees a
// slot empty or whole.
struct ColourCache {
    uint32_t words[kCacheSlots];
};

CacheSlot cache_slot(const ColourCache& cache, int slot);
void cache_store(ColourCache& cache, int slot, CacheSlot s);

// The first slot probed: the top 4 bits of red, then the top 5 of green and of blue.
int cache_slot_of(Rgb c);
// The distance between probes, an odd prime chosen by low-order bits of the colour.
int cache_step_of(Rgb c);

// The palette index nearest to c: from the cache, or searched in the grid and stored in the first empty slot
// of the probe sequence. After 20 probes that meet other colours the searched index is returned unstored.
// Dithered search colours do not come here: the grid remembers the answer for every one of them, which the
// probes of a cache in front of it would only delay.
uint8_t nearest_colour(ColourCache& cache, ColourGrid& grid, Rgb c);
