/*
 * Finds the palette index for a colour by open addressing over single 32-bit words. One set of the
 * colour's bits picks the first slot and another the stride, and a miss falls through to the grid
 * search.
 */
#include "colour/colour_cache.h"

#include <atomic>

namespace {

constexpr int kSteps[16] = {29, 31, 37, 41, 43, 47, 53, 59, 61, 67, 71, 73, 79, 83, 89, 97};

} // namespace

int cache_slot_of(Rgb c) {
    // The three fields fill 14 bits, so the result is always below kCacheSlots: red 255, green
    // 128, blue 8 gives 15360 + 512 + 1 = 15873.
    return ((c.red & 0xF0) << 6) | ((c.green & 0xF8) << 2) | (c.blue >> 3);
}

int cache_step_of(Rgb c) {
    // An odd step shares no factor with the 16384 slots, so the probes of one lookup never meet
    // the same slot twice.
    return kSteps[((c.red >> 3) & 1) << 3 | ((c.green >> 2) & 1) << 2 | (c.blue & 3)];
}

namespace {

uint32_t load_word(const ColourCache& cache, int slot) {
    return std::atomic_ref<const uint32_t>(cache.words[slot]).load(std::memory_order_relaxed);
}

void store_word(ColourCache& cache, int slot, uint32_t word) {
    std::atomic_ref<uint32_t>(cache.words[slot]).store(word, std::memory_order_relaxed);
}

uint32_t word_of(uint8_t red, uint8_t green, uint8_t blue, uint8_t index) {
    return uint32_t{red} | uint32_t{green} << 8 | uint32_t{blue} << 16 | uint32_t{index} << 24;
}

} // namespace

CacheSlot cache_slot(const ColourCache& cache, int slot) {
    const uint32_t w = load_word(cache, slot);
    return CacheSlot{static_cast<uint8_t>(w), static_cast<uint8_t>(w >> 8), static_cast<uint8_t>(w >> 16),
                     static_cast<uint8_t>(w >> 24)};
}

void cache_store(ColourCache& cache, int slot, CacheSlot s) {
    store_word(cache, slot, word_of(s.red, s.green, s.blue, s.index));
}

uint8_t nearest_colour(ColourCache& cache, ColourGrid& grid, Rgb c) {
    int slot = cache_slot_of(c);
    const int step = cache_step_of(c);
    const uint32_t key = word_of(c.red, c.green, c.blue, 0);
    auto search = [&] { return grid_search(grid, c); };
    for (int probe = 0; probe < kCacheProbes; ++probe) {
        const uint32_t word = load_word(cache, slot);
        const uint32_t colour = word & 0xFFFFFF;
        // Tested before the key: black's key is 0 too, and would otherwise match an empty slot and
        // return its index.
        if (colour == 0) {
            const uint8_t index = search();
            store_word(cache, slot, key | uint32_t{index} << 24);
            return index;
        }
        if (colour == key) return static_cast<uint8_t>(word >> 24);
        slot = (slot + step) % kCacheSlots;
    }
    return search();
}
