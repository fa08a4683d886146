// Mapping one line of a colour image to palette indices, plain or with error diffusion.
#pragma once

#include <cstdint>

#include "colour/colour_cache.h"
#include "colour/error_rows.h"
#include "colour/map_tree.h"

// Everything one MAP command keeps from line to line.
struct MapState {
    ColourTree tree;
    ColourCache* cache; // plain mapping only
    ColourGrid* grid;   // over tree
    bool dither;
    bool newImage;       // set by MAP: the first dithered line sets up the error rows
    ErrorRows errors[3]; // red, green, blue
};

// Writes width indices to out. Returns 0, or 2 when the error rows cannot be had.
[[nodiscard]] int map_line(MapState& state, uint32_t width, const uint8_t* red, const uint8_t* green,
                           const uint8_t* blue, uint8_t* out);

// The pieces of map_line, for lines mapped on several threads, each thread with its own cache and grid.
// map_plain maps every pixel; dither_pixels maps pixels x0 to x1 - 1 of a dithered line (in[p] the input
// planes), taking and spreading errors through rows, whose line has been started.
void map_plain(ColourCache& cache, ColourGrid& grid, uint32_t width, const uint8_t* const* in, uint8_t* out);
void dither_pixels(ColourGrid& grid, ErrorRows* rows, const uint8_t* const* in, uint8_t* out, uint32_t x0,
                   uint32_t x1);
