// The Targa kinds: what an image type and a pixel size in whole bytes make of a file, and how one stored
// pixel or colour map entry becomes colour.
#pragma once

#include <cstddef>
#include <cstdint>

#include "formats/pixel_rows.h"

struct TgaColour {
    uint8_t red;
    uint8_t green;
    uint8_t blue;
};

// 16-bit little-endian value, x rrrrr ggggg bbbbb: each 5-bit component k becomes 8k; the top bit is ignored.
constexpr TgaColour tga_colour_555(const uint8_t* p) {
    const unsigned v = p[0] | p[1] << 8;
    return {static_cast<uint8_t>((v >> 7) & 248), static_cast<uint8_t>((v >> 2) & 248),
            static_cast<uint8_t>((v << 3) & 255)};
}

// Blue, green, red; a fourth byte (attribute or alpha) is ignored.
constexpr TgaColour tga_colour_bgr(const uint8_t* p) {
    return {p[2], p[1], p[0]};
}

using TgaColourReader = TgaColour (*)(const uint8_t* entry);

// Colour map entries by their size in bytes, (bits + 7) / 8: a 15-bit entry is stored as a 16-bit one;
// nullptr marks a size that cannot be read.
constexpr TgaColourReader kTgaMapEntries[5] = {nullptr, nullptr, tga_colour_555, tga_colour_bgr,
                                               tga_colour_bgr};

// 16-bit pixels spread into three planes; the other depths are plain byte moves (pixel_rows.h).
inline void tga_spread_555(const uint8_t* pixels, uint32_t count, uint8_t* const* lines, uint32_t x) {
    uint8_t* red = lines[0] + x;
    uint8_t* green = lines[1] + x;
    uint8_t* blue = lines[2] + x;
    for (size_t i = 0; i < count; ++i) {
        const TgaColour c = tga_colour_555(pixels + 2 * i);
        red[i] = c.red;
        green[i] = c.green;
        blue[i] = c.blue;
    }
}

struct TargaKind {
    uint8_t imageType;  // header byte 2
    uint8_t pixelBytes; // pixel depth in bits / 8, rounded down
    uint8_t kind;
    uint8_t planes;
    bool mapped;
    bool runLength;
    PixelSpread spread;
};

constexpr TargaKind kTargaKinds[] = {
    {1, 1, 1, 1, true, false, spread_plane<1>},
    {1, 2, 2, 1, true, false, spread_plane<2>},
    {2, 2, 3, 3, false, false, tga_spread_555},
    {2, 3, 4, 3, false, false, spread_bgr},
    {2, 4, 5, 3, false, false, spread_planes<4, 2, 1, 0>},
    {3, 1, 6, 1, false, false, spread_plane<1>},
    {9, 1, 7, 1, true, true, spread_plane<1>},
    {9, 2, 8, 1, true, true, spread_plane<2>},
    {10, 2, 9, 3, false, true, tga_spread_555},
    {10, 3, 10, 3, false, true, spread_bgr},
    {10, 4, 11, 3, false, true, spread_planes<4, 2, 1, 0>},
    {11, 1, 12, 1, false, true, spread_plane<1>},
};

// nullptr when the combination is not a kind this reader knows.
constexpr const TargaKind* tga_find_kind(uint8_t imageType, uint8_t pixelBytes) {
    for (const TargaKind& k : kTargaKinds)
        if (k.imageType == imageType && k.pixelBytes == pixelBytes) return &k;
    return nullptr;
}
