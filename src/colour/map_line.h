// Mapping one line of a colour image to palette indices, plain or with error diffusion.
#pragma once

#include <cstdint>

#include "colour/colour_cache.h"
#include "colour/error_rows.h"
#include "colour/map_tree.h"

// Everything one MAP command keeps from line to line.
struct MapState {
    ColourTree tree;
    ColourCache* cache;
    ColourGrid* grid; // over tree
    bool dither;
    bool newImage;       // set by MAP: the first dithered line sets up the error rows
    ErrorRows errors[3]; // red, green, blue
};

// Writes width indices to out. Returns 0, or 2 when the error rows cannot be had.
[[nodiscard]] int map_line(MapState& state, uint32_t width, const uint8_t* red, const uint8_t* green,
                           const uint8_t* blue, uint8_t* out);
