// The displays SHOW can draw on, in the order a short DISPLAY value selects them.
#pragma once

#include <cstdint>

#include "display/line_routines.h"

constexpr uint16_t kDisplayMono = 0, kDisplayEightColour = 1, kDisplayPalette = 2, kDisplayDirect = 3;

struct DisplayEntry {
    const char* name;
    uint16_t width;  // pixels of an image line shown
    uint16_t height; // screen rows
    uint16_t modeAx; // for set_display_mode
    uint16_t modeBx;
    LineRoutine driver;
    uint16_t type; // 0 mono dither, 1 eight-colour dither, 2 256-colour palette, 3 direct 15-bit colour
    const char* description;
};
constexpr int kDisplayCount = 9;
extern const DisplayEntry kDisplayTable[kDisplayCount];
