// The LZW decoder of a GIF raster: the minimum code size, then codes packed least significant bit first into
// data sub-blocks, expanded into lines of pixel indices.
#pragma once

#include <cstdint>

constexpr int kLzwCodes = 4096; // codes 0 to 4095: no code is wider than 12 bits

// Holds at least three unread bytes while the data lasts, so that a code of up to 12 bits at any bit offset
// lies in the window; a whole sub-block is appended behind the bytes that are left.
struct LzwCodeReader {
    int slot;
    uint32_t start; // first unread byte
    uint32_t end;   // one past the last byte held
    uint32_t bit;   // bits of window[start] already taken, 0 to 7
    bool ended;     // the sub-blocks are over: a zero-length one, the end of the file, or one cut short
    uint8_t
        window[2 + 255 + 4]; // two bytes left over, a sub-block, and room to read 32 bits at any byte held
};

struct LzwDecoder {
    uint16_t prefix[kLzwCodes];
    uint8_t suffix[kLzwCodes];
    uint8_t stack[kLzwCodes];
    LzwCodeReader reader;
};

// Receives each complete line; a nonzero result ends the decoding with it.
using LzwLineSink = int (*)(void* context);

// Decodes one raster from a read slot into line, calling sink after every width pixels (width at least 1).
// Returns 0 when the image's data ends (an end code, or no whole code left), 4 when the file ends before the
// minimum code size, 5 for a minimum code size outside 2 to 8 or a code above the next free one, or the
// sink's result.
int lzw_decode(LzwDecoder* d, int slot, uint8_t* line, uint32_t width, LzwLineSink sink, void* context);
