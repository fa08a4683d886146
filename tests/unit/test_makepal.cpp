/*
 * Checks how a palette is made from a colour image, from single counting steps up to the whole
 * MAKEPAL command. Pixels are reduced to cells of 32 levels per channel and counted; if the cells
 * fit the wanted palette size they become entries directly, otherwise a box over the colour space
 * is cut repeatedly and each box yields its mean colour. The command tests load an image, set the
 * palette size, run the command, then compare its console text and the global palette. The
 * counting and box tests call the functions directly on small hand-built histograms. The palette
 * starts as a grey ramp, so an entry i that was not written still reads (i, i, i).
 */
#include "colour/makepal.h"

#include <array>
#include <cstring>
#include <memory>

#include "colour/makepal_boxes.h"
#include "colour/makepal_histogram.h"
#include "point_fixture.h"

namespace {

using Bytes = std::vector<uint8_t>;

// Channels are int, so a test can put sums such as (i % 32) * 8 in a brace list without a
// narrowing error, and a failure prints numbers where uint8_t would print characters.
struct Entry {
    int r, g, b;
    bool operator==(const Entry&) const = default;
};

Entry entry(int i) {
    return Entry{g_palette.red[i], g_palette.green[i], g_palette.blue[i]};
}

// GoogleTest finds this operator when a comparison of entries fails; without it the message would
// show only the raw bytes of the struct.
std::ostream& operator<<(std::ostream& os, const Entry& e) {
    return os << "(" << e.r << ", " << e.g << ", " << e.b << ")";
}

class MakepalTest : public PointTest {
  protected:
    // A colour image of one line holding the given pixels.
    void load_pixels(const std::vector<Entry>& pixels) {
        // The image is stored as one byte vector per channel, so the pixels are taken apart first.
        // The width is the number of pixels and must fit 16 bits.
        Bytes r, g, b;
        for (const Entry& p : pixels) {
            r.push_back(static_cast<uint8_t>(p.r));
            g.push_back(static_cast<uint8_t>(p.g));
            b.push_back(static_cast<uint8_t>(p.b));
        }
        load(static_cast<uint16_t>(pixels.size()), 1, {r, g, b});
    }
};

TEST_F(MakepalTest, SingleColourTakesTheDirectPath) {
    load_pixels({{200, 100, 50}, {200, 100, 50}});
    // The argument X changes nothing in the output: no warning is printed for it.
    EXPECT_EQ(run("MAKEPAL X"), "Building histogram...\r\n\r1 Total colors.\r\n\rDone.    \r\n");
    EXPECT_EQ(lastResult_, 0);
    EXPECT_EQ(entry(0), (Entry{205, 98, 49})); // 25 × 255 / 31, 12 × 255 / 31, 6 × 255 / 31
    EXPECT_EQ(entry(1), (Entry{1, 1, 1}));     // untouched
    EXPECT_EQ(g_settings.palette, 256);
    EXPECT_EQ(img_new().planes, 3); // the image is neither changed nor rotated
    EXPECT_EQ(img_old().planes, 0);
}

TEST_F(MakepalTest, ColoursDifferingInTheirLowBitsShareACell) {
    // Dropping the low three bits gives levels (1, 2, 3) for all three pixels. Scaled back by 255
    // / 31 with truncation they become 8, 16 and 24.
    load_pixels({{8, 16, 24}, {15, 23, 31}, {9, 20, 30}});
    EXPECT_EQ(run("MAKEPAL"), "Building histogram...\r\n\r1 Total colors.\r\n\rDone.    \r\n");
    EXPECT_EQ(entry(0), (Entry{8, 16, 24}));
}

// PALETTE cells exactly: every cell becomes an entry, in increasing order of (r, g, b).
TEST_F(MakepalTest, ExactlyPaletteCellsFillThePaletteDirectly) {
    g_settings.palette = 4;
    // Five pixels but four cells, as red occurs twice. The pixels are deliberately out of order,
    // so the entries below show that the order comes from the cells and not from the image. Blue 8
    // is level 1 and scales back to 8.
    load_pixels({{255, 0, 0}, {0, 0, 255}, {0, 255, 0}, {0, 0, 8}, {255, 0, 0}});
    EXPECT_EQ(run("MAKEPAL"), "Building histogram...\r\n\r4 Total colors.\r\n\rDone.    \r\n");
    EXPECT_EQ(entry(0), (Entry{0, 0, 8}));
    EXPECT_EQ(entry(1), (Entry{0, 0, 255}));
    EXPECT_EQ(entry(2), (Entry{0, 255, 0}));
    EXPECT_EQ(entry(3), (Entry{255, 0, 0}));
    EXPECT_EQ(entry(4), (Entry{4, 4, 4}));
}

// One cell more than PALETTE: the box division. Red and blue halves score the same; red, the lower axis, is
// cut.
TEST_F(MakepalTest, OneCellMoreIsDivided) {
    g_settings.palette = 2;
    load_pixels({{0, 0, 0}, {0, 0, 0}, {248, 0, 0}, {0, 0, 248}});
    EXPECT_EQ(
        run("MAKEPAL"),
        "Building histogram...\r\n\r3 Total colors.\r\nDividing color space...\r\n\r2\n\rDone.    \r\n");
    // The low box keeps index 0 and holds two black pixels and one blue one, so its blue mean is
    // 31 / 3 = 10.33 levels and 10.33 × 255 / 31 = 85. The red pixel is alone in the new box.
    EXPECT_EQ(entry(0), (Entry{0, 0, 85})); // (0, 0, 31/3) scaled
    EXPECT_EQ(entry(1), (Entry{255, 0, 0}));
    EXPECT_EQ(entry(2), (Entry{2, 2, 2}));
}

TEST_F(MakepalTest, OneColourWantedIsTheMean) {
    g_settings.palette = 1;
    load_pixels({{0, 0, 0}, {255, 255, 255}});
    EXPECT_EQ(run("MAKEPAL"),
              "Building histogram...\r\n\r2 Total colors.\r\nDividing color space...\r\n\n\rDone.    \r\n");
    // No cut is made, so the progress text has no count. The mean of levels 0 and 31 is 15.5, and
    // 15.5 × 255 / 31 = 127.5 is truncated to 127.
    EXPECT_EQ(entry(0), (Entry{127, 127, 127}));
    EXPECT_EQ(entry(1), (Entry{1, 1, 1}));
}

TEST_F(MakepalTest, PaletteAboveTheTableMakesAt256Colours) {
    g_settings.palette = 1000;
    std::vector<Entry> pixels;
    // Red runs through 32 levels for each green level, so i = 0 to 299 fills 300 different cells,
    // more than the 256 entries the table can hold and so enough to force the division.
    for (int i = 0; i < 300; ++i)
        pixels.push_back(Entry{(i % 32) * 8, (i / 32) * 8, 0});
    load_pixels(pixels);
    const std::string out = run("MAKEPAL");
    EXPECT_NE(out.find("\r300 Total colors.\r\nDividing color space...\r\n"), std::string::npos);
    EXPECT_NE(out.find("\r256\n\rDone.    \r\n"), std::string::npos);
    EXPECT_EQ(out.find("\r257"), std::string::npos);
    // The limit of 256 applies to this run only; the user's setting is not overwritten.
    EXPECT_EQ(g_settings.palette, 1000);
}

// Every one of the 32768 cells occupied: a count one above what a signed 16-bit number shows.
TEST_F(MakepalTest, AllCellsOccupied) {
    Bytes r, g, b;
    for (int cell = 0; cell < kColourCells; ++cell) {
        // Takes the cell number apart, red in bits 10 to 14, green in 5 to 9 and blue in 0 to 4.
        // The shift by 3 turns a level into the lowest byte value of that level, so the 256 × 128
        // pixels hit each cell exactly once.
        r.push_back(static_cast<uint8_t>((cell >> 10) << 3));
        g.push_back(static_cast<uint8_t>(((cell >> 5) & 31) << 3));
        b.push_back(static_cast<uint8_t>((cell & 31) << 3));
    }
    load(256, 128, {r, g, b});
    const std::string out = run("MAKEPAL");
    EXPECT_NE(out.find("\r32768 Total colors.\r\nDividing color space...\r\n"), std::string::npos);
    EXPECT_NE(out.find("\r256\n\rDone.    \r\n"), std::string::npos);
}

TEST_F(MakepalTest, RefusalsAndFailures) {
    EXPECT_EQ(run("MAKEPAL"), "Error: Miscellaneous file I/O.\r\n"); // an empty buffer has no plane files
    load(2, 1, {Bytes{1, 2}});
    EXPECT_EQ(run("MAKEPAL"), "Can only make palette for full-color image.\r\n");
    load_pixels({{1, 2, 3}});
    // The palette size must be at least 1. Zero and negative values are refused, unlike values
    // that are too large, which are cut down to the table size.
    for (int16_t palette : {0, -1}) {
        g_settings.palette = palette;
        EXPECT_EQ(run("MAKEPAL"), "Error: Illegal parameter values.\r\n");
    }
    EXPECT_EQ(entry(0), (Entry{0, 0, 0}));
}

TEST_F(MakepalTest, TooLittleMemory) {
    load_pixels({{1, 2, 3}});
    arena_reset(151418);
    EXPECT_EQ(run("MAKEPAL"), "Error: Insufficient memory.\r\n");
}

// --- The counting rule ------------------------------------------------------------------------------------

struct CountFixture {
    ColourHistogram histogram{};
    uint16_t axisCounts[3][kColourLevels]{};
    // The count points into its own sibling members, so a copied or moved fixture would go on
    // counting into the old object. The tests therefore create it in place on the heap and pass it
    // around by pointer.
    HistogramCount count{&histogram, axisCounts, 0, 0};
    // Feeds n equal pixels as one image line, so a single call can push a counter past 16 bits.
    void add(int r, int g, int b, uint32_t n) {
        const Bytes red(n, static_cast<uint8_t>(r)), green(n, static_cast<uint8_t>(g)),
            blue(n, static_cast<uint8_t>(b));
        histogram_count_line(&count, red.data(), green.data(), blue.data(), n);
    }
};

TEST(MakepalCounting, CellsAndLevelCountsSaturate) {
    auto f = std::make_unique<CountFixture>();
    // All 70000 pixels fall into cell (25, 12, 6). Its 16-bit counters stop at 65535, and the
    // remaining 4465 pixels are left out of the 32-bit total too, which keeps the total equal to
    // the sum of the cells.
    f->add(200, 100, 50, 70000);
    EXPECT_EQ(f->histogram.cells[cell_of(25, 12, 6)], 65535);
    EXPECT_EQ(f->count.total, 65535u);
    EXPECT_EQ(f->count.distinct, 1u);
    // Red level 25 is full: a pixel of another cell with that level is not counted anywhere.
    f->add(200, 0, 0, 1);
    EXPECT_EQ(f->histogram.cells[cell_of(25, 0, 0)], 0);
    EXPECT_EQ(f->axisCounts[1][0], 0);
    EXPECT_EQ(f->count.distinct, 1u);
    // None of the levels at 0 is full, so these pixels count normally: 65535 + 3 = 65538. The
    // total itself is not limited to 16 bits.
    f->add(0, 0, 0, 3);
    EXPECT_EQ(f->count.total, 65538u);
    EXPECT_EQ(f->count.distinct, 2u);
    EXPECT_EQ(f->axisCounts[0][0], 3);
}

// --- Boxes ------------------------------------------------------------------------------------------------

// A box over the whole space holding the given (level r, g, b, count) cells, its histogram alongside.
struct BoxFixture {
    ColourHistogram histogram{};
    BoxTable table{};
    // List each cell once only: the histogram entry is assigned while the level counts and pixel
    // count are added to, so a repeated cell would make them disagree.
    explicit BoxFixture(const std::vector<std::array<int, 4>>& cells) {
        ColourBox& box = table.boxes[0];
        for (const auto& c : cells) {
            histogram.cells[cell_of(c[0], c[1], c[2])] = static_cast<uint16_t>(c[3]);
            for (int a = 0; a < 3; ++a)
                box.axisCounts[a][c[a]] = static_cast<uint16_t>(box.axisCounts[a][c[a]] + c[3]);
            box.pixelCount += static_cast<uint32_t>(c[3]);
        }
        for (int a = 0; a < 3; ++a)
            box.upper[a] = kColourLevels;
        // The bounds run from lower, zero here, up to but not including upper. The statistics come
        // from the level counts, so they are computed once all cells are in.
        box_stats(box);
    }
};

TEST(MakepalBoxes, StatsOfAKnownBox) {
    auto f = std::make_unique<BoxFixture>(
        std::vector<std::array<int, 4>>{{0, 0, 0, 2}, {31, 0, 31, 1}, {0, 0, 31, 1}});
    const ColourBox& box = f->table.boxes[0];
    // Four pixels, one of them at red level 31: 31 / 4 = 7.75. Two are at blue level 31: 62 / 4 =
    // 15.5.
    EXPECT_DOUBLE_EQ(box.mean[0], 7.75);
    EXPECT_DOUBLE_EQ(box.mean[1], 0.0);
    EXPECT_DOUBLE_EQ(box.mean[2], 15.5);
    // The variance is the sum of squared deviations over all axes, not divided by the pixel count.
    // Red gives 961 - 4 × 7.75² = 720.75, green 0, and blue 1922 - 4 × 15.5² = 961.
    EXPECT_DOUBLE_EQ(box.variance, 720.75 + 961.0);
    ColourBox empty = box;
    empty.pixelCount = 0;
    box_stats(empty);
    EXPECT_EQ(empty.variance, 0.0);
    EXPECT_EQ(empty.mean[2], 15.5); // an empty box keeps its means
}

TEST(MakepalBoxes, CutSearchAndRecount) {
    auto f = std::make_unique<BoxFixture>(
        std::vector<std::array<int, 4>>{{0, 0, 0, 2}, {31, 0, 0, 1}, {0, 0, 31, 1}});
    ColourBox low{}, high{};
    box_split_axis(f->histogram, f->table.boxes[0], 0, low, high);
    // Mean 7.75: the search runs from level 3 to 19, the first level takes the best criterion.
    EXPECT_EQ(low.upper[0], 4);
    // No pixel has a red level between 1 and 30, so each cut in the search range separates the
    // same pixels and scores the same. The first one, after level 3, wins; upper of one half
    // equals lower of the other.
    EXPECT_EQ(high.lower[0], 4);
    EXPECT_EQ(low.pixelCount, 3u);
    EXPECT_EQ(high.pixelCount, 1u);
    EXPECT_EQ(low.axisCounts[2][0], 2);
    EXPECT_EQ(low.axisCounts[2][31], 1);
    EXPECT_EQ(high.axisCounts[0][31], 1);
    EXPECT_EQ(high.axisCounts[2][0], 1);
    EXPECT_EQ(high.axisCounts[2][31], 0);
    // The other axes are counted anew from the histogram for each half: the low half has blue
    // levels 0, 0 and 31.
    EXPECT_DOUBLE_EQ(low.mean[2], 31.0 / 3.0);
    EXPECT_EQ(high.variance, 0.0);
    // All pixels at one green level: the cut leaves an empty upper half.
    box_split_axis(f->histogram, f->table.boxes[0], 1, low, high);
    EXPECT_EQ(low.pixelCount, 4u);
    EXPECT_EQ(high.pixelCount, 0u);
    EXPECT_EQ(low.upper[1], 1);
}

TEST(MakepalBoxes, OneLevelWideAxisIsUnsplittable) {
    auto f = std::make_unique<BoxFixture>(std::vector<std::array<int, 4>>{{3, 0, 0, 1}, {3, 9, 0, 1}});
    ColourBox& box = f->table.boxes[0];
    box.lower[0] = 3;
    box.upper[0] = 4;
    ColourBox low{}, high{};
    // An arbitrary mark that shows whether the call writes to the upper half at all.
    high.pixelCount = 77;
    box_split_axis(f->histogram, box, 0, low, high);
    EXPECT_EQ(low.variance, kUnsplittable);
    EXPECT_EQ(high.pixelCount, 77u); // not touched
    // Green can still be cut, so the box splits there.
    ColourBox newBox{};
    ASSERT_TRUE(box_split(f->table, f->histogram, box, newBox));
    // On success the old box shrinks to the lower half and the new box receives the upper half, so
    // they meet at the cut and together keep every pixel.
    EXPECT_EQ(box.upper[1], newBox.lower[1]);
    EXPECT_EQ(box.pixelCount + newBox.pixelCount, 2u);
}

TEST(MakepalBoxes, EqualScoresCutTheLowestAxis) {
    auto f = std::make_unique<BoxFixture>(std::vector<std::array<int, 4>>{{0, 0, 0, 1}, {31, 31, 31, 1}});
    ColourBox& box = f->table.boxes[0];
    ColourBox newBox{};
    ASSERT_TRUE(box_split(f->table, f->histogram, box, newBox));
    // The mean is 15.5 on each axis and every axis scores alike, so red is cut. The search begins
    // halfway between 0 and 15, at level 7, which makes the exclusive bound 8.
    EXPECT_EQ(box.upper[0], 8);
    EXPECT_EQ(box.upper[1], 32);
    EXPECT_EQ(box.upper[2], 32);
    EXPECT_EQ(newBox.lower[0], 8);
    EXPECT_EQ(newBox.lower[1], 0);
}

TEST(MakepalBoxes, SplitFailures) {
    auto f = std::make_unique<BoxFixture>(std::vector<std::array<int, 4>>{{5, 5, 5, 3}});
    ColourBox& box = f->table.boxes[0];
    ColourBox newBox{};
    EXPECT_FALSE(box_split(f->table, f->histogram, box, newBox)); // no variance
    // A false variance gets past the check that stopped the previous call, so that the one-level
    // axes set below are what makes this split fail.
    box.variance = 1.0;
    for (int a = 0; a < 3; ++a) {
        box.lower[a] = 5;
        box.upper[a] = 6;
    }
    EXPECT_FALSE(box_split(f->table, f->histogram, box, newBox)); // every axis one level wide
    box.pixelCount = 0;
    EXPECT_FALSE(box_split(f->table, f->histogram, box, newBox));
}

TEST(MakepalBoxes, PickBoxTakesTheLastOfTheLargest) {
    auto table = std::make_unique<BoxTable>();
    // All variances are zero in a fresh table, and a box without variance is never picked; -1 says
    // that nothing is left to divide.
    EXPECT_EQ(pick_box(*table, 3), -1);
    const double variances[] = {4.0, 9.0, 2.0, 9.0, 0.0};
    for (int i = 0; i < 5; ++i)
        table->boxes[i].variance = variances[i];
    // Boxes 1 and 3 tie at 9 and the later one wins. With only the first three boxes in use, box 3
    // is out of reach and the answer is 1.
    EXPECT_EQ(pick_box(*table, 5), 3);
    EXPECT_EQ(pick_box(*table, 3), 1);
    EXPECT_EQ(pick_box(*table, 1), 0);
    EXPECT_EQ(pick_box(*table, 0), -1);
}

} // namespace
