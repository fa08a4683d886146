/*
 * Checks the table of PaintJet dot patterns and the 16 x 16 x 16 lookup cube built from it. The
 * table tests look at the order of the entries and at the printed colours of sample rows. The cube
 * tests repeat the nearest-pattern search by brute force, or fill a cube from an altered table,
 * and compare the result with what build_pattern_cube stored.
 */
#include "print/paintjet_patterns.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <memory>

namespace {

// Takes one dot from each hex digit and sorts them, so two words with the same dots in other
// places compare equal: 0x0110 and 0x0011 both give {0, 0, 1, 1}.
std::array<int, 4> sorted_dots(uint16_t word) {
    std::array<int, 4> dots = {word >> 12 & 7, word >> 8 & 7, word >> 4 & 7, word & 7};
    std::sort(dots.begin(), dots.end());
    return dots;
}

TEST(PaintJetPatterns, StrictlyIncreasingByTheirDots) {
    for (int i = 0; i < kPatternCount; ++i) {
        const uint16_t word = kPaintJetPatterns.entries[i].word;
        EXPECT_EQ(word & 0x8888, 0) << "index " << i; // every dot colour has three bits
        if (i == 0) continue;
        // Arrays compare element by element, so a strict increase also rules out two entries that
        // differ only in how their dots are arranged.
        EXPECT_LT(sorted_dots(kPaintJetPatterns.entries[i - 1].word), sorted_dots(word)) << i;
    }
}

TEST(PaintJetPatterns, MeasuredRows) {
    const struct {
        int index;
        PrintPattern pattern;
    } rows[] = {
        {0, {0x0000, 11, 11, 15}},     {1, {0x0001, 17, 12, 18}},      {2, {0x0002, 10, 15, 19}},
        {4, {0x0004, 10, 11, 20}},     {5, {0x0110, 29, 14, 22}},      {84, {0x1557, 145, 22, 53}},
        {168, {0x6777, 97, 149, 200}}, {169, {0x7777, 229, 224, 216}},
    };
    for (const auto& row : rows) {
        const PrintPattern& p = kPaintJetPatterns.entries[row.index];
        EXPECT_EQ(p.word, row.pattern.word) << row.index;
        EXPECT_EQ(p.red, row.pattern.red) << row.index;
        EXPECT_EQ(p.green, row.pattern.green) << row.index;
        EXPECT_EQ(p.blue, row.pattern.blue) << row.index;
    }
}

// Each cell holds the pattern nearest to the cell's centre, the lowest index on a tie.
TEST(PaintJetCube, NearestPatternToEachCellCentre) {
    auto cube = std::make_unique<PatternCube>();
    build_pattern_cube(kPaintJetPatterns, *cube);
    for (int r = 0; r < 16; ++r) {
        for (int g = 0; g < 16; ++g) {
            for (int b = 0; b < 16; ++b) {
                int best = -1;
                long bestDistance = 0;
                for (int k = 0; k < kPatternCount; ++k) {
                    const PrintPattern& p = kPaintJetPatterns.entries[k];
                    // A cell spans 16 levels and its centre lies 8 above the lowest: cell 15
                    // covers 240 to 255 with its centre at 248.
                    const long dr = p.red - (16 * r + 8), dg = p.green - (16 * g + 8),
                               db = p.blue - (16 * b + 8);
                    const long d = dr * dr + dg * dg + db * db;
                    if (best < 0 || d < bestDistance) best = k, bestDistance = d;
                }
                ASSERT_EQ(cube->index[r * 256 + g * 16 + b], best) << r << " " << g << " " << b;
                // Every level of the cell finds the same entry.
                ASSERT_EQ(cube_pattern(*cube, static_cast<uint8_t>(16 * r + 15), static_cast<uint8_t>(16 * g),
                                       static_cast<uint8_t>(16 * b + 7)),
                          best);
            }
        }
    }
    EXPECT_EQ(cube_pattern(*cube, 0, 0, 0), 0);
    EXPECT_EQ(cube_pattern(*cube, 255, 255, 255), 169);
}

// A tie goes to the lower index: two patterns printed alike leave the later one unused.
TEST(PaintJetCube, TieGoesToTheLowerIndex) {
    auto patterns = std::make_unique<PatternTable>(kPaintJetPatterns);
    // The centre of cell 0 is 8, 8, 8, so entries 7 and 100 both lie at distance 0 and nothing
    // else can beat them.
    patterns->entries[100] = PrintPattern{0x2224, 8, 8, 8};
    patterns->entries[7] = PrintPattern{0x1006, 8, 8, 8};
    patterns->entries[0] = PrintPattern{0x0000, 40, 40, 40};
    auto cube = std::make_unique<PatternCube>();
    build_pattern_cube(*patterns, *cube);
    EXPECT_EQ(cube->index[0], 7);
}

} // namespace
