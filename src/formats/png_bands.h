// The image data of a non-interlaced PNG file, made on every core: the rows top row first cut into bands of a
// fixed number of rows, each band filtered and deflated on its own (primed with the 32 KiB of filtered bytes
// before it, which the band makes itself), the bands' deflate streams written in order as IDAT chunks. The
// bands are the same at any thread count, and run one after another on one thread, so the file is too.
#pragma once

#include <cstddef>
#include <cstdint>
#include <png.h>

#include "formats/codec.h"

// The file's rows as the bands build them.
struct PngRows {
    uint32_t width;
    uint32_t height;
    int planes;     // lines a row: 1 (grey or palette indexes) or 3 (red, green, blue interleaved)
    int depth;      // bits of a sample in the file; below 8 only for palette indexes, packed
    bool filtered;  // each row takes the filter with the least sum of absolute differences; else none
    int level;      // deflate's, 0 to 9
    bool backwards; // the image is stored bottom up: its rows are read last stored row first
};

// Arena bytes the bands need on one thread, beside the streams and the file's slot.
size_t png_bands_memory(const PngRows& rows);
// Every IDAT chunk of the file, through png's write function, the rows read at the source's plane streams;
// the line counter through report. 0, 2 when the arena cannot hold one band's work, 3 when the file takes
// less, 4 for a plane that cannot be read or Ctrl-C.
[[nodiscard]] int png_write_bands(png_structp png, const PngRows& rows, RowSource& source,
                                  const CodecReport& report);
