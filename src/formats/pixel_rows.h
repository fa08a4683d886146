// Rows of whole pixels moved between a file slot and the plane lines of an image, and the plane streams of
// one image opened together. Shared by the Targa and PPM readers and writers.
#pragma once

#include <cstdint>

#include "store/image.h"
#include "store/plane_stream.h"

// Spreads one file pixel into the plane lines at column x.
using PixelSpread = void (*)(const uint8_t* pixel, uint8_t* const* lines, uint32_t x);
// Gathers one file pixel from the plane lines at column x.
using PixelGather = void (*)(const uint8_t* const* lines, uint32_t x, uint8_t* pixel);

// A row of width pixels of pixelBytes each. A slot hands out at most one record at a time, so a row longer
// than that moves in pieces of whole pixels. Reading returns 0, or 4 when the file ends first; writing 0
// or 3.
int read_pixel_row(int slot, uint32_t width, uint32_t pixelBytes, PixelSpread spread, uint8_t* const* lines);
int write_pixel_row(int slot, uint32_t width, uint32_t pixelBytes, PixelGather gather,
                    const uint8_t* const* lines);

struct PlaneSet {
    PlaneStream* streams[3];
    uint8_t* lines[3]; // each plane's current line: read, or to be written
    int planes;
};
// Opens a stream on every plane of img: 0, or 3 when one cannot be opened.
int planes_open(PlaneSet* set, const ImageBuffer& img, int mode);
// Reads the next line of every plane: 0, or 4 when one cannot be read.
int planes_read_row(PlaneSet* set);
// Writes the lines of every plane: 0, or 3 when a plane file takes nothing.
int planes_write_row(PlaneSet* set);
void planes_close(PlaneSet* set);
