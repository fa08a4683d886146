#include "ops/histogram.h"

#include "point_fixture.h"
#include "store/histogram_state.h"
#include "store/point_state.h"

namespace {

constexpr const char* kScales = "      0   1   2   3   4   5   6   7   8   9   A   B   C   D   E   F   \r\n"
                                "      048C048C048C048C048C048C048C048C048C048C048C048C048C048C048C048C\r\n";
constexpr const char* kNextGraph = "\r\nPress any key for next graph.\r";

// A graph whose row r (1 at the bottom) marks the bins listed for it.
std::string graph(const char* name, const std::vector<std::vector<int>>& binsByRow) {
    std::string out;
    for (int r = 20; r >= 1; --r) {
        std::string row(64, ' ');
        for (int b : binsByRow[static_cast<size_t>(r - 1)])
            row[static_cast<size_t>(b)] = 'X';
        out += "      " + row + "\r\n";
    }
    std::string label = std::string(name) + "      ";
    return out + label.substr(0, 6) + std::string(64, '-') + "\r\n" + kScales;
}

// Every row marks the same single bin: the graph of an image of one value.
std::string column(const char* name, int bin) {
    return graph(name, std::vector<std::vector<int>>(20, std::vector<int>{bin}));
}

class HistogramTest : public PointTest {};

TEST_F(HistogramTest, EmptyImageIsRefused) {
    EXPECT_EQ(run("HISTOGRAM"), "Error: Image buffer empty.\r\n");
    EXPECT_EQ(g_histogram.histogramValid, 0);
}

TEST_F(HistogramTest, UniformGreyImageFillsOneColumn) {
    load_uniform(4, 3, 100);
    EXPECT_EQ(run("HISTOGRAM"), "Working...\r\n\r\n" + column("GRAY", 25));
    EXPECT_EQ(g_histogram.histogramValid, 1);
    EXPECT_EQ(g_histogram.cache.counts[0][100], 12u);
    // The counts serve again: no second pass over the image.
    EXPECT_EQ(run("HIST"), column("GRAY", 25));
}

TEST_F(HistogramTest, PendingTablesMoveTheGraphWithoutTouchingTheImage) {
    load_uniform(4, 3, 100);
    run("HISTOGRAM");
    run("BRIGHTEN 100");
    EXPECT_EQ(run("HISTOGRAM"), column("GRAY", 50));
    EXPECT_EQ(g_histogram.cache.counts[0][100], 12u);
    EXPECT_EQ(plane(0), Bytes(12, 100));
}

// NEGATE reverses the cached counts and the tables alike; the graph must still show the negated image once,
// and the image itself again when UNDO drops the tables.
TEST_F(HistogramTest, NegateShowsTheNegatedImageWhateverTheCacheState) {
    load_uniform(4, 3, 100);
    run("HISTOGRAM");
    run("NEGATE");
    EXPECT_EQ(g_histogram.cache.counts[0][155], 12u);
    EXPECT_EQ(run("HISTOGRAM"), column("GRAY", 38));
    run("UNDO");
    EXPECT_EQ(run("HISTOGRAM"), column("GRAY", 25));
    run("NEGATE");
    run("NEGATE");
    EXPECT_EQ(run("HISTOGRAM"), column("GRAY", 25));
}

TEST_F(HistogramTest, NegateBeforeTheFirstCountStillShowsTheNegatedImage) {
    load_uniform(4, 3, 100);
    run("NEGATE");
    EXPECT_EQ(run("HISTOGRAM"), "Working...\r\n\r\n" + column("GRAY", 38));
}

TEST_F(HistogramTest, TransformCountsAgain) {
    load_uniform(4, 3, 100);
    run("HISTOGRAM");
    run("NEGATE");
    run("TRANSFORM");
    EXPECT_EQ(g_histogram.histogramValid, 0);
    EXPECT_EQ(run("HISTOGRAM"), "Working...\r\n\r\n" + column("GRAY", 38));
    EXPECT_EQ(g_histogram.cache.counts[0][155], 12u);
}

// 63 pixels of 255 and one of 0: the fullest bin reaches every row, the single pixel the rows whose
// threshold 63^(r/20) truncates to 1 (r = 1..3: 1.23, 1.51, 1.86; r = 4 gives 2.29).
TEST_F(HistogramTest, RowsFollowALogarithmicScale) {
    Bytes pixels(64, 255);
    pixels[0] = 0;
    load(8, 8, {pixels});
    std::vector<std::vector<int>> rows(20, std::vector<int>{63});
    for (int r = 0; r < 3; ++r)
        rows[static_cast<size_t>(r)] = {0, 63};
    EXPECT_EQ(run("HISTOGRAM"), "Working...\r\n\rLine    8\r\n" + graph("GRAY", rows));
}

TEST_F(HistogramTest, ColourImageDrawsEachPlaneWithAPromptBetween) {
    load(2, 1, {{0, 0}, {128, 128}, {255, 255}});
    EXPECT_EQ(run("HISTOGRAM"), "Working...\r\n\r\n" + column("RED", 0) + kNextGraph + column("GREEN", 32) +
                                    kNextGraph + column("BLUE", 63));
    EXPECT_EQ(run("HISTOGRAM GREEN"), column("GREEN", 32));
    EXPECT_EQ(run("HISTOGRAM BLUE G 7"), column("GREEN", 32) + kNextGraph + column("BLUE", 63));
}

TEST_F(HistogramTest, GreenOfAGreyImageDrawsNothing) {
    load_uniform(2, 2, 9);
    EXPECT_EQ(run("HISTOGRAM GREEN"), "Working...\r\n\r\n");
    EXPECT_EQ(lastResult_, 0);
}

TEST_F(HistogramTest, PromptOnlyWhileOutputIsEnabled) {
    load(2, 1, {{0, 0}, {128, 128}, {255, 255}});
    g_console.outputEnabled = false;
    EXPECT_EQ(run("HISTOGRAM"), "");
    EXPECT_EQ(lastResult_, 0);
}

// A mapped image counts the components of its palette entries, three graphs whatever its one plane.
TEST_F(HistogramTest, MappedImageCountsPaletteComponents) {
    load_mapped({7, 7, 9, 9}, {{7, 0, 100, 200}, {9, 40, 100, 255}});
    EXPECT_EQ(run("HISTOGRAM RED BLUE"),
              "Working...\r\n\r\n" + graph("RED", std::vector<std::vector<int>>(20, {0, 10})) + kNextGraph +
                  graph("BLUE", std::vector<std::vector<int>>(20, {50, 63})));
    EXPECT_EQ(g_histogram.cache.counts[0][0], 2u);
    EXPECT_EQ(g_histogram.cache.counts[0][40], 2u);
    EXPECT_EQ(g_histogram.cache.counts[1][100], 4u);
}

// Whatever command gives the palette other entries (PLOAD, MAKEPAL, EGAPAL, a load), the counts of a mapped
// image are made again; the same palette keeps them.
TEST_F(HistogramTest, ANewPaletteMakesTheCountsOfAMappedImageAgain) {
    load_mapped({7, 7, 9, 9}, {{7, 0, 100, 200}, {9, 40, 100, 255}});
    run("HISTOGRAM");
    std::string entries;
    for (int i = 0; i < 10; ++i)
        entries += i == 7 ? "10 20 30\n" : i == 9 ? "50 60 70\n" : "1 1 1\n";
    write_file("p.map", entries);
    run("PLOAD P");
    ASSERT_EQ(lastResult_, 0);
    EXPECT_EQ(run("HISTOGRAM RED").substr(0, 12), "Working...\r\n");
    EXPECT_EQ(g_histogram.cache.counts[0][10], 2u);
    EXPECT_EQ(g_histogram.cache.counts[0][50], 2u);
    EXPECT_EQ(g_histogram.cache.counts[0][0], 0u);
    run("PLOAD P");
    EXPECT_EQ(run("HISTOGRAM RED").find("Working..."), std::string::npos);
}

TEST_F(HistogramTest, ColorDropsTheGreyCounts) {
    load_uniform(2, 2, 100);
    run("HISTOGRAM");
    run("COLOR");
    EXPECT_EQ(g_histogram.histogramValid, 0);
    EXPECT_EQ(run("HISTOGRAM"), "Working...\r\n\r\n" + column("RED", 25) + kNextGraph + column("GREEN", 25) +
                                    kNextGraph + column("BLUE", 25));
}

TEST_F(HistogramTest, MissingPlaneFileLeavesTheCacheInvalid) {
    load_uniform(2, 2, 100);
    std::filesystem::remove(plane_file(img_new(), 0));
    EXPECT_EQ(run("HISTOGRAM"), "Working...\r\nError: Miscellaneous file I/O.\r\n");
    EXPECT_EQ(lastResult_, 3);
    EXPECT_EQ(g_histogram.histogramValid, 0);
}

} // namespace
