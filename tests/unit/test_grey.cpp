/*
 * Checks the conversion from colour to grey at two levels: the share tables are read directly,
 * then the GRAY and COLOR commands run on tiny images loaded through the fixture. After a command
 * the tests compare its console text, the pixels of plane 0, the mapped flag and the shared
 * palette. An OLD buffer without planes shows that a command left the buffers unrotated.
 */
#include "ops/grey.h"

#include <cmath>

#include "colour/grey_tables.h"
#include "point_fixture.h"
#include "store/histogram_state.h"

namespace {

TEST(GreyTables, EntriesAddUpToTheValueAndStayCloseToTheLuminanceWeights) {
    const GreyTables& t = kGreyTables;
    for (int v = 0; v < 256; ++v) {
        // Because the sum is exact and no table falls as v rises, a grey pixel keeps its value and
        // the largest sum is 76 + 150 + 29 = 255, which still fits a byte.
        EXPECT_EQ(t.red[v] + t.green[v] + t.blue[v], v) << v;
        EXPECT_EQ(t.blue[v], static_cast<int>(std::lround(0.114 * v))) << v;
        EXPECT_LE(std::fabs(t.red[v] - 0.299 * v), 1.12) << v;
        EXPECT_LE(std::fabs(t.green[v] - 0.587 * v), 1.12) << v;
        // Value 0 has no predecessor, so the step checks below would index -1.
        if (v == 0) continue;
        EXPECT_TRUE(t.red[v] - t.red[v - 1] == 0 || t.red[v] - t.red[v - 1] == 1) << v;
        EXPECT_TRUE(t.green[v] - t.green[v - 1] == 0 || t.green[v] - t.green[v - 1] == 1) << v;
    }
}

TEST(GreyTables, TellingRows) {
    struct Row {
        int v, red, green, blue;
    };
    for (const Row& r : {Row{1, 0, 1, 0}, Row{2, 1, 1, 0}, Row{5, 1, 3, 1}, Row{64, 19, 38, 7},
                         Row{128, 38, 75, 15}, Row{192, 57, 113, 22}, Row{255, 76, 150, 29}}) {
        EXPECT_EQ(kGreyTables.red[r.v], r.red) << r.v;
        EXPECT_EQ(kGreyTables.green[r.v], r.green) << r.v;
        EXPECT_EQ(kGreyTables.blue[r.v], r.blue) << r.v;
    }
}

class GreyTest : public PointTest {};

TEST_F(GreyTest, ColourPixelsBecomeTheSumOfTheirShares) {
    load(5, 1, {{255, 255, 0, 0, 90}, {255, 0, 255, 0, 90}, {255, 0, 0, 255, 90}});
    EXPECT_EQ(run("GRAY"), "Working...\r\n\rDone.    \r\n");
    EXPECT_EQ(lastResult_, 0);
    EXPECT_EQ(img_new().planes, 1);
    EXPECT_EQ(img_new().flags & kFlagMapped, 0);
    // The last pixel is 90 in all three planes and so stays 90.
    EXPECT_EQ(plane(0), (Bytes{255, 76, 150, 29, 90}));
    run("UNDO");
    EXPECT_EQ(img_new().planes, 3);
}

TEST_F(GreyTest, ManyLinesShowProgress) {
    load(1, 9, {Bytes(9, 1), Bytes(9, 2), Bytes(9, 3)});
    EXPECT_EQ(run("GRAY"), "Working...\r\n\rLine    8\rDone.    \r\n");
    EXPECT_EQ(plane(0), Bytes(9, 1)); // shares of red 1, green 2, blue 3: 0 + 1 + 0
}

TEST_F(GreyTest, ArgumentsWarn) {
    load(1, 1, {{1}, {2}, {3}});
    EXPECT_EQ(run("GRAY X"), "Warning: Command arguments ignored.\r\nWorking...\r\n\rDone.    \r\n");
}

TEST_F(GreyTest, GreyImageIsLeftAlone) {
    load(2, 1, {{3, 4}});
    // The test for a grey image comes before the one for arguments, so the stray X draws no
    // warning here.
    EXPECT_EQ(run("GRAY X"), "Image is already grayscale.\r\n");
    EXPECT_EQ(img_old().planes, 0);
}

TEST_F(GreyTest, EmptyImageIsRefused) {
    EXPECT_EQ(run("GRAY"), "Error: Image buffer empty.\r\n");
    EXPECT_EQ(img_old().planes, 0);
    EXPECT_EQ(img_new().planes, 0);
}

TEST_F(GreyTest, PendingTransformRefuses) {
    load(1, 1, {{1}, {2}, {3}});
    run("BRIGHTEN 1");
    // GRAY refuses before it rotates or converts, so NEW still has its three planes.
    EXPECT_EQ(run("GRAY"), "Error: Point transform pending; issue TRANSFORM command.\r\n");
    EXPECT_EQ(img_new().planes, 3);
}

// The palette turns grey in place, so UNDO brings the mapped image back with the grey palette.
TEST_F(GreyTest, MappedImageTakesItsGreyFromThePalette) {
    load_mapped({0, 1, 2}, {{0, 255, 0, 0}, {1, 0, 255, 0}, {2, 255, 255, 255}});
    EXPECT_EQ(run("GRAY"), "Working...\r\n\rDone.    \r\n");
    EXPECT_EQ(plane(0), (Bytes{76, 150, 255}));
    EXPECT_EQ(img_new().flags & kFlagMapped, 0);
    EXPECT_EQ(g_palette.red[0], 76);
    // All components of an entry receive the same grey: pure red becomes 76, 76, 76.
    EXPECT_EQ(g_palette.green[0], 76);
    EXPECT_EQ(g_palette.blue[1], 150);
    EXPECT_EQ(g_palette.red[100], 100);
    run("UNDO");
    EXPECT_NE(img_new().flags & kFlagMapped, 0);
    EXPECT_EQ(g_palette.blue[0], 76);
}

TEST_F(GreyTest, ColorMarksAGreyImageMappedWithTheGreyRamp) {
    load(2, 1, {{3, 4}});
    // Entry 3 is spoilt and the counts are marked valid so that the checks below can see COLOR
    // reset both.
    g_palette.red[3] = 99;
    g_histogram.histogramValid = 1;
    EXPECT_EQ(run("COLOR X"), "\rDone.    \r\n");
    EXPECT_NE(img_new().flags & kFlagMapped, 0);
    EXPECT_EQ(g_palette.red[3], 3);
    EXPECT_EQ(g_histogram.histogramValid, 0);
    EXPECT_EQ(img_old().planes, 0); // no rotation
    EXPECT_EQ(plane(0), (Bytes{3, 4}));
}

TEST_F(GreyTest, ColorRefusesWhatIsNotPlainGrey) {
    EXPECT_EQ(run("COLOR"), "Image is already color.\r\n"); // empty
    load(1, 1, {{1}, {2}, {3}});
    EXPECT_EQ(run("COLOR"), "Image is already color.\r\n");
    EXPECT_EQ(img_new().flags & kFlagMapped, 0);
    load(1, 1, {{1}});
    // The first COLOR sets the mapped flag, so the second is refused although the image still has
    // one plane.
    run("COLOR");
    EXPECT_EQ(run("COLOR"), "Image is already color.\r\n");
}

} // namespace
