// The GIF reader's record, shared by the block reader (gif_reader.cpp) and the placing of decoded lines
// (gif_lines.cpp).
#pragma once

#include <cstdint>

#include "formats/codec.h"
#include "formats/gif_lzw_decode.h"
#include "formats/gif_pass_file.h"

struct GifReader {
    LzwDecoder lzw;
    int slot; // the GIF file
    bool multiImage;
    bool multiMap;
    CodecReport report;
    uint16_t screenWidth;
    uint16_t screenHeight;
    uint8_t background;    // becomes what the last GIF read left once the buffers have rotated
    bool globalTable;      // the screen descriptor brought a colour table
    uint32_t images;       // image descriptors met
    uint32_t tables;       // colour tables met, global and local together
    uint32_t linesDecoded; // over the whole file, for the progress counter
    bool finished;
    bool imageWaiting;   // the header stage read the first image's descriptor; its raster comes next
    RowSink* sink;       // NEW's plane files, while the raster is read
    uint8_t* screen[3];  // MULTIIMAGE: each plane's screen, screenWidth x screenHeight pixels
    Palette* localTable; // taken when the first local table is met, reused by later images
    // The image being read.
    uint16_t left;
    uint16_t top;
    uint16_t width;
    uint16_t height;
    bool interlaced;
    int pass;
    uint32_t row;
    uint32_t step;
    uint32_t screenRow;
    const Palette* active; // the colour table in force: the Palette or the local table
    uint8_t* line;         // one image row of indices, filled by the decoder
    int (*placeRow)(GifReader& r);
    bool sorting;      // single image, interlaced: rows go through the pass file
    PassFile passFile; // the even rows until the odd ones come
    bool passReading;
};

// MULTIIMAGE: the whole screen in memory, every pixel the background index: 0, or 2 when it does not fit.
[[nodiscard]] int gif_make_screen_store(GifReader& r);
// Decodes the raster of the image whose descriptor was read, placing each line as the modes say.
[[nodiscard]] int gif_decode_image(GifReader& r);
// MULTIIMAGE: the screen store into NEW, row by row from the top: 0 or 3.
[[nodiscard]] int gif_write_screen(GifReader& r);
