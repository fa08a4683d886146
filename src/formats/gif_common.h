// What the GIF reader and writer share: the interlace pass table and the order it gives the rows.
#pragma once

#include <cstddef>
#include <cstdint>

struct InterlacePass {
    uint16_t firstRow;
    uint16_t step;
};

constexpr int kInterlacePasses = 4;
// Passes 1 to 4 of an interlaced raster, then the one pass of a raster that is not interlaced.
constexpr InterlacePass kPassTable[kInterlacePasses + 1] = {{0, 8}, {4, 8}, {2, 4}, {1, 2}, {0, 1}};
constexpr int kNotInterlaced = kInterlacePasses;

// Number of rows that pass p holds in an image of the given height.
constexpr uint32_t interlace_pass_rows(int pass, uint32_t height) {
    const InterlacePass& p = kPassTable[pass];
    return height > p.firstRow ? (height - p.firstRow + p.step - 1) / p.step : 0;
}

// The interlace pass (0 to 3) that stores a row: the first whose rows include it.
constexpr int interlace_pass_of(uint32_t row) {
    for (int pass = 0; pass < kInterlacePasses; ++pass) {
        const InterlacePass& p = kPassTable[pass];
        if (row >= p.firstRow && (row - p.firstRow) % p.step == 0) return pass;
    }
    return kInterlacePasses - 1; // not reached: the last pass takes every odd row
}

// Where a row stands in an interlaced raster, which stores pass after pass.
constexpr uint32_t interlace_position(uint32_t row, uint32_t height) {
    const int pass = interlace_pass_of(row);
    uint32_t before = 0;
    for (int p = 0; p < pass; ++p)
        before += interlace_pass_rows(p, height);
    return before + (row - kPassTable[pass].firstRow) / kPassTable[pass].step;
}

static_assert(interlace_position(0, 9) == 0 && interlace_position(8, 9) == 1 &&
              interlace_position(4, 9) == 2);
static_assert(interlace_position(2, 9) == 3 && interlace_position(6, 9) == 4 &&
              interlace_position(1, 9) == 5);
static_assert(interlace_position(7, 9) == 8);
