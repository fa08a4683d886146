// The 2 x 2 dot patterns the PaintJet prints for one pixel, their printed colours and the lookup cube that
// picks a pattern for a colour.
#pragma once

#include <cstdint>

// Pattern word: four 3-bit dot colours, bits 12-14 top left, 8-10 top right, 4-6 bottom left, 0-2 bottom
// right. Bit j of a dot colour is the dot's bit in plane j (0 red, 1 green, 2 blue): 0 is a black dot, 7 a
// white one (no ink).
struct PrintPattern {
    uint16_t word;
    uint8_t red; // the pattern's colour as it prints, 0-255
    uint8_t green;
    uint8_t blue;
};

// Ordered by the ascending list of the four dot colours, from four black dots to four white ones.
constexpr int kPatternCount = 170;
struct PatternTable {
    PrintPattern entries[kPatternCount];
};
extern const PatternTable kPaintJetPatterns;

// Entry (r / 16) * 256 + (g / 16) * 16 + b / 16: the pattern printed nearest to the centre of that cell.
constexpr int kCubeSide = 16;
struct PatternCube {
    uint8_t index[kCubeSide * kCubeSide * kCubeSide];
};
// Fills the cube from the printed colours of the patterns (a few hundred thousand distances, so it is made
// for each job rather than kept).
void build_pattern_cube(const PatternTable& patterns, PatternCube& cube);

inline uint8_t cube_pattern(const PatternCube& cube, uint8_t r, uint8_t g, uint8_t b) {
    return cube.index[(r >> 4) * kCubeSide * kCubeSide + (g >> 4) * kCubeSide + (b >> 4)];
}
