#include "colour/colour_cache.h"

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

uint8_t nearest_colour(ColourCache& cache, ColourGrid& grid, Rgb c, bool dithered) {
    int slot = cache_slot_of(c);
    const int step = cache_step_of(c, dithered);
    for (int probe = 0; probe < kCacheProbes; ++probe) {
        CacheSlot& s = cache.slots[slot];
        if (s.red == 0 && s.green == 0 && s.blue == 0) {
            const uint8_t index = grid_search(grid, c);
            s = CacheSlot{c.red, c.green, c.blue, index};
            return index;
        }
        if (s.red == c.red && s.green == c.green && s.blue == c.blue) return s.index;
        slot = (slot + step) % kCacheSlots;
    }
    return grid_search(grid, c);
}
