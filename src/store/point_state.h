// The pending point transform: three lookup tables composed by the tone commands, applied by TRANSFORM.
#pragma once

#include <cstdint>

struct PointTables {
    uint8_t red[256];
    uint8_t green[256];
    uint8_t blue[256];
    int16_t transformPending;
};
extern PointTables g_point;
void point_reset(); // identity tables, nothing pending

uint8_t* point_table(int plane); // 0 red or grey, 1 green, 2 blue
