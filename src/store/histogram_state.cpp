/*
 * Keeps the histogram and mirrors a plane's counts in place.
 */
#include "store/histogram_state.h"

#include <algorithm>

HistogramState g_histogram;

void histogram_state_reset() {
    g_histogram = HistogramState{};
}

void histogram_reverse_counts(int plane) {
    uint32_t* counts = g_histogram.cache.counts[plane];
    std::reverse(counts, counts + 256);
    // A second reversal restores the order, so the flag toggles.
    g_histogram.cache.countsReversed[plane] ^= 1;
}
