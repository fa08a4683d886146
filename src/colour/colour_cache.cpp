#include "colour/colour_cache.h"

#include <bit>
#include <cstring>

namespace {

constexpr int kSteps[16] = {29, 31, 37, 41, 43, 47, 53, 59, 61, 67, 71, 73, 79, 83, 89, 97};

} // namespace

int cache_slot_of(Rgb c) {
    return ((c.red & 0xF0) << 6) | ((c.green & 0xF8) << 2) | (c.blue >> 3);
}

int cache_step_of(Rgb c, bool dithered) {
    const int s = dithered ? ((c.red >> 2) & 3) << 2 | ((c.green >> 2) & 1) << 1 | ((c.blue >> 2) & 1)
                           : ((c.red >> 3) & 1) << 3 | ((c.green >> 2) & 1) << 2 | (c.blue & 3);
    return kSteps[s];
}

// Each slot is read as one 32-bit word: the colour in its low three bytes, the index in the top one.
static_assert(sizeof(CacheSlot) == 4 && std::endian::native == std::endian::little);
uint8_t nearest_colour(ColourCache& cache, ColourGrid& grid, Rgb c, bool dithered) {
    int slot = cache_slot_of(c);
    const int step = cache_step_of(c, dithered);
    const uint32_t key = uint32_t{c.red} | uint32_t{c.green} << 8 | uint32_t{c.blue} << 16;
    auto search = [&] { return dithered ? grid_search_dithered(grid, c) : grid_search(grid, c); };
    for (int probe = 0; probe < kCacheProbes; ++probe) {
        uint32_t word;
        std::memcpy(&word, &cache.slots[slot], sizeof word);
        const uint32_t colour = word & 0xFFFFFF;
        if (colour == 0) {
            const uint8_t index = search();
            cache.slots[slot] = CacheSlot{c.red, c.green, c.blue, index};
            return index;
        }
        if (colour == key) return static_cast<uint8_t>(word >> 24);
        slot = (slot + step) % kCacheSlots;
    }
    return search();
}
