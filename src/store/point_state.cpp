/*
 * Holds the shared lookup tables and hands out writable pointers to them.
 */
#include "store/point_state.h"

// Zero-initialised, so every value maps to 0 until point_reset runs.
PointTables g_point;

void point_reset() {
    for (int i = 0; i < 256; ++i) {
        g_point.red[i] = static_cast<uint8_t>(i);
        g_point.green[i] = static_cast<uint8_t>(i);
        g_point.blue[i] = static_cast<uint8_t>(i);
    }
    g_point.transformPending = 0;
}

uint8_t* point_table(int plane) {
    if (plane == 1) return g_point.green;
    if (plane == 2) return g_point.blue;
    // Any other plane number also gets red, never null.
    return g_point.red;
}
