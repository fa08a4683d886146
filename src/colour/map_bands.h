// MAP on the worker threads. The workers share the colour cache and the grid, which only remember answers of
// the palette tree: a pixel gets the index one thread gives it whatever they hold. Plain lines are cut into
// bands. With dithering a line needs the errors of the two above it, so lines go to the workers in turn
// as a wavefront: each one waits, a step of pixels at a time, until the line above is far enough ahead that
// every error it receives is in, and the lines' shares are added exactly as on one thread.
#pragma once

#include <cstdint>

#include "colour/map_line.h"
#include "store/plane_stream.h"

// Maps `height` lines of the three input planes into out, showing the line counter; kPassNotRun when the
// workers cannot take it (one thread, or too little memory), and then nothing has been read or written.
[[nodiscard]] int map_in_bands(const MapState& state, PlaneStream* const* planes, PlaneStream* out,
                               uint32_t height);
