// The PNG reader's record, shared by the header and row reading (png_read.cpp) and the de-interlacing of
// Adam7 files (png_interlace.cpp).
#pragma once

#include <cstdint>

#include "formats/codec.h"
#include "formats/pixel_rows.h"
#include "formats/png_guard.h"

struct PngReader {
    PngFailure failure; // libpng's error pointer
    png_structp png;
    png_infop info;
    int slot;
    int32_t record;
    uint32_t width;
    uint32_t height;
    uint32_t pixelBytes; // a pixel as libpng hands it out: 1 grey or index, 2 grey and alpha, 3 RGB, 4 RGBA
    PixelSpread spread;  // those pixels into the plane lines
    bool interlaced;
    uint8_t* row; // one row (or pass row) as libpng hands it out
    CodecReport report;
};

// The next row of the file, or of the current pass of an interlaced one, into into: 0, 4 or 6.
[[nodiscard]] int png_next_row(PngReader& r, uint8_t* into);
// The rows of an Adam7 file in the order of its seven passes, placed into NEW.
[[nodiscard]] int png_read_interlaced(PngReader& r, RowSink& sink);
