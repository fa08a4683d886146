#include "interp/state_records.h"
#include "print/colour_dither.h"
#include "print/grey_dither.h"
#include "print/paintjet_rows.h"

#include <gtest/gtest.h>

#include <memory>
#include <random>
#include <vector>

#include "core/arena.h"

namespace {

using Bytes = std::vector<uint8_t>;

class DitherTest : public ::testing::Test {
  protected:
    void SetUp() override { state_reset_all(); }
};

// --- Grey ditherer
// -------------------------------------------------------------------------------------------

struct GreyRun {
    GreyDither dither{};
    uint32_t width;
    std::vector<Bytes> rows; // two dot rows per image line, packed

    GreyRun(uint32_t w, int16_t k, bool bottomUp = false) : width(w) {
        dither.newJob = true;
        dither.correction = k;
        dither.bottomUp = bottomUp;
    }
    void line(const Bytes& in) {
        const size_t n = (2 * width + 7) / 8;
        Bytes first(n, 0xAA), second(n, 0x55); // the ditherer clears them
        ASSERT_EQ(grey_dither_line(dither, width, in.data(), first.data(), second.data()), 0);
        rows.push_back(first);
        rows.push_back(second);
    }
    bool dot(size_t row, size_t i) const { return rows[row][i / 8] & (0x80 >> (i % 8)); }
    bool errors_clear() const {
        const ErrorRows& e = dither.errors;
        for (long i = -kErrorRowMargin; i < static_cast<long>(e.width) + kErrorRowMargin; ++i)
            if (e.current[i] || e.next[i] || e.afterNext[i]) return false;
        return e.carryNext == 0 && e.carryAfter == 0;
    }
};

TEST_F(DitherTest, GreyWhiteAndBlackLeaveNoError) {
    for (const int level : {255, 0}) {
        GreyRun run(13, 70);
        for (int y = 0; y < 4; ++y)
            run.line(Bytes(13, static_cast<uint8_t>(level)));
        for (size_t r = 0; r < run.rows.size(); ++r)
            for (size_t i = 0; i < 26; ++i)
                ASSERT_EQ(run.dot(r, i), level == 0) << level << " " << r << " " << i;
        EXPECT_TRUE(run.errors_clear()) << level;
        EXPECT_EQ(run.rows[0].back() & 0x3F, 0) << "dots past the line stay clear";
    }
}

// Worked by hand for a line of 128. Dot 0 is white, e = -127: t3 = -21 goes right, t1 = -12 waits. Dot 1:
// 107, black, e = 107 (t3 17, t1 10). Dot 2: 128 - 12 + 17 = 133, white beside a black dot, e = 133 - 255 +
// K. With K = 70, e = -52 (t3 -9): dot 3 gets 128 + 10 - 9 = 129, white. With K = 20, e = -102 (t3 -17): dot
// 3 gets 121, black.
TEST_F(DitherTest, GreyMidLevelAndTheNeighbourCorrection) {
    const struct {
        int16_t k;
        uint8_t firstByte;
    } cases[] = {{70, 0x40}, {20, 0x50}};
    for (const auto& c : cases) {
        GreyRun run(2, c.k);
        run.line(Bytes(2, 128));
        EXPECT_EQ(run.rows[0][0], c.firstByte) << c.k;
    }
}

// The dot above counts too: under a black dot a white one carries K more, so fewer black dots follow.
TEST_F(DitherTest, GreyBlackDotAboveRaisesTheError) {
    GreyRun strong(64, 70), none(64, 0);
    for (int y = 0; y < 8; ++y) {
        strong.line(Bytes(64, 100));
        none.line(Bytes(64, 100));
    }
    auto blacks = [](const GreyRun& run) {
        int n = 0;
        for (size_t r = 0; r < run.rows.size(); ++r)
            for (size_t i = 0; i < 128; ++i)
                n += run.dot(r, i);
        return n;
    };
    EXPECT_LT(blacks(strong), blacks(none));
    // Without the correction the share of black dots follows the level: 155 of 255.
    EXPECT_NEAR(blacks(none) / (16.0 * 128), 155.0 / 255, 0.02);
}

// Bottom-up: the same dots, taken from the last to the first; the ditherer still runs left to right.
TEST_F(DitherTest, GreyBottomUpMirrorsTheDots) {
    const uint32_t w = 37;
    GreyRun ahead(w, 70), mirrored(w, 70, true);
    std::mt19937 gen(7);
    for (int y = 0; y < 6; ++y) {
        Bytes in(w);
        for (uint8_t& v : in)
            v = static_cast<uint8_t>(gen());
        ahead.line(in);
        mirrored.line(in);
    }
    for (size_t r = 0; r < ahead.rows.size(); ++r) {
        for (size_t i = 0; i < 2 * w; ++i)
            ASSERT_EQ(mirrored.dot(r, i), ahead.dot(r, 2 * w - 1 - i)) << r << " " << i;
        ASSERT_EQ(mirrored.rows[r].back() & 0x3F, 0);
    }
}

// One pixel is two dots: every share to the right of them lands in the spare entries.
TEST_F(DitherTest, GreyOnePixelWide) {
    GreyRun run(1, 20);
    std::mt19937 gen(3);
    for (int y = 0; y < 40; ++y)
        run.line(Bytes(1, static_cast<uint8_t>(gen())));
    for (const Bytes& row : run.rows) {
        ASSERT_EQ(row.size(), 1u);
        EXPECT_EQ(row[0] & 0x3F, 0);
    }
}

// --- Colour ditherer
// -----------------------------------------------------------------------------------------

struct ColourRun {
    ColourDither dither{};
    std::unique_ptr<PatternCube> cube = std::make_unique<PatternCube>();
    uint32_t width;

