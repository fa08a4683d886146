/*
 * Runs the point commands as typed lines and checks their text, their result codes and the tables
 * they leave. BRIGHTEN, DARKEN, CONTRAST, GAMMA and NEGATE change the tables in g_point and set
 * transformPending, without touching pixels. TRANSFORM then puts the image or its palette through
 * the tables, sets them back to the identity and clears the flag, while CANCEL drops them unused.
 * Commands build on the tables already pending, so loops over independent cases call point_reset
 * first. The gamma curve is also tested directly, without a fixture.
 */
#include "ops/point.h"

#include <cmath>
#include <filesystem>

#include "point_fixture.h"
#include "store/histogram_state.h"
#include "store/point_state.h"

namespace {

constexpr const char* kPending = "Point transformation pending.\r\n";

// Entry 100 of each table minus 100: the amount a command gave each plane, while nothing clamps.
struct WalkCase {
    const char* line;
    int red, green, blue;
    const char* output;
};

// A lone amount goes to all three planes; otherwise amounts fill red, green and blue in turn, and
// a keyword sets the plane for the next one. In BRIGHTEN 10 20 RED 30 red gets 10 and green 20,
// then RED goes back and 30 replaces the 10. Amounts that run past blue are dropped with a
// warning. Fractions are cut towards zero, so DARKEN 10.9 gives -10.
constexpr WalkCase kWalkCases[] = {
    {"BRIGHTEN 5", 5, 5, 5, kPending},
    {"BRIGHTEN GREEN 10 20", 0, 10, 20, kPending},
    {"BRIGHTEN 10 BLUE 30", 10, 0, 30, kPending},
    {"BRIGHTEN 1 2 3", 1, 2, 3, kPending},
    {"BRIGHTEN B 7 R 9", 9, 0, 7, kPending},        // keywords by their first letters
    {"BRIGHTEN RED", 0, 0, 0, kPending},            // one argument is always an amount
    {"BRIGHTEN 10 20 RED 30", 30, 20, 0, kPending}, // a keyword moves back, a later amount replaces
    {"BRIGHTEN 10.9", 10, 10, 10, kPending},
    {"DARKEN 10.9", -10, -10, -10, kPending},
    {"DARKEN -20", 20, 20, 20, kPending},
    {"DA GREEN 5", 0, -5, 0, kPending}, // the sign comes from the word as typed
    {"BRIGHTEN 1 2 3 4", 1, 2, 3, "Warning: Command arguments ignored.\r\nPoint transformation pending.\r\n"},
    {"BRIGHTEN BLUE 1 2 3", 0, 0, 1,
     "Warning: Command arguments ignored.\r\nPoint transformation pending.\r\n"},
};

class ToneTest : public PointTest {};

TEST_F(ToneTest, ArgumentWalkGivesEachPlaneItsAmount) {
    for (const WalkCase& c : kWalkCases) {
        // Without the reset the amounts of successive lines would add up.
        point_reset();
        EXPECT_EQ(run(c.line), c.output) << c.line;
        EXPECT_EQ(lastResult_, 0) << c.line;
        EXPECT_EQ(g_point.red[100] - 100, c.red) << c.line;
        EXPECT_EQ(g_point.green[100] - 100, c.green) << c.line;
        EXPECT_EQ(g_point.blue[100] - 100, c.blue) << c.line;
        EXPECT_EQ(g_point.transformPending, 1) << c.line;
    }
}

TEST_F(ToneTest, NoArgumentPrintsSyntaxAndChangesNothing) {
    // The syntax line repeats the word as it was typed, so the short form DAR must come back as
    // DAR and not as DARKEN.
    for (const char* word : {"BRIGHTEN", "DAR", "CONTRAST", "GAMMA"}) {
        EXPECT_EQ(run(word), std::string("Syntax is ") + word + " <amount>\r\n");
        EXPECT_EQ(g_point.transformPending, 0);
        EXPECT_TRUE(identity_tables());
    }
}

struct RangeCase {
    const char* line;
    int result;
};

// BRIGHTEN and DARKEN accept -255 to 255, and CONTRAST -127 to 127. The fraction goes before the
// check, so 255.9 passes as 255. In 16 bits 70000 would become 4464, 65536 would become 0 and
// 65663 would become 127. One bad amount refuses the whole line: BRIGHTEN 10 300 leaves red alone
// too.
constexpr RangeCase kRangeCases[] = {
    {"BRIGHTEN 300", 9},    {"BRIGHTEN 255", 0},     {"BRIGHTEN -255", 0},  {"DARKEN 256", 9},
    {"BRIGHTEN 255.9", 0},  {"BRIGHTEN 70000", 9},   {"BRIGHTEN 65536", 9}, {"BRIGHTEN 1E30", 9},
    {"BRIGHTEN 10 300", 9}, {"DARKEN BLUE -256", 9}, {"CONTRAST 128", 9},   {"CONTRAST -128", 9},
    {"CONTRAST 127", 0},    {"CONTRAST -127", 0},    {"CONTRAST 65663", 9},
};

// 70000 and 65663 would wrap to accepted 16-bit amounts; they must be refused instead.
TEST_F(ToneTest, AmountsOutOfRangeAreRefusedWithTablesUntouched) {
    for (const RangeCase& c : kRangeCases) {
        point_reset();
        const std::string out = run(c.line);
        EXPECT_EQ(lastResult_, c.result) << c.line;
        // An accepted line has changed the tables, so the checks for untouched ones apply to
        // refusals alone.
        if (c.result == 0) continue;
        EXPECT_EQ(out, "Error: Illegal parameter values.\r\n") << c.line;
        EXPECT_EQ(g_point.transformPending, 0) << c.line;
        EXPECT_TRUE(identity_tables()) << c.line;
    }
}

TEST_F(ToneTest, EachCommandClipsSoBrightenThenDarkenIsNotIdentity) {
    run("BRIGHTEN 100");
    run("DARKEN 100");
    // An entry of 200 is clipped to 255 and comes back as 155, while 154 goes to 254 and returns
    // unchanged. From 155 upwards the entries have merged for good.
    for (int v = 0; v < 256; ++v)
        EXPECT_EQ(g_point.red[v], v < 155 ? v : 155) << v;
}

TEST_F(ToneTest, BrightenZeroStillPends) {
    // The command having run is what sets the flag, not a difference in the tables.
    EXPECT_EQ(run("BRIGHTEN 0"), kPending);
    EXPECT_EQ(g_point.transformPending, 1);
    EXPECT_TRUE(identity_tables());
}

struct EntryCase {
    const char* line;
    int in, out;
};

// CONTRAST 64 spreads 64 to 191 over 0 to 255 and clips what lies outside. CONTRAST -64 squeezes
// the full range into 42 to 213. At 127 the curve is a step between entries 127 and 128; at -127
// there remains 63 to 192, about half the range.
constexpr EntryCase kContrastCases[] = {
    {"CONTRAST 64", 64, 0},     {"CONTRAST 64", 128, 129},   {"CONTRAST 64", 191, 255},
    {"CONTRAST 64", 63, 0},     {"CONTRAST 64", 10, 0},      {"CONTRAST -64", 0, 42},
    {"CONTRAST -64", 255, 213}, {"CONTRAST -64", 128, 128},  {"CONTRAST 127", 0, 0},
    {"CONTRAST 127", 127, 0},   {"CONTRAST 127", 128, 255},  {"CONTRAST 127", 255, 255},
    {"CONTRAST -127", 0, 63},   {"CONTRAST -127", 255, 192},
};

TEST_F(ToneTest, ContrastStretchesOrCompressesAboutTheMiddle) {
    for (const EntryCase& c : kContrastCases) {
        point_reset();
        run(c.line);
        EXPECT_EQ(g_point.red[c.in], c.out) << c.line << " at " << c.in;
    }
}

TEST_F(ToneTest, ContrastComposesWithPendingTables) {
    run("BRIGHTEN 64");
    run("CONTRAST 64"); // maps the current entries: 0 became 64, which goes to 0
    EXPECT_EQ(g_point.red[0], 0);
    // Entry 64 became 128 by brightening, and contrast takes 128 to 129.
    EXPECT_EQ(g_point.red[64], 129);
}

TEST_F(ToneTest, GammaAlwaysWarnsAndPends) {
    // An amount of 0 leaves a plane's table as it is, but the warning and the pending flag come
    // all the same.
    EXPECT_EQ(run("GAMMA 0"), "Warning: Probable information loss.\r\nPoint transformation pending.\r\n");
    EXPECT_EQ(g_point.transformPending, 1);
    EXPECT_TRUE(identity_tables());
}

TEST_F(ToneTest, NegativeGammaIsItsReciprocal) {
    run("GAMMA -2");
    // The tables are copied because the reset and the second command overwrite g_point. The
    // reciprocal of 2 is exactly 0.5 in binary, so the two results can be compared byte for byte.
    PointTables negative = g_point;
    point_reset();
    run("GAMMA 0.5");
    EXPECT_EQ(std::memcmp(negative.red, g_point.red, 256), 0);
    EXPECT_EQ(std::memcmp(negative.blue, g_point.blue, 256), 0);
    EXPECT_EQ(g_point.red[64], 127); // 64^0.5 * 255^0.5 = 127.75
}

TEST_F(ToneTest, GammaPerPlaneLeavesZeroAmountsAlone) {
    // With a keyword in front, the amount goes to green alone; red and blue are left with 0, which
    // means no change.
    run("GAMMA GREEN 2");
    EXPECT_EQ(g_point.red[128], 128);
    EXPECT_EQ(g_point.green[128], 64); // 128^2 / 255 = 64.25
    EXPECT_EQ(g_point.blue[128], 128);
}

// Ordinary amounts give the truncated quotient q^g / 255^(g-1) itself, with its rounding.
TEST(GammaCurve, OrdinaryAmountsGiveTheTruncatedQuotient) {
    // The largest amount is 128 because 255^128, about 1.1e308, still fits in a double, while
    // 255^129 does not. Up to there the plain quotient can be computed and serve as the reference.
    for (double g : {0.1, 0.3, 0.5, 1.0, 1.5, 2.2, 10.0, 100.0, 128.0}) {
        uint8_t curve[256];
        gamma_curve(g, curve);
        EXPECT_EQ(curve[0], 0);
        for (int q = 1; q < 256; ++q) {
            const double v = std::pow(q, g) / std::pow(255.0, g - 1.0);
            // The limit of 255 catches a quotient rounded to just above it. One rounded to just
            // below is cut to 254, and the curve has to agree with that as well.
            EXPECT_EQ(curve[q], static_cast<int>(std::min(v, 255.0))) << g << " at " << q;
        }
    }
}

// Past the range of doubles the curve still holds a defined, monotonic table with the quotient's limits.
TEST(GammaCurve, HugeAndTinyAmountsGiveDefinedTables) {
    struct Extreme {
        double g;
        int mid, top;
    };
    // As the amount grows, entries below 255 sink to 0: at 200 entry 128 is about 1e-57. As it
    // nears 0 the quotient tends to 255 for each entry but the first. 5e-324 is the smallest
    // positive double.
    for (const Extreme& e : {Extreme{200.0, 0, 255}, Extreme{1e30, 0, 255}, Extreme{INFINITY, 0, 255},
                             Extreme{1e-30, 255, 255}, Extreme{5e-324, 255, 255}}) {
        uint8_t curve[256];
        gamma_curve(e.g, curve);
        EXPECT_EQ(curve[0], 0) << e.g;
        EXPECT_EQ(curve[128], e.mid) << e.g;
        EXPECT_EQ(curve[255], e.top) << e.g;
        for (int q = 1; q < 256; ++q)
            EXPECT_LE(curve[q - 1], curve[q]) << e.g << " at " << q;
    }
}

TEST_F(ToneTest, GammaOfExtremeArgumentsPends) {
    // 1E38 fits in a float and 1E39 does not; -1E-38 asks for the reciprocal, 1E38; and 255^300 is
    // beyond a double. None of them may be refused or leave the table undefined.
    for (const char* line : {"GAMMA 1E38", "GAMMA 1E39", "GAMMA -1E-38", "GAMMA 300"}) {
        point_reset();
        run(line);
        EXPECT_EQ(lastResult_, 0) << line;
        EXPECT_EQ(g_point.red[0], 0) << line;
        EXPECT_LE(g_point.red[200], g_point.red[255]) << line;
    }
}

TEST_F(ToneTest, NegateTwiceRestoresTablesAndCounts) {
    // Each count is different, so a mirrored row cannot be taken for an unmirrored one.
    for (int v = 0; v < 256; ++v)
        g_histogram.cache.counts[1][v] = static_cast<uint32_t>(v * 3 + 1);
    // Taken before BRIGHTEN, this copy makes the last comparison show that BRIGHTEN leaves the
    // counts alone, as well as that two negations cancel out.
    const HistogramCache before = g_histogram.cache;
    run("BRIGHTEN 10");
    const PointTables brightened = g_point;
    EXPECT_EQ(run("NEGATE"), kPending);
    // Entry 0 was 10 after brightening, and 255 - 10 = 245. The counts are mirrored along with it,
    // so the 1 from value 0 now stands at 255.
    EXPECT_EQ(g_point.red[0], 245);
    EXPECT_EQ(g_histogram.cache.counts[1][255], 1u);
    run("NEGATE");
    EXPECT_EQ(std::memcmp(g_point.red, brightened.red, 256), 0);
    EXPECT_EQ(std::memcmp(&g_histogram.cache, &before, sizeof before), 0);
}

TEST_F(ToneTest, NegateTakesOnlyPlaneKeywords) {
    // The number and the unknown word are passed over without a warning.
    EXPECT_EQ(run("NEGATE GREEN 50 FOO"), kPending);
    EXPECT_EQ(g_point.red[0], 0);
    EXPECT_EQ(g_point.green[0], 255);
    EXPECT_EQ(g_point.blue[0], 0);
    point_reset();
    EXPECT_EQ(run("NEGATE FOO"), kPending); // no plane selected, yet pending
    EXPECT_EQ(g_point.transformPending, 1);
    EXPECT_TRUE(identity_tables());
}

class TransformTest : public PointTest {};

TEST_F(TransformTest, NothingPending) {
    load_uniform(4, 2, 7);
    EXPECT_EQ(run("TRANSFORM"), "No transformation pending.\r\n");
    // A rotation would have moved the loaded image to OLD, so no planes there means NEW stayed in
    // place.
    EXPECT_EQ(img_old().planes, 0); // no rotation
}

TEST_F(TransformTest, GreyImageIsRewrittenThroughTheRedTable) {
    const Bytes pixels = {0, 10, 100, 250, 255, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17};
    load(2, 10, {pixels});
    // An image of one plane goes through the red table, so green's 99 must have no effect on it.
    run("BRIGHTEN RED 10 GREEN 99");
    EXPECT_EQ(run("TRANSFORM X"), "Working...\r\n\rLine    8\rDone.    \r\n"); // arguments ignored
    EXPECT_EQ(lastResult_, 0);
    // The expected pixels are worked out apart from the tables, with the same clipping: 250 and
    // 255 both end at 255.
    Bytes expected;
    for (uint8_t v : pixels)
        expected.push_back(static_cast<uint8_t>(std::min(v + 10, 255)));
    EXPECT_EQ(plane(0), expected);
    EXPECT_EQ(g_point.transformPending, 0);
    EXPECT_TRUE(identity_tables());
    run("UNDO");
    EXPECT_EQ(plane(0), pixels);
}

TEST_F(TransformTest, ColourPlanesUseTheirOwnTables) {
    load(3, 1, {{1, 2, 3}, {10, 20, 30}, {100, 200, 250}});
    run("BRIGHTEN 1 2 3");
    // Blue was brightened by 3 before this, and the negation works on that result: 100 becomes 103
    // and then 152.
    run("NEGATE BLUE");
    run("TRANSFORM");
    EXPECT_EQ(plane(0), (Bytes{2, 3, 4}));
    EXPECT_EQ(plane(1), (Bytes{12, 22, 32}));
    EXPECT_EQ(plane(2), (Bytes{152, 52, 2}));
}

TEST_F(TransformTest, GreenTableLeavesGreyPixelsButStillRotates) {
    load(3, 1, {{5, 6, 7}});
    run("NEGATE GREEN");
    run("TRANSFORM");
    EXPECT_EQ(plane(0), (Bytes{5, 6, 7}));
    // The pixels come out unchanged, but a pass over the image counts as a new image, so the one
    // before it must be in OLD for UNDO.
    EXPECT_EQ(img_old().planes, 1);
    EXPECT_EQ(plane(0, img_old()), (Bytes{5, 6, 7}));
}

TEST_F(TransformTest, MappedImageChangesOnlyThePalette) {
    // Each entry gives an index and its red, green and blue. Index 2 has none and keeps its value
    // from the grey ramp.
    load_mapped({0, 1, 2}, {{0, 10, 20, 30}, {1, 0, 0, 0}});
    // Equal contents could also come from rewriting the file with the same bytes; the time of the
    // last write shows that it was not opened for writing at all.
    const auto before = std::filesystem::last_write_time(plane_file(img_new(), 0));
    g_histogram.histogramValid = 1;
    run("NEGATE RED");
    run("BRIGHTEN GREEN 5");
    EXPECT_EQ(run("TRANSFORM"), "\rDone.    \r\n");
    EXPECT_EQ(g_palette.red[0], 245);
    EXPECT_EQ(g_palette.green[0], 25);
    EXPECT_EQ(g_palette.blue[0], 30);
    EXPECT_EQ(g_palette.red[1], 255);
    EXPECT_EQ(g_palette.red[2], 253); // 2 of the grey ramp, negated
    EXPECT_EQ(img_old().planes, 0);   // no rotation
    EXPECT_EQ(plane(0), (Bytes{0, 1, 2}));
    EXPECT_EQ(std::filesystem::last_write_time(plane_file(img_new(), 0)), before);
    EXPECT_EQ(g_histogram.histogramValid, 0); // the counts described the old palette
    EXPECT_TRUE(identity_tables());
}

TEST_F(TransformTest, EmptyImageResetsTablesWithoutRotation) {
    // Nothing is loaded here, yet the tables must not stay pending for an image loaded later.
    run("BRIGHTEN 5");
    EXPECT_EQ(run("TRANSFORM"), "\rDone.    \r\n");
    EXPECT_EQ(g_point.transformPending, 0);
    EXPECT_TRUE(identity_tables());
}

// NEW's plane file cannot be made: code 3, the flag is clear and the tables are back at the identity so
// that no stale table reaches a later image; UNDO brings the image back.
TEST_F(TransformTest, UnwritablePlaneFailsWithNothingLeftPending) {
    // A directory is then put where the new plane file has to go, so creating that file fails. The
    // failure comes after the rotation, which is why UNDO is needed to get the pixels back.
    load(2, 1, {{1, 2}});
    // After the rotation NEW is the record that is OLD now.
    std::filesystem::create_directory(plane_file(img_old(), 0));
    run("BRIGHTEN 9");
    EXPECT_EQ(run("TRANSFORM"),
              "Working...\r\nError: Miscellaneous file I/O.\r\nWarning: Open files were closed.\r\n");
    EXPECT_EQ(lastResult_, 3);
    EXPECT_EQ(g_point.transformPending, 0);
    EXPECT_TRUE(identity_tables());
    run("UNDO");
    EXPECT_EQ(plane(0), (Bytes{1, 2}));
}

TEST_F(TransformTest, PendingTransformBlocksNewImagesAndSaves) {
    load(2, 1, {{1, 2}, {3, 4}, {5, 6}});
    run("NEGATE");
    // These lines make a new image or write a file, and each is refused with code 8 while the
    // tables are pending. The missing output files below show that the refusal comes before
    // anything is created.
    for (const char* line :
         {"RLOAD IMG 2 1", "RSAVE OUT", "SAVE OUT", "TSAVE OUT", "GRAY", "MIRROR", "REVERSE"}) {
        run(line);
        EXPECT_EQ(lastResult_, 8) << line;
    }
    EXPECT_FALSE(std::filesystem::exists("out.r8"));
    EXPECT_FALSE(std::filesystem::exists("out.tga"));
    // CANCEL discards the tables without applying them, so the three planes keep the pixels they
    // were loaded with.
    run("CANCEL");
    EXPECT_EQ(g_point.transformPending, 0);
    EXPECT_TRUE(identity_tables());
    EXPECT_EQ(img_new().planes, 3);
    EXPECT_EQ(plane(2), (Bytes{5, 6}));
}

} // namespace
