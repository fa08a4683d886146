// Pixels with an alpha sample, as PNG and PAM files store them: each is put over a white background, since
// an image buffer has no alpha plane. Spreaders of the PixelSpread shape (pixel_rows.h).
#pragma once

#include <cstddef>
#include <cstdint>

// c over white with opacity a (0 transparent, 255 opaque), rounded to the nearest level.
inline uint8_t over_white(uint32_t c, uint32_t a) {
    return static_cast<uint8_t>((c * a + 255 * (255 - a) + 127) / 255);
}

// Grey and alpha pixels into one plane.
inline void spread_grey_alpha(const uint8_t* pixels, uint32_t count, uint8_t* const* lines, uint32_t x) {
    uint8_t* grey = lines[0] + x;
    for (size_t i = 0; i < count; ++i)
        grey[i] = over_white(pixels[2 * i], pixels[2 * i + 1]);
}

// Red, green, blue and alpha pixels into three planes.
inline void spread_rgba(const uint8_t* pixels, uint32_t count, uint8_t* const* lines, uint32_t x) {
    uint8_t* red = lines[0] + x;
    uint8_t* green = lines[1] + x;
    uint8_t* blue = lines[2] + x;
    for (size_t i = 0; i < count; ++i) {
        const uint8_t* p = pixels + 4 * i;
        red[i] = over_white(p[0], p[3]);
        green[i] = over_white(p[1], p[3]);
        blue[i] = over_white(p[2], p[3]);
    }
}
