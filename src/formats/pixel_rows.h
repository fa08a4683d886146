// Rows of whole pixels moved between a file slot and the plane lines of an image: the spreaders and gatherers
// of the Targa and PPM codecs, and the loops that move a row in pieces of a record.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

// Spreads count file pixels, stored one after another, into the plane lines from column x on. A whole piece
// goes per call, so that the loop over its pixels is the spreader's own and can run as vector instructions.
using PixelSpread = void (*)(const uint8_t* pixels, uint32_t count, uint8_t* const* lines, uint32_t x);
// Gathers count file pixels from the plane lines, from column x on.
using PixelGather = void (*)(const uint8_t* const* lines, uint32_t x, uint32_t count, uint8_t* pixels);

// Moving the samples of 3-byte pixels to and from three lines is a byte shuffle, which the base x86-64
// instruction set lacks (it came with SSSE3), so the compiler keeps those loops scalar there, at a tenth of
// the speed. Functions marked with this get a copy built for each of these targets as well, and the loader
// picks the one the processor runs. They are defined once, in pixel_rows.cpp: Clang emits the picking code
// of an inline one in every file that uses it, and the copies then clash when linked.
#if defined(__x86_64__) && defined(__GNUC__)
#define GX_SHUFFLE_CLONES __attribute__((target_clones("avx2", "ssse3", "default")))
#else
#define GX_SHUFFLE_CLONES
#endif
// Their declarations: Clang must see the attribute there to call the picked copy, GCC must not (it would emit
// the picking code in every caller, without the copies).
#if defined(__clang__)
#define GX_SHUFFLE_CLONES_DECLARED GX_SHUFFLE_CLONES
#else
#define GX_SHUFFLE_CLONES_DECLARED
#endif

// One plane: the first byte of each pixel of `bytes` is the sample; any further bytes are ignored. Indices
// are size_t so that the compiler sees the addresses step evenly, without a 32-bit wrap.
template <size_t bytes>
void spread_plane(const uint8_t* pixels, uint32_t count, uint8_t* const* lines, uint32_t x) {
    uint8_t* out = lines[0] + x;
    if constexpr (bytes == 1) {
        std::memcpy(out, pixels, count);
    } else {
        for (size_t i = 0; i < count; ++i)
            out[i] = pixels[i * bytes];
    }
}

// Three planes from pixels of `bytes`, whose bytes r, g and b hold the planes' samples (red, green, blue);
// any other bytes are ignored. The line pointers are taken into locals, as stores through one could
// otherwise change the others.
template <size_t bytes, size_t r, size_t g, size_t b>
void spread_planes(const uint8_t* pixels, uint32_t count, uint8_t* const* lines, uint32_t x) {
    uint8_t* red = lines[0] + x;
    uint8_t* green = lines[1] + x;
    uint8_t* blue = lines[2] + x;
    for (size_t i = 0; i < count; ++i) {
        const uint8_t* p = pixels + i * bytes;
        red[i] = p[r];
        green[i] = p[g];
        blue[i] = p[b];
    }
}

GX_SHUFFLE_CLONES_DECLARED void spread_rgb(const uint8_t* pixels, uint32_t count, uint8_t* const* lines,
                                           uint32_t x);

GX_SHUFFLE_CLONES_DECLARED void spread_bgr(const uint8_t* pixels, uint32_t count, uint8_t* const* lines,
                                           uint32_t x);

// One plane, a byte per pixel.
inline void gather_plane(const uint8_t* const* lines, uint32_t x, uint32_t count, uint8_t* pixels) {
    std::memcpy(pixels, lines[0] + x, count);
}

// Pixels of `bytes` with the planes' samples at bytes r, g and b, which are bytes 0 to 2 in some order; a
// fourth byte is alpha, written as 255: the pixel is opaque.
template <size_t bytes, size_t r, size_t g, size_t b>
void gather_planes(const uint8_t* const* lines, uint32_t x, uint32_t count, uint8_t* pixels) {
    static_assert(bytes == 3 || bytes == 4, "three samples and at most one alpha byte");
    const uint8_t* red = lines[0] + x;
    const uint8_t* green = lines[1] + x;
    const uint8_t* blue = lines[2] + x;
    for (size_t i = 0; i < count; ++i) {
        uint8_t* p = pixels + i * bytes;
        p[r] = red[i];
        p[g] = green[i];
        p[b] = blue[i];
        if constexpr (bytes == 4) p[3] = 255;
    }
}

GX_SHUFFLE_CLONES_DECLARED void gather_rgb(const uint8_t* const* lines, uint32_t x, uint32_t count,
                                           uint8_t* pixels);

GX_SHUFFLE_CLONES_DECLARED void gather_bgr(const uint8_t* const* lines, uint32_t x, uint32_t count,
                                           uint8_t* pixels);

// A row of width pixels of pixelBytes each. A slot hands out at most one record at a time, so a row longer
// than that moves in pieces of whole pixels. Reading returns 0, or 4 when the file ends first; writing 0
// or 3.
[[nodiscard]] int read_pixel_row(int slot, uint32_t width, uint32_t pixelBytes, PixelSpread spread,
                                 uint8_t* const* lines);
[[nodiscard]] int write_pixel_row(int slot, uint32_t width, uint32_t pixelBytes, PixelGather gather,
                                  const uint8_t* const* lines);
