// The LZW decoder of a GIF raster: the minimum code size, then codes packed least significant bit first into
// data sub-blocks, expanded into lines of pixel indices.
#pragma once

#include <cstdint>

constexpr int kLzwCodes = 4096; // codes 0 to 4095: no code is wider than 12 bits

// The sub-blocks of a raster, one at a time: each is copied out of the file slot, so that nothing else
// done with the slot between codes can move it.
struct LzwCodeReader {
    int slot;
    bool ended; // the sub-blocks are over: a zero-length one, the end of the file, or one cut short
    uint8_t block[255];
};

// Every string of the table is its prefix's string and one more pixel, so it is kept as that prefix code
// and suffix pixel, with its length and its first kHeadPixels pixels (all of a short string): most strings
// go out as one 8-byte store of their head, and only a longer one walks its chain back for the rest.
constexpr uint32_t kHeadPixels = 8;

struct LzwDecoder {
    uint16_t prefix[kLzwCodes];
    uint16_t length[kLzwCodes];
    uint8_t suffix[kLzwCodes];
    uint64_t head[kLzwCodes];  // pixel i in bits 8i to 8i + 7; the bytes past a short string are 0
    uint8_t string[kLzwCodes]; // a string that runs past the end of the line, before it is copied out
    LzwCodeReader reader;
};

// Receives each complete line; a nonzero result ends the decoding with it.
using LzwLineSink = int (*)(void* context);

// Decodes one raster from a read slot into line, calling sink after every width pixels (width at least 1),
// height times at most: once the image is complete, the rest of its data is passed over to its end without
// being decoded. Returns 0 when the image is complete or its data ends (an end code, or no whole code left),
// 4 when the file ends before the minimum code size, 5 for a minimum code size outside 2 to 8 or a code above
// the next free one before the image is complete, or the sink's result.
[[nodiscard]] int lzw_decode(LzwDecoder* d, int slot, uint8_t* line, uint32_t width, uint32_t height,
                             LzwLineSink sink, void* context);
