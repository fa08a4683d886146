// A colour of red, green and blue bytes, and the Palette seen one axis at a time.
#pragma once

#include <cstdint>

#include "store/image.h"

struct Rgb {
    uint8_t red;
    uint8_t green;
    uint8_t blue;
};

// Axis 0 red, 1 green, 2 blue.
inline uint8_t rgb_axis(Rgb c, int axis) {
    return axis == 0 ? c.red : axis == 1 ? c.green : c.blue;
}

inline const uint8_t* palette_axis(int axis) {
    return axis == 0 ? g_palette.red : axis == 1 ? g_palette.green : g_palette.blue;
}
