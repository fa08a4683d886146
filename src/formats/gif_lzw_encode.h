// The LZW encoder of a GIF raster: strings of pixels found in an open-addressing hash table with double
// hashing, codes packed least significant bit first into data sub-blocks assembled in the output slot's own
// buffer.
#pragma once

#include <cstdint>

constexpr int kLzwHashSlots = 8192; // twice the codes there can be, so probe sequences stay short

struct LzwEncoder {
    // Each slot holds a string's key (prefix code x 256 + last pixel) above its 12-bit code, so that one load
    // answers a probe; 0 marks an empty slot, as no string gets code 0.
    uint32_t slots[kLzwHashSlots];
    uint8_t m;      // minimum code size
    uint8_t n;      // current code size, m + 1 to 12
    uint16_t limit; // 2^n
    uint16_t clear;
    uint16_t end;
    uint16_t next;        // next code to assign
    int16_t prefix;       // code of the string matched so far, -1 for none
    uint32_t accumulator; // bits not yet stored as bytes, least significant first
    int pending;          // valid bits in the accumulator
    uint16_t blockCount;  // data bytes in the sub-block being filled
    int slot;
    uint8_t*
        block; // the sub-block being filled, at the slot's write position: its length byte, then the data
};

// Starts the raster on a write slot (records of at least 257 bytes) with minimum code size m and emits the
// clear code: 0 or 3.
[[nodiscard]] int lzw_encode_start(LzwEncoder* e, int slot, uint8_t m);
// Encodes a row; the rows form one pixel stream. 0, or 3 when a sub-block cannot be written.
[[nodiscard]] int lzw_encode_row(LzwEncoder* e, const uint8_t* row, uint32_t width);
// Emits the string in hand and the end code, writes the last sub-block and the terminating 0: 0 or 3.
[[nodiscard]] int lzw_encode_finish(LzwEncoder* e);
