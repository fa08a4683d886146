#include "formats/pixel_rows.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "formats/targa_kinds.h"

namespace {

using Bytes = std::vector<uint8_t>;

// Every sample of a piece is moved by the loop of a whole piece, which the compiler turns into vector
// instructions with tails of any length; each is held against the one-pixel rule it replaces, for pieces of
// every length up to several vectors and at a start column that is not a multiple of any vector, with
// guard bytes on both sides that must stay as they are.
constexpr uint32_t kLongest = 80;
constexpr uint32_t kGuard = 40;
constexpr uint8_t kUntouched = 0xA5;

Bytes random_bytes(size_t n, uint32_t seed) {
    std::mt19937 rng(seed);
    Bytes b(n);
    for (uint8_t& v : b)
        v = static_cast<uint8_t>(rng());
    return b;
}

// The samples of one file pixel for planes 0, 1 and 2, by the one-pixel rules.
using PixelRule = void (*)(const uint8_t* pixel, uint8_t* samples);

void first_byte(const uint8_t* p, uint8_t* s) {
    s[0] = p[0];
}
void rgb_bytes(const uint8_t* p, uint8_t* s) {
    s[0] = p[0], s[1] = p[1], s[2] = p[2];
}
void bgr_bytes(const uint8_t* p, uint8_t* s) {
    const TgaColour c = tga_colour_bgr(p);
    s[0] = c.red, s[1] = c.green, s[2] = c.blue;
}
void bits_555(const uint8_t* p, uint8_t* s) {
    const TgaColour c = tga_colour_555(p);
    s[0] = c.red, s[1] = c.green, s[2] = c.blue;
}

struct SpreadCase {
    const char* what;
    PixelSpread spread;
    uint32_t pixelBytes;
    int planes;
    PixelRule rule;
};

TEST(PixelRows, WholePieceSpreadsMatchThePixelRule) {
    const SpreadCase cases[] = {
        {"one byte", spread_plane<1>, 1, 1, first_byte},
        {"first of two bytes", spread_plane<2>, 2, 1, first_byte},
        {"red, green, blue", spread_rgb, 3, 3, rgb_bytes},
        {"blue, green, red", spread_bgr, 3, 3, bgr_bytes},
        {"blue, green, red, attribute", spread_planes<4, 2, 1, 0>, 4, 3, bgr_bytes},
        {"16 bits, x rrrrr ggggg bbbbb", tga_spread_555, 2, 3, bits_555},
    };
    for (const SpreadCase& c : cases) {
        SCOPED_TRACE(c.what);
        const Bytes pixels = random_bytes(kLongest * c.pixelBytes, c.pixelBytes);
        for (const uint32_t x : {0u, 5u})
            for (uint32_t count = 0; count <= kLongest; ++count) {
                std::vector<Bytes> lines(3, Bytes(kGuard + kLongest + kGuard, kUntouched));
                std::vector<Bytes> expected = lines;
                for (uint32_t i = 0; i < count; ++i) {
                    uint8_t samples[3];
                    c.rule(&pixels[i * c.pixelBytes], samples);
                    for (int p = 0; p < c.planes; ++p)
                        expected[p][kGuard + x + i] = samples[p];
                }
                uint8_t* const dest[3] = {&lines[0][kGuard], &lines[1][kGuard], &lines[2][kGuard]};
                c.spread(pixels.data(), count, dest, x);
                ASSERT_EQ(lines, expected) << "count " << count << " from column " << x;
            }
    }
}

struct GatherCase {
    const char* what;
    PixelGather gather;
    uint32_t pixelBytes;
    int order[4]; // the plane of each file byte, -1 for an alpha byte written as 255 (opaque)
};

TEST(PixelRows, WholePieceGathersMatchThePixelRule) {
    const GatherCase cases[] = {
        {"one byte", gather_plane, 1, {0}},
        {"red, green, blue", gather_rgb, 3, {0, 1, 2}},
        {"blue, green, red", gather_bgr, 3, {2, 1, 0}},
        {"blue, green, red, alpha", gather_planes<4, 2, 1, 0>, 4, {2, 1, 0, -1}},
    };
    for (const GatherCase& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<Bytes> planes;
        for (int p = 0; p < 3; ++p)
            planes.push_back(random_bytes(kLongest + 5, 10 + p));
        const uint8_t* const lines[3] = {planes[0].data(), planes[1].data(), planes[2].data()};
        for (const uint32_t x : {0u, 5u})
            for (uint32_t count = 0; count <= kLongest; ++count) {
                Bytes out(kGuard + kLongest * c.pixelBytes + kGuard, kUntouched);
                Bytes expected = out;
                for (uint32_t i = 0; i < count; ++i)
                    for (uint32_t k = 0; k < c.pixelBytes; ++k)
                        expected[kGuard + i * c.pixelBytes + k] =
                            c.order[k] < 0 ? 255 : planes[static_cast<size_t>(c.order[k])][x + i];
                c.gather(lines, x, count, &out[kGuard]);
                ASSERT_EQ(out, expected) << "count " << count << " from column " << x;
            }
    }
}

} // namespace
