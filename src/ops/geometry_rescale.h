// RESCALE: resamples the current image to a new width and height, horizontally first, then vertically.
#pragma once

#include <cstdint>

#include "core/command.h"

int cmd_rescale(int argc, CommandArg* argv);

// Resamples a line of n bytes into m bytes: linear interpolation when enlarging, area averaging when
// reducing, a copy when n equals m. RESCALE works out its tables once for all lines; this one line builds
// them in the arena and gives the room back. 0, or 2 when the arena has no room for them.
int resample_line(const uint8_t* s, uint32_t n, uint8_t* d, uint32_t m);
