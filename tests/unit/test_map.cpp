/*
 * Checks the path from a colour pixel to a palette index and back. Palette entries are sorted into
 * a tree, a grid answers the same searches faster, and a cache in front of the grid remembers
 * colours already looked up; the line mapper uses these and can spread the rounding error to
 * neighbouring pixels. Each layer is compared with something simpler: the tree with a search over
 * all entries, the grid with the tree, the dithered lines with a diffusion over whole planes. The
 * layers build on one another and on the global palette, so after a palette change the tree must
 * be built again, and then the grid. The last tests run MAP, UNMAP and UNDO as commands.
 */
#include "colour/map_commands.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <random>

#include "colour/colour_cache.h"
#include "colour/colour_grid.h"
#include "colour/error_rows.h"
#include "colour/error_share.h"
#include "colour/map_line.h"
#include "colour/map_tree.h"
#include "point_fixture.h"

namespace {

using Bytes = std::vector<uint8_t>;

void set_entry(int i, int r, int g, int b) {
    g_palette.red[i] = static_cast<uint8_t>(r);
    g_palette.green[i] = static_cast<uint8_t>(g);
    g_palette.blue[i] = static_cast<uint8_t>(b);
}

// Squared distance, at most 3 × 255² = 195075. The square root is not needed, as only the order of
// distances matters.
int32_t distance(Rgb c, int i) {
    const int dr = c.red - g_palette.red[i];
    const int dg = c.green - g_palette.green[i];
    const int db = c.blue - g_palette.blue[i];
    return dr * dr + dg * dg + db * db;
}

// Builds a tree over palette entries 0 to count - 1 as they are at this moment. The leaves carry
// the colours beside the indices, so a later set_entry does not reach a tree that is already
// built.
ColourTree build(int count) {
    ColourTree tree{};
    uint8_t list[256];
    for (int i = 0; i < count; ++i)
        list[i] = static_cast<uint8_t>(i);
    tree_build(tree, list, count);
    return tree;
}

// --- Error shares and the Sierra targets -------------------------------------------------------------------

TEST(ErrorShareTable, GivenRows) {
    const struct {
        int e;
        ErrorShares t;
    } cases[] = {
        {1, {0, 0, 0, 0, 1}},        {2, {0, 0, 0, 1, 1}},
        {7, {1, 0, 0, 2, 3}},        {128, {16, 12, 8, 20, 20}},
        {255, {32, 24, 15, 41, 42}}, {-5, {-1, 0, 0, -1, -2}},
        {-17, {-2, -1, -1, -3, -4}}, {-127, {-16, -12, -7, -21, -22}},
        {0, {0, 0, 0, 0, 0}},
    };
    // In these rows t3 and t4 share what the other targets leave, with the odd unit going to t4.
    // For 7, two pixels get t0 = 1, so 5 remain and split into 2 and 3.
    for (const auto& c : cases) {
        const ErrorShares& t = error_shares(c.e);
        EXPECT_EQ(t.t0, c.t.t0) << c.e;
        EXPECT_EQ(t.t1, c.t.t1) << c.e;
        EXPECT_EQ(t.t2, c.t.t2) << c.e;
        EXPECT_EQ(t.t3, c.t.t3) << c.e;
        EXPECT_EQ(t.t4, c.t.t4) << c.e;
    }
}

TEST(ErrorShareTable, SharesAddUpAndNegativesMirror) {
    for (int e = -255; e <= 255; ++e) {
        const ErrorShares& t = error_shares(e);
        // Sierra's filter has ten targets: four get t2, two each t1 and t0, one each t3 and t4.
        // Their sum must be exactly e, or the image would slowly drift lighter or darker. For 128:
        // 4 × 8 + 2 × 12 + 2 × 16 + 20 + 20 = 128.
        EXPECT_EQ(4 * t.t2 + 2 * t.t1 + 2 * t.t0 + t.t3 + t.t4, e) << e;
        const ErrorShares& m = error_shares(-e);
        EXPECT_EQ(t.t0, -m.t0) << e;
        EXPECT_EQ(t.t4, -m.t4) << e;
    }
}

class ErrorRowsTest : public InterpTest {
  protected:
    ErrorRows rows_{};
    // Shows a row together with its two spare entries on either side, so pixel x stands at
    // position x + 2 of the vector.
    std::vector<int> row(const int16_t* r) const { return std::vector<int>(r - 2, r + rows_.width + 2); }
};

TEST_F(ErrorRowsTest, SharesReachTheirTargets) {
    ASSERT_EQ(error_rows_setup(rows_, 6), 0);
    error_rows_start_line(rows_);
    error_rows_spread(rows_, 2, 128); // t0 16, t1 12, t2 8, t3 20, t4 20
    // Shares for the same line do not go into a row. The next pixel's share and that of the pixel
    // after it wait in two carries.
    EXPECT_EQ(rows_.carryNext, 20);
    EXPECT_EQ(rows_.carryAfter, 12);
    EXPECT_EQ(row(rows_.next), (std::vector<int>{0, 0, 8, 16, 20, 16, 8, 0, 0, 0}));
    EXPECT_EQ(row(rows_.afterNext), (std::vector<int>{0, 0, 0, 8, 12, 8, 0, 0, 0, 0}));
    EXPECT_EQ(row(rows_.current), std::vector<int>(10, 0));
    // Pixel 3 receives the 5/32 carried, pixel 4 the 3/32, pixel 5 nothing.
    EXPECT_EQ(error_rows_take(rows_, 3), 20);
    EXPECT_EQ(error_rows_take(rows_, 4), 12);
    EXPECT_EQ(error_rows_take(rows_, 5), 0);
}

TEST_F(ErrorRowsTest, EdgesFallIntoSpareEntriesAndRowsMoveUp) {
    ASSERT_EQ(error_rows_setup(rows_, 1), 0);
    error_rows_start_line(rows_);
    error_rows_spread(rows_, 0, -255); // t0 -32, t1 -24, t2 -15, t3 -41, t4 -42
    // With a single pixel, four of the five targets in the next row lie outside the line. The
    // spare entries absorb them, so the spreading needs no edge checks.
    EXPECT_EQ(row(rows_.next), (std::vector<int>{-15, -32, -42, -32, -15}));
    EXPECT_EQ(row(rows_.afterNext), (std::vector<int>{0, -15, -24, -15, 0}));
    // The three rows are rotated by swapping pointers: the finished row is emptied and becomes the
    // row after next.
    int16_t* oldCurrent = rows_.current;
    error_rows_end_line(rows_);
    // The carries beyond the line's end are gone at the next line's start; the row after next starts empty.
    error_rows_start_line(rows_);
    EXPECT_EQ(rows_.afterNext, oldCurrent);
    // Only the row's own -42 arrives. Had the carry of -41 survived the line change, this would be
    // -83.
    EXPECT_EQ(error_rows_take(rows_, 0), -42);
    EXPECT_EQ(row(rows_.next), (std::vector<int>{0, -15, -24, -15, 0}));
}

// --- The tree ---------------------------------------------------------------------------------------------

class TreeTest : public InterpTest {};

TEST_F(TreeTest, FourOrFewerColoursMakeOneLeafInListOrder) {
    for (int count = 0; count <= 4; ++count) {
        const ColourTree tree = build(count);
        EXPECT_EQ(tree.nodeCount, 1);
        EXPECT_EQ(tree.nodes[0].isLeaf, 1);
        EXPECT_EQ(tree.nodes[0].entryCount, count);
        // The fourth value of a leaf entry is the palette index, the first three are its colour.
        for (int i = 0; i < count; ++i)
            EXPECT_EQ(tree.nodes[0].entries[i][3], i);
    }
    // The grey ramp: entry 3 holds colour (3, 3, 3).
    const ColourTree four = build(4);
    EXPECT_EQ(four.nodes[0].entries[3][0], 3);
    EXPECT_EQ(four.nodes[0].entries[3][2], 3);
}

TEST_F(TreeTest, NodeCountStaysWithinTheTable) {
    for (int count = 0; count <= 256; ++count)
        EXPECT_LE(build(count).nodeCount, kTreeNodes) << count;
    // Halving 256 colours down to leaves of four gives 64 leaves and 63 inner nodes, together 127.
    EXPECT_EQ(build(256).nodeCount, 127);
}

TEST_F(TreeTest, WidestAxisWinsAndTiesGoToTheLaterAxis) {
    const struct {
        int ranges[3];
        int axis;
    } cases[] = {
        {{100, 50, 20}, 0}, {{50, 100, 20}, 1}, {{50, 20, 100}, 2}, {{80, 80, 10}, 1},
        {{80, 10, 80}, 2},  {{10, 80, 80}, 2},  {{0, 0, 0}, 2},
    };
    for (const auto& c : cases) {
        // Five colours are the fewest that make the root split. They are spread evenly from 0 to
        // the given range on each axis, so a range of 100 gives 0, 25, 50, 75 and 100.
        for (int i = 0; i < 5; ++i)
            set_entry(i, i * c.ranges[0] / 4, i * c.ranges[1] / 4, i * c.ranges[2] / 4);
        const ColourTree tree = build(5);
        EXPECT_EQ(tree.nodes[0].isLeaf, 0);
        EXPECT_EQ(tree.nodes[0].axis, c.axis) << c.ranges[0] << " " << c.ranges[1] << " " << c.ranges[2];
    }
}

// Odd counts build the lower half first, even ones the upper half first; the split is the value of the last
// colour of the lower half.
TEST_F(TreeTest, SplitAndChildOrder) {
    const int reds[6] = {50, 10, 40, 20, 30, 60};
    for (int i = 0; i < 6; ++i)
        set_entry(i, reds[i], 0, 0);
    ColourTree even = build(6);
    EXPECT_EQ(even.nodes[0].axis, 0);
    // Sorted by red the values are 10, 20, 30 | 40, 50, 60. A colour equal to the split value
    // belongs to the lower side.
    EXPECT_EQ(even.nodes[0].split, 30);
    // Child numbers show the building order, as nodes are numbered when they are made. Both halves
    // hold three colours and are leaves, so the second child comes directly after the first.
    EXPECT_EQ(even.nodes[0].upperChild, 1);
    EXPECT_EQ(even.nodes[0].lowerChild, 2);
    const ColourTreeNode& low = even.nodes[2];
    ASSERT_EQ(low.entryCount, 3);
    EXPECT_EQ(low.entries[0][3], 1); // 10, 20, 30: the sorted lower half
    EXPECT_EQ(low.entries[1][3], 3);
    EXPECT_EQ(low.entries[2][3], 4);

    // Only the first five entries take part. The lower half is the smaller one for an odd count: 5
    // / 2 = 2 colours.
    ColourTree odd = build(5);
    EXPECT_EQ(odd.nodes[0].split, 20); // 10, 20 | 30, 40, 50
    EXPECT_EQ(odd.nodes[0].lowerChild, 1);
    EXPECT_EQ(odd.nodes[0].upperChild, 2);
}

TEST_F(TreeTest, EqualValuesKeepTheirOrder) {
    // Red spans 100 and green only 7, so red is the sorting axis and has just two values. The even
    // entries, all at 100, must come out as 0, 2, 4, 6, which needs a stable sort; which of
    // several equal colours wins a search depends on this order.
    for (int i = 0; i < 8; ++i)
        set_entry(i, i % 2 ? 200 : 100, i, 0);
    ColourTree tree = build(8);
    ASSERT_EQ(tree.nodes[0].axis, 0);
    const ColourTreeNode& low = tree.nodes[tree.nodes[0].lowerChild];
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(low.entries[i][3], 2 * i);
}

TEST_F(TreeTest, SearchEqualsBruteForceNearest) {
    // The fixed seed starts the generator in the same state on every run, so a failure can be
    // repeated.
    std::mt19937 gen(7);
    std::uniform_int_distribution<int> byte(0, 255);
    for (int count : {1, 3, 5, 16, 17, 64, 200, 256}) {
        for (int i = 0; i < count; ++i)
            set_entry(i, byte(gen), byte(gen), byte(gen));
        const ColourTree tree = build(count);
        for (int n = 0; n < 2000; ++n) {
            const Rgb c{static_cast<uint8_t>(byte(gen)), static_cast<uint8_t>(byte(gen)),
                        static_cast<uint8_t>(byte(gen))};
            // Any start value above 195075, the largest possible distance, will do.
            int32_t best = 1 << 30;
            for (int i = 0; i < count; ++i)
                best = std::min(best, distance(c, i));
            // Distances are compared and not indices, because entries at equal distance are
            // equally right and the tree may meet another one first.
            ASSERT_EQ(distance(c, tree_search(tree, c)), best) << count << ": " << n;
        }
    }
}

// Small clusters make many equal distances and searches that end early at the leaf bounds.
TEST_F(TreeTest, SearchEqualsBruteForceOnCoarsePalettes) {
    std::mt19937 gen(11);
    std::uniform_int_distribution<int> level(0, 3);
    // Each channel has four values, 0, 85, 170 and 255, which makes 64 possible colours for 256
    // entries, so duplicates are certain.
    for (int i = 0; i < 256; ++i)
        set_entry(i, 85 * level(gen), 85 * level(gen), 85 * level(gen));
    const ColourTree tree = build(256);
    for (int r = 0; r < 256; r += 5) {
        for (int g = 0; g < 256; g += 7) {
            for (int b = 0; b < 256; b += 9) {
                const Rgb c{static_cast<uint8_t>(r), static_cast<uint8_t>(g), static_cast<uint8_t>(b)};
                int32_t best = 1 << 30;
                for (int i = 0; i < 256; ++i)
                    best = std::min(best, distance(c, i));
                ASSERT_EQ(distance(c, tree_search(tree, c)), best);
            }
        }
    }
}

TEST_F(TreeTest, TiesGoToTheColourMetFirst) {
    set_entry(0, 0, 0, 0);
    set_entry(1, 10, 0, 0);
    set_entry(2, 10, 0, 0);
    const ColourTree tree = build(3);
    // Both distances are 25. A later colour replaces the best one only if it is strictly nearer,
    // so entry 0 stays.
    EXPECT_EQ(tree_search(tree, Rgb{5, 0, 0}), 0); // halfway between 0 and 1
    EXPECT_EQ(tree_search(tree, Rgb{9, 0, 0}), 1); // 1 and 2 are the same colour
}

TEST_F(TreeTest, EmptyPaletteGivesIndexZero) {
    // The tree is then a single leaf without entries, so the search compares nothing and must
    // still return a valid index.
    const ColourTree tree = build(0);
    EXPECT_EQ(tree_search(tree, Rgb{200, 100, 50}), 0);
}

// The grid must give the tree's very answer, ties included, also for the remembered dithered colours:
// palettes of scattered colours, of a few coarse levels with many duplicates (ties everywhere), of one
// colour, none, and 256 copies of one colour, whose candidates overflow the pool so that cells fall back to
// the tree.
TEST_F(TreeTest, GridGivesTheTreesAnswer) {
    std::mt19937 gen(5);
    std::uniform_int_distribution<int> byte(0, 255);
    std::uniform_int_distribution<int> level(0, 3);
    const struct {
        const char* name;
        int count;
        int kind; // 0 scattered, 1 coarse levels, 2 one colour
    } palettes[] = {{"scattered", 256, 0}, {"few", 7, 0},   {"coarse", 256, 1},
                    {"single", 1, 0},      {"empty", 0, 0}, {"copies", 256, 2}};
    // Colours on both sides of every cell edge, and random ones.
    std::vector<Rgb> colours;
    std::vector<int> edges;
    for (int v = 0; v < 256; ++v)
        if (v % 16 <= 1 || v % 16 >= 14) edges.push_back(v);
    // Keeping only sums divisible by 9 thins the 64³ = 262144 combinations to about a ninth, while
    // every edge value still occurs on each axis.
    for (int r : edges)
        for (int g : edges)
            for (int b : edges)
                if ((r + g + b) % 9 == 0) colours.push_back(Rgb{uint8_t(r), uint8_t(g), uint8_t(b)});
    for (int n = 0; n < 20000; ++n)
        colours.push_back(Rgb{uint8_t(byte(gen)), uint8_t(byte(gen)), uint8_t(byte(gen))});
    for (const auto& p : palettes) {
        for (int i = 0; i < p.count; ++i) {
            if (p.kind == 0) set_entry(i, byte(gen), byte(gen), byte(gen));
            if (p.kind == 1) set_entry(i, 85 * level(gen), 85 * level(gen), 85 * level(gen));
            if (p.kind == 2) set_entry(i, 120, 7, 200);
        }
        const ColourTree tree = build(p.count);
        auto grid = std::make_unique<ColourGrid>();
        grid_setup(*grid, tree);
        // Indices are compared here, not distances: the grid must agree with the tree even where
        // several entries are equally near.
        for (const Rgb c : colours)
            ASSERT_EQ(grid_search(*grid, c), tree_search(tree, c))
                << p.name << ": " << int(c.red) << " " << int(c.green) << " " << int(c.blue);
        // Dithered search colours, asked twice: the second answer is the remembered one.
        for (int round = 0; round < 2; ++round)
            for (int k = 0; k < kLatticeColours; k += 19) {
                // Widens six bits to eight by repeating the top two at the bottom, so 0 stays 0,
                // 32 becomes 130 and 63 becomes 255. The dithering reduces its search colours in
                // the same way.
                auto level = [](int six) { return static_cast<uint8_t>(six << 2 | six >> 4); };
                const Rgb c{level(k >> 12), level((k >> 6) & 63), level(k & 63)};
                ASSERT_EQ(grid_search_dithered(*grid, c), tree_search(tree, c))
                    << p.name << " dithered " << k;
            }
    }
}

// --- The cache --------------------------------------------------------------------------------------------

class CacheTest : public InterpTest {
  protected:
    void SetUp() override {
        InterpTest::SetUp();
        set_entry(0, 0, 0, 0);
        set_entry(1, 255, 255, 255);
        set_entry(2, 200, 40, 40);
        rebuild();
    }
    // The grid is made from the tree and has to follow it. The cache is left as it is, so answers
    // stored before the change stay in force; one test relies on this to tell a stored answer from
    // a new search.
    void rebuild() {
        tree_ = build(3);
        grid_setup(grid_, tree_);
    }
    ColourTree tree_{};
    ColourGrid grid_{};
    ColourCache cache_{};
};

TEST_F(CacheTest, SlotAndStepFormulas) {
    // A slot number has 14 bits: the top four of red, then the top five of green and of blue. Red
    // 0x0F and the low three bits of green and blue therefore do not count.
    EXPECT_EQ(cache_slot_of(Rgb{0xFF, 0xFF, 0xFF}), 0x3FFF);
    EXPECT_EQ(cache_slot_of(Rgb{0x10, 0, 0}), 1 << 10);
    EXPECT_EQ(cache_slot_of(Rgb{0x0F, 0x08, 0x08}), (1 << 5) | 1);
    const struct {
        Rgb c;
        int step;
    } cases[] = {
        {{0, 0, 0}, 29}, {{8, 0, 0}, 61}, {{0, 4, 0}, 43}, {{0, 0, 3}, 41}, {{8, 4, 3}, 97},
    };
    // These five colours differ only in bits that the slot number drops, so all start at slot 0.
    // Their steps differ, and colours that collide at first go separate ways from the second probe
    // on.
    for (const auto& c : cases)
        EXPECT_EQ(cache_step_of(c.c), c.step)
            << int(c.c.red) << " " << int(c.c.green) << " " << int(c.c.blue);
}

TEST_F(CacheTest, FirstLookupIsStoredAndFoundAgain) {
    const Rgb c{190, 50, 30};
    // Entry 2 is (200, 40, 40), at a squared distance of 3 × 10² = 300, far nearer than black or
    // white.
    EXPECT_EQ(nearest_colour(cache_, grid_, c), 2);
    const CacheSlot s = cache_slot(cache_, cache_slot_of(c));
    EXPECT_EQ(s.red, 190);
    EXPECT_EQ(s.index, 2);
    // A stored index is answered from the cache, even when the tree would now say otherwise.
    cache_store(cache_, cache_slot_of(c), CacheSlot{s.red, s.green, s.blue, 1});
    EXPECT_EQ(nearest_colour(cache_, grid_, c), 1);
}

TEST_F(CacheTest, OccupiedSlotsAreSteppedOver) {
    const Rgb c{190, 50, 30};
    const int first = cache_slot_of(c);
    const int step = cache_step_of(c);
    cache_store(cache_, first, CacheSlot{1, 2, 3, 0});
    cache_store(cache_, (first + step) % kCacheSlots, CacheSlot{4, 5, 6, 0});
    // The two planted slots hold other colours, so the probe moves on by one step each time and
    // stores the answer in the first empty slot, the third.
    EXPECT_EQ(nearest_colour(cache_, grid_, c), 2);
    const CacheSlot third = cache_slot(cache_, (first + 2 * step) % kCacheSlots);
    EXPECT_EQ(third.red, 190);
    EXPECT_EQ(third.index, 2);
}

TEST_F(CacheTest, TwentyOtherColoursLeadToAnUnstoredSearch) {
    const Rgb c{0xF8, 0xF0, 0xF8}; // slot 0x3DDF near the end, so the steps wrap around
    const int step = cache_step_of(c);
    int slot = cache_slot_of(c);
    for (int i = 0; i < kCacheProbes; ++i) {
        // Each planted colour is different, not black, and unlike the one looked up, so every
        // probe finds a slot that is taken but does not match.
        cache_store(cache_, slot, CacheSlot{1, 1, static_cast<uint8_t>(i), 0});
        slot = (slot + step) % kCacheSlots;
    }
    const ColourCache before = cache_;
    // White is still found by the search. The cache only saves time; when it has no room within
    // the probe limit, the answer is the same and nothing is evicted.
    EXPECT_EQ(nearest_colour(cache_, grid_, c), 1);
    EXPECT_EQ(std::memcmp(&before, &cache_, sizeof cache_), 0);
    // The 21st slot of the sequence was free all along, but is never probed.
    EXPECT_EQ(cache_slot(cache_, slot).red, 0);
}

TEST_F(CacheTest, BlackIsSearchedEveryTimeWithTheSameResult) {
    set_entry(0, 30, 30, 30);
    set_entry(1, 0, 0, 10);
    rebuild();
    // An all-zero colour marks an empty slot, so black can never be recognised as stored. Here (0,
    // 0, 10) is nearest with 100 against 2700 for (30, 30, 30); after the change below, entry 0 is
    // nearest.
    EXPECT_EQ(nearest_colour(cache_, grid_, Rgb{0, 0, 0}), 1);
    // The slot still reads as empty, so a changed tree answers the next time.
    set_entry(1, 90, 90, 90);
    rebuild();
    EXPECT_EQ(nearest_colour(cache_, grid_, Rgb{0, 0, 0}), 0);
}

// --- map_line ---------------------------------------------------------------------------------------------

// The diffusion written out over whole error planes, with Sierra's weights from the share table, to compare
// the rolling rows and carries with.
Bytes reference_dither(const ColourTree& tree, int w, int h, const std::vector<Bytes>& in) {
    // Two spare columns on each side and two spare rows below take the shares that fall outside
    // the image, so no target needs a bounds check.
    std::vector<std::vector<int>> err(3, std::vector<int>(size_t(w + 4) * (h + 2), 0));
    auto at = [w](std::vector<int>& e, int x, int y) -> int& { return e[size_t(y) * (w + 4) + x + 2]; };
    Bytes out(size_t(w) * h);
    for (int y = 0; y < h; ++y) {
        // New carries for each line: the shares pointing past the right edge are dropped and do
        // not run into the next line.
        std::vector<std::vector<int>> carry(3, std::vector<int>(size_t(w) + 2, 0));
        for (int x = 0; x < w; ++x) {
            int c[3];
            uint8_t s[3];
            for (int p = 0; p < 3; ++p) {
                const int v = at(err[p], x, y) + carry[p][x] + in[p][size_t(y) * w + x];
                // Clamping before the choice keeps the error within -255 to 255, the range of the
                // share table.
                c[p] = std::clamp(v, 0, 255);
                // The search sees the channel reduced to six bits, for example 128 as 130, but the
                // error further down is measured from the full clamped value.
                s[p] = static_cast<uint8_t>((c[p] & 0xFC) | (c[p] >> 6));
            }
            const uint8_t k = tree_search(tree, Rgb{s[0], s[1], s[2]});
            out[size_t(y) * w + x] = k;
            const uint8_t* pal[3] = {g_palette.red, g_palette.green, g_palette.blue};
            for (int p = 0; p < 3; ++p) {
                const ErrorShares& t = error_shares(c[p] - pal[p][k]);
                carry[p][x + 1] += t.t3;
                carry[p][x + 2] += t.t1;
                const int row1[5] = {t.t2, t.t0, t.t4, t.t0, t.t2};
                for (int d = -2; d <= 2; ++d)
                    at(err[p], x + d, y + 1) += row1[d + 2];
                const int row2[3] = {t.t2, t.t1, t.t2};
                for (int d = -1; d <= 1; ++d)
                    at(err[p], x + d, y + 2) += row2[d + 1];
            }
        }
    }
    return out;
}

class MapLineTest : public InterpTest {
  protected:
    Bytes map_all(MapState& state, int w, int h, const std::vector<Bytes>& in) {
        Bytes out(size_t(w) * h);
        // Must be set before the first line of each image. The same state is used for several
        // images of different widths, and errors left over from one must not reach the next.
        state.newImage = true;
        for (int y = 0; y < h; ++y) {
            const size_t o = size_t(y) * w;
            EXPECT_EQ(map_line(state, w, &in[0][o], &in[1][o], &in[2][o], &out[o]), 0);
        }
        return out;
    }
    // Call this after the tree is built, since the grid is derived from it. The cache is not
    // cleared, so one test must keep to one tree; otherwise old indices would be returned.
    void use_tree() {
        grid_setup(grid_, state_.tree);
        state_.grid = &grid_;
        state_.cache = &cache_;
    }
    MapState state_{};
    ColourGrid grid_{};
    ColourCache cache_{};
};

TEST_F(MapLineTest, DitheredLinesMatchTheWholePlaneReference) {
    std::mt19937 gen(3);
    std::uniform_int_distribution<int> byte(0, 255);
    for (int i = 0; i < 16; ++i)
        set_entry(i, byte(gen), byte(gen), byte(gen));
    uint8_t list[16];
    for (int i = 0; i < 16; ++i)
        list[i] = static_cast<uint8_t>(i);
    tree_build(state_.tree, list, 16);
    use_tree();
    state_.dither = true;
    // Widths 1 and 2 are narrower than the reach of the filter, so most shares land in the spare
    // entries; 13 covers the ordinary inner pixels.
    for (int w : {1, 2, 13}) {
        const int h = 9;
        std::vector<Bytes> in(3, Bytes(size_t(w) * h));
        for (Bytes& p : in)
            for (uint8_t& v : p)
                v = static_cast<uint8_t>(byte(gen));
        EXPECT_EQ(map_all(state_, w, h, in), reference_dither(state_.tree, w, h, in)) << w;
    }
}

// Two colours, black and white: a grey of 128 alternates, and the second line starts afresh on the left.
TEST_F(MapLineTest, DitheringSpreadsTheErrorAlongTheLine) {
    set_entry(0, 0, 0, 0);
    set_entry(1, 255, 255, 255);
    uint8_t list[2] = {0, 1};
    tree_build(state_.tree, list, 2);
    use_tree();
    state_.dither = true;
    std::vector<Bytes> in(3, Bytes(8, 128));
    const Bytes out = map_all(state_, 4, 2, in);
    // White is nearer to 128 than black, 127 against 128 per channel. The next pixel receives t3 =
    // -21, and 107 is nearer to black.
    EXPECT_EQ(out[0], 1); // 128 -> white, error -127
    EXPECT_EQ(out[1], 0); // 128 - 21 -> black
    state_.dither = false;
    // Without diffusion each 128 is judged alone and becomes white.
    EXPECT_EQ(map_all(state_, 4, 2, in), Bytes(8, 1));
}

// --- MAP and UNMAP ----------------------------------------------------------------------------------------

class MapTest : public PointTest {};

TEST_F(MapTest, MapsToTheNearestEntryAndUnmapGivesThePaletteColours) {
    const Bytes r{0, 250, 100, 10}, g{0, 250, 0, 200}, b{0, 250, 0, 10};
    load(4, 1, {r, g, b});
    set_entry(0, 255, 255, 255);
    set_entry(1, 0, 0, 0);
    set_entry(2, 128, 0, 0);
    set_entry(3, 0, 255, 0);
    g_settings.palette = 4;
    EXPECT_EQ(run("MAP"), "Mapping image...\r\n\rDone.    \r\n");
    EXPECT_EQ(lastResult_, 0);
    EXPECT_EQ(img_new().planes, 1);
    EXPECT_EQ(img_new().flags, kFlagMapped);
    // The third pixel (100, 0, 0) is 28 away from entry 2. The fourth, (10, 200, 10), is at 100 +
    // 3025 + 100 = 3225 from pure green, its nearest entry.
    EXPECT_EQ(plane(0), (Bytes{1, 0, 2, 3}));
    EXPECT_EQ(run("UNMAP"), "Working...\r\n\rDone.    \r\n");
    EXPECT_EQ(img_new().planes, 3);
    EXPECT_EQ(img_new().flags, 0);
    // UNMAP cannot bring back the original pixels, only the colours of their entries: 250 returns
    // as 255 and 100 as 128.
    EXPECT_EQ(plane(0), (Bytes{0, 255, 128, 0}));
    EXPECT_EQ(plane(1), (Bytes{0, 255, 0, 255}));
    EXPECT_EQ(plane(2), (Bytes{0, 255, 0, 0}));
}

TEST_F(MapTest, RasterDirectionIsKept) {
    load(2, 2, {Bytes(4, 9), Bytes(4, 9), Bytes(4, 9)});
    img_new().flags = kFlagBottomUp;
    run("MAP");
    EXPECT_EQ(img_new().flags, kFlagBottomUp | kFlagMapped);
    EXPECT_EQ(plane(0), Bytes(4, 9)); // the grey ramp palette
    run("UNMAP");
    EXPECT_EQ(img_new().flags, kFlagBottomUp);
}

TEST_F(MapTest, PaletteSettingOutsideTheTable) {
    load(3, 1, {Bytes{255, 3, 0}, Bytes{255, 3, 0}, Bytes{255, 3, 0}});
    // A palette size of zero or less is not an error for MAP, as it is for MAKEPAL. It means an
    // empty tree, so every pixel gets index 0.
    for (int palette : {0, -5}) {
        g_settings.palette = static_cast<int16_t>(palette);
        run("MAP");
        EXPECT_EQ(lastResult_, 0);
        EXPECT_EQ(plane(0), Bytes(3, 0)) << palette;
        // MAP accepts only colour images, so the three-plane image has to be brought back before
        // the next round.
        run("UNDO");
    }
    // The size is cut to the 256 entries of the table, so the ramp entry 255 can still be reached.
    g_settings.palette = 1000;
    run("MAP");
    EXPECT_EQ(plane(0), (Bytes{255, 3, 0}));
}

TEST_F(MapTest, OnePlaneImagesAreRefused) {
    load(2, 1, {Bytes{1, 2}});
    EXPECT_EQ(run("MAP"), "Can only map full-color image.\r\n");
    EXPECT_EQ(img_new().flags, 0);
    load(2, 1, {Bytes{1, 2}, Bytes{1, 2}, Bytes{1, 2}});
    run("MAP");
    const ImageBuffer* mapped = &img_new();
    EXPECT_EQ(run("MAP"), "Image is already mapped.\r\n");
    // The same buffer is still the current one: a refused command does not rotate the buffers, so
    // UNDO keeps its image.
    EXPECT_EQ(&img_new(), mapped);
    EXPECT_EQ(lastResult_, 0);
}

TEST_F(MapTest, EmptyBufferAndPendingTransform) {
    // An empty buffer is refused before the rotation, so the previous image stays for UNDO.
    EXPECT_EQ(run("MAP"), "Error: Image buffer empty.\r\n");
    load(2, 1, {Bytes{1, 2}, Bytes{1, 2}, Bytes{1, 2}});
    // The pending transform is reported only after the progress text has been printed, and the
    // colour image must still be the current one afterwards.
    g_point.transformPending = 1;
    EXPECT_EQ(run("MAP"), "Mapping image...\r\nError: Point transform pending; issue TRANSFORM command.\r\n");
    EXPECT_EQ(img_new().planes, 3);
}

TEST_F(MapTest, UnmapRefusalsAndWarning) {
    load(2, 1, {Bytes{1, 2}, Bytes{1, 2}, Bytes{1, 2}});
    EXPECT_EQ(run("UNMAP"), "Image is not mapped.\r\n");
    run("MAP");
    EXPECT_EQ(run("UNMAP X"), "Warning: Command arguments ignored.\r\nWorking...\r\n\rDone.    \r\n");
    // Entries above PALETTE still unmap: an index stands for its entry.
    load(2, 1, {Bytes{0, 200}});
    img_new().flags = kFlagMapped;
    set_entry(200, 7, 8, 9);
    g_settings.palette = 16;
    run("UNMAP");
    // Index 200 lies above the palette size of 16, yet its blue value 9 is used. Index 0 still has
    // the ramp entry (0, 0, 0).
    EXPECT_EQ(plane(2), (Bytes{0, 9}));
}

TEST_F(MapTest, DitherSettingSelectsTheDiffusion) {
    load(4, 1, {Bytes(4, 128), Bytes(4, 128), Bytes(4, 128)});
    set_entry(0, 0, 0, 0);
    set_entry(1, 255, 255, 255);
    g_settings.palette = 2;
    run("MAP");
    EXPECT_EQ(plane(0), Bytes(4, 1));
    run("UNDO");
    g_settings.dither = 1;
    run("MAP");
    // The first pixel turns white and leaves -127, which pulls the second to 107 and so to black.
    // That leaves +107, which lifts the third above the middle again, and the pattern repeats.
    EXPECT_EQ(plane(0), (Bytes{1, 0, 1, 0}));
}

} // namespace