    explicit ColourRun(uint32_t w) : width(w) {
        build_pattern_cube(kPaintJetPatterns, *cube);
        dither.newJob = true;
        dither.patterns = &kPaintJetPatterns;
        dither.cube = cube.get();
    }
    Bytes line(uint8_t r, uint8_t g, uint8_t b) {
        const Bytes red(width, r), green(width, g), blue(width, b);
        const uint8_t* in[3] = {red.data(), green.data(), blue.data()};
        Bytes out(width);
        EXPECT_EQ(colour_dither_line(dither, width, in, out.data()), 0);
        return out;
    }
};

TEST_F(DitherTest, ColourBlackAndWhite) {
    const struct {
        uint8_t level;
        int pattern;
    } cases[] = {{0, 0}, {255, 169}};
    for (const auto& c : cases) {
        ColourRun run(9);
        for (int y = 0; y < 5; ++y)
            for (uint8_t k : run.line(c.level, c.level, c.level))
                ASSERT_EQ(k, c.pattern) << int{c.level};
    }
}

// Error diffusion keeps the average: a field of a colour the patterns surround prints, on average, as that
// colour.
TEST_F(DitherTest, ColourFieldAveragesToItsColour) {
    const uint8_t target[][3] = {{120, 80, 60}, {60, 110, 90}, {150, 150, 150}};
    for (const auto& c : target) {
        ColourRun run(64);
        long sum[3] = {};
        long count = 0;
        for (int y = 0; y < 48; ++y) {
            const Bytes out = run.line(c[0], c[1], c[2]);
            if (y < 8) continue; // the first lines settle
            for (uint8_t k : out) {
                const PrintPattern& p = kPaintJetPatterns.entries[k];
                sum[0] += p.red, sum[1] += p.green, sum[2] += p.blue;
                ++count;
            }
        }
        for (int p = 0; p < 3; ++p)
            EXPECT_NEAR(double(sum[p]) / count, c[p], 3.0) << int{c[0]} << " plane " << p;
    }
}

TEST_F(DitherTest, ColourOnePixelWide) {
    ColourRun run(1);
    for (int y = 0; y < 30; ++y) {
        const Bytes out = run.line(static_cast<uint8_t>(y * 8), 200, static_cast<uint8_t>(255 - y * 8));
        EXPECT_LT(out[0], kPatternCount);
    }
}

// --- PaintJet raster bytes
// -----------------------------------------------------------------------------------

// Word 0x1246: top left red (1), top right green (2), bottom left blue (4), bottom right cyan (6).
TEST(PaintJetRows, DotsOfAPatternWord) {
    const struct {
        int pixel;
        int byte;
        int left; // bit of the pixel's left dot
    } cases[] = {{0, 0, 7}, {5, 1, 5}, {10, 2, 3}, {3, 0, 1}};
    for (const auto& c : cases) {
        std::vector<uint16_t> words(12, 0x0000);
        words[c.pixel] = 0x1246;
        PaintJetRows rows{};
        paintjet_rows(words.data(), 12, rows);
        const uint8_t l = static_cast<uint8_t>(1 << c.left), r = static_cast<uint8_t>(1 << (c.left - 1));
        const uint8_t expected[2][3] = {{l, r, 0}, {0, r, static_cast<uint8_t>(l | r)}};
        for (int row = 0; row < 2; ++row) {
            for (int p = 0; p < 3; ++p) {
                for (int b = 0; b < 3; ++b)
                    EXPECT_EQ(rows.bytes[row][p][b], b == c.byte ? expected[row][p] : 0)
                        << "pixel " << c.pixel << " row " << row << " plane " << p << " byte " << b;
            }
        }
    }
}

TEST(PaintJetRows, WhiteLineOfThreePixels) {
    const uint16_t words[3] = {0x7777, 0x7777, 0x7777};
    PaintJetRows rows{};
    paintjet_rows(words, 3, rows);
    for (int row = 0; row < 2; ++row)
        for (int p = 0; p < 3; ++p) {
            EXPECT_EQ(rows.bytes[row][p][0], 0xFC);
            EXPECT_EQ(rows.bytes[row][p][1], 0);
        }
}

} // namespace
