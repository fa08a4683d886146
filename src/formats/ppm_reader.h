// The netpbm reader's record and its text scanning, shared by the PPM codec (ppm.cpp) and the bit maps, the
// wider samples and PAM (netpbm.cpp).
#pragma once

#include <cstdint>

#include "formats/codec.h"
#include "formats/pixel_rows.h"

struct PpmType;

struct PpmReader {
    int slot;
    const PpmType* type;
    uint32_t width;
    uint32_t height;
    uint32_t maximum;
    // Raw samples (and PAM tuples): samples a pixel, 1 or 2 bytes a sample, what the alpha sample (the last
    // one, when depth is one more than the planes) does, and the spreader of byte pixels into the planes.
    uint8_t planes;
    uint32_t depth;
    uint32_t sampleBytes;
    PixelSpread spread;
    uint8_t* scaled;        // a piece of a row with every sample scaled to a byte
    uint8_t byteScale[256]; // one-byte samples of a maximum other than 255, scaled
};

bool ppm_is_digit(int c);
bool ppm_is_space(int c); // tab, line feed, vertical tab, form feed, carriage return and blank
// The next character outside "#" comments; -1 at the end of the file.
int ppm_next_char(int slot);
// A decimal number after white space and comments, its ending character consumed: 0, 4 at the end of the
// file, 6 when something else stands where the number must start.
[[nodiscard]] int ppm_read_number(int slot, uint32_t* value);
// A sample v of maximum m as a byte, v * 255 / m rounded; a sample above m is the brightest.
uint8_t ppm_scale(uint32_t v, uint32_t m);

// PAM's header after "P7": WIDTH, HEIGHT, DEPTH, MAXVAL and TUPLTYPE lines up to ENDHDR, into the record.
// 6 for a keyword, tuple type or depth this reader does not take, 4 when the file ends in the header.
[[nodiscard]] int pam_read_header(PpmReader& r);
// After any header: how raw samples become planes, and the memory their rows need. 0 or 2.
[[nodiscard]] int ppm_prepare_samples(PpmReader& r);
// A row of raw samples other than single bytes of maximum 255 (or with alpha): 0 or 4.
[[nodiscard]] int ppm_read_scaled_row(const PpmReader& r, uint8_t* const* lines);
// Bit map rows, 1 black and 0 white: plain digits (0, 4, or 6 for another character) and packed bits (0, 4).
[[nodiscard]] int pbm_read_plain_row(const PpmReader& r, uint8_t* const* lines);
[[nodiscard]] int pbm_read_raw_row(const PpmReader& r, uint8_t* const* lines);
