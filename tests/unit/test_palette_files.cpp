/*
 * Runs the PLOAD, PSAVE, GRAYPAL and EGAPAL commands through run() and checks the text they print,
 * the code in lastResult_ and the global tables g_palette and g_greyPalette. Map files pass
 * through the current directory under lower-case names, while the command lines give them in
 * capitals. Expectations for untouched Palette entries rest on the ramp in which entry i holds i
 * in all three channels, so a stray write shows up as a wrong number. The EGAPAL tests need an
 * image first and build it from a list of colours.
 */
#include "colour/palette_file.h"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <iterator>

#include "colour/ega_palette.h"
#include "colour/grey_palette.h"
#include "point_fixture.h"
#include "store_support.h"

namespace {

using Bytes = std::vector<uint8_t>;

// The channels are int so that operator<< prints numbers; a uint8_t would come out as a character.
struct Entry {
    int r, g, b;
    bool operator==(const Entry&) const = default;
};

// GoogleTest finds this by argument-dependent lookup and uses it in the message of a failed
// EXPECT_EQ.
std::ostream& operator<<(std::ostream& os, const Entry& e) {
    return os << "(" << e.r << ", " << e.g << ", " << e.b << ")";
}

// The Palette keeps one array per channel and the grey table three bytes per entry; both helpers
// give an Entry so that the tests compare them alike. The index is not checked and must be 0 to
// 255.
Entry entry(int i) {
    return Entry{g_palette.red[i], g_palette.green[i], g_palette.blue[i]};
}
Entry grey(int i) {
    const uint8_t* e = g_greyPalette.entries[i];
    return Entry{e[0], e[1], e[2]};
}

// Binary mode keeps the CR LF pairs that the PSAVE tests compare. A file that cannot be opened
// reads as an empty string.
std::string read_text(const char* name) {
    std::ifstream in(name, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

class PaletteFileTest : public PointTest {
  protected:
    // The grey table is a global that GRAYPAL changes, so without this reset a test could see the
    // entries loaded by the one before it.
    void SetUp() override {
        PointTest::SetUp();
        grey_palette_reset();
    }
};

// --- PLOAD's reader ---------------------------------------------------------------------------------------

TEST_F(PaletteFileTest, ReaderTakesAnyNonDigitAsSeparator) {
    // A minus sign is a separator too, so -5 reads as 5, and 300 is stored as 300 - 256 = 44.
    // After the third number the rest of the line is skipped. A number cut off by the end of the
    // file leaves its channel at the ramp's value: "4 5 6" without a line end gives 4, 5 and the 1
    // that entry 1 already had. 65537 wraps to 1 in 16 bits, and 999 - 3 * 256 = 231.
    const struct {
        const char* text;
        std::vector<Entry> entries; // from entry 0 on; the next entry keeps the grey ramp
    } cases[] = {
        {"10,20,30\n", {{10, 20, 30}}},
        {"-5 300 7\r\n", {{5, 44, 7}}},
        {"1 2 3 rest of line 9 9 9\n4 5 6\n", {{1, 2, 3}, {4, 5, 6}}},
        {"1 2\n3 8 8 8\n4 5 6\n", {{1, 2, 3}, {4, 5, 6}}}, // the third number comes from the next line
        {"1 2 3\n4 5 6", {{1, 2, 3}, {4, 5, 1}}},          // the last number has nothing after it: lost
        {"1 2 3", {{1, 2, 0}}},
        {"\n\n  7\t8\t9\n", {{7, 8, 9}}},
        {"65537 256 999\n", {{1, 0, 231}}}, // 16-bit arithmetic, stored modulo 256
        {"", {}},
    };
    // Each case starts from a fresh ramp, otherwise entry 1 loaded by a two-line case would spoil
    // the check of the next entry in a later one-line case.
    for (const auto& c : cases) {
        palette_reset();
        write_file("p.map", c.text);
        EXPECT_EQ(run("PLOAD P"), "Reading P.MAP...\r\n") << c.text;
        EXPECT_EQ(lastResult_, 0);
        for (size_t i = 0; i < c.entries.size(); ++i)
            EXPECT_EQ(entry(static_cast<int>(i)), c.entries[i]) << c.text;
        const int next = static_cast<int>(c.entries.size());
        EXPECT_EQ(entry(next), (Entry{next, next, next})) << c.text;
    }
}

TEST_F(PaletteFileTest, OffsetAndCountChooseTheEntries) {
    write_file("p.map", "1 1 1\n2 2 2\n3 3 3\n4 4 4\n");
    run("PLOAD P 10 2");
    EXPECT_EQ(entry(9), (Entry{9, 9, 9}));
    EXPECT_EQ(entry(10), (Entry{1, 1, 1}));
    EXPECT_EQ(entry(11), (Entry{2, 2, 2}));
    EXPECT_EQ(entry(12), (Entry{12, 12, 12}));
    // The default count is PALETTE.
    g_settings.palette = 3;
    run("PLOAD P");
    EXPECT_EQ(entry(2), (Entry{3, 3, 3}));
    EXPECT_EQ(entry(3), (Entry{3, 3, 3})); // the ramp's own value
    run("PLOAD P 254.9");
    EXPECT_EQ(entry(254), (Entry{1, 1, 1}));
    EXPECT_EQ(entry(255), (Entry{2, 2, 2}));
}

TEST_F(PaletteFileTest, PsaveWritesAndPloadRestores) {
    for (int i = 0; i < 256; ++i) {
        // Three different formulas make swapped channels visible. i * 7 wraps modulo 256, as in 37
        // * 7 = 259, stored as 3.
        g_palette.red[i] = static_cast<uint8_t>(255 - i);
        g_palette.green[i] = static_cast<uint8_t>(i * 7);
        g_palette.blue[i] = static_cast<uint8_t>(i / 3);
    }
    const Palette saved = g_palette;
    EXPECT_EQ(run("PSAVE ALL"), "Writing ALL.MAP...\r\n");
    EXPECT_EQ(read_text("all.map").substr(0, 20), "255 0 0\r\n254 7 0\r\n25");
    palette_reset();
    run("PLOAD ALL");
    // The last entry also comes back because PSAVE ends its line with CR LF; the reader would lose
    // a final number with nothing after it.
    EXPECT_EQ(std::memcmp(&saved, &g_palette, sizeof saved), 0);
}

TEST_F(PaletteFileTest, PsaveClipsTheCountAtTheTableEnd) {
    // 250 + 10 would reach entry 259; the six entries 250 to 255 are written.
    run("PSAVE FOO 250 10");
    EXPECT_EQ(read_text("foo.map"), "250 250 250\r\n251 251 251\r\n252 252 252\r\n253 253 253\r\n"
                                    "254 254 254\r\n255 255 255\r\n");
    g_settings.palette = 2;
    run("PSAVE TWO");
    EXPECT_EQ(read_text("two.map"), "0 0 0\r\n1 1 1\r\n");
    // A count of zero or less is no error: the command succeeds and there is no text to read back.
    for (const char* line : {"PSAVE NONE 0 0", "PSAVE NONE 5 -3"}) {
        run(line);
        EXPECT_EQ(lastResult_, 0) << line;
        EXPECT_EQ(read_text("none.map"), "") << line;
    }
}

// The entries reach the disk only when the file is closed; a disk that takes fewer is a failed save.
TEST_F(PaletteFileTest, PsaveOnAFullDiskFails) {
    // A ramp of 256 entries comes to 2998 bytes, 1974 digits and 1024 separators, far above the
    // limit of 100.
    const int rc =
        store_test::in_child_with_file_limit(100, [] { return store_test::run_line("PSAVE FULL"); });
    EXPECT_EQ(rc, kErrFileIo);
}

TEST_F(PaletteFileTest, MapdirAndExtension) {
    std::filesystem::create_directory("maps");
    // The setting is in capitals and the directory is not, so the lookup has to ignore case. A.TXT
    // brings its own extension and gets no .MAP.
    std::strcpy(g_settings.mapDir, "MAPS");
    EXPECT_EQ(run("PSAVE A.TXT 0 1"), "Writing MAPS/A.TXT...\r\n");
    EXPECT_EQ(read_text("maps/a.txt"), "0 0 0\r\n");
}

TEST_F(PaletteFileTest, SyntaxWarningsAndFailures) {
    // Offsets outside 0 to 255 are refused. No p.map exists when PLOAD P -1 runs, yet the answer
    // is the parameter error, so values are checked before the file is opened. A surplus argument
    // gives a warning and the command still runs.
    const struct {
        const char* line;
        const char* out;
    } cases[] = {
        {"PLOAD", "Syntax is PLOAD <filename> <offset> <count>\r\n"},
        {"PSAVE", "Syntax is PSAVE <filename> <offset> <count>\r\n"},
        {"GRAYPAL", "Syntax is TGAPAL <filename> <offset> <count>\r\n"},
        {"PLOAD MISSING", "Error: Miscellaneous file I/O.\r\n"},
        {"GRAYPAL MISSING", "Error: Miscellaneous file I/O.\r\n"},
        {"PSAVE NODIR/X", "Error: Miscellaneous file I/O.\r\n"},
        {"PLOAD P -1", "Error: Illegal parameter values.\r\n"},
        {"PSAVE P 256", "Error: Illegal parameter values.\r\n"},
        {"GRAYPAL P 1E9", "Error: Illegal parameter values.\r\n"},
        {"PSAVE Q 0 1 X", "Warning: Command arguments ignored.\r\nWriting Q.MAP...\r\n"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(run(c.line), c.out) << c.line;
    EXPECT_FALSE(std::filesystem::exists("p.map")); // a refused PSAVE creates nothing
}

// --- GRAYPAL and the display grey palette ------------------------------------------------------------------

TEST_F(PaletteFileTest, StartUpGreyRampFollowsTheRule) {
    // Letting the channels differ by up to 2 comes closer to the wanted luminance than equal whole
    // numbers can. For i = 64 the target is 63 * sqrt(64 / 255) = 31.56, and (32, 31, 33) gives
    // 31.53.
    for (int i = 0; i < 256; ++i) {
        const Entry e = grey(i);
        const int high = std::max({e.r, e.g, e.b});
        const int low = std::min({e.r, e.g, e.b});
        EXPECT_LE(high - low, 2) << i;
        EXPECT_LE(high, 63) << i;
        const double luminance = 0.299 * e.r + 0.587 * e.g + 0.114 * e.b;
        EXPECT_NEAR(luminance, 63.0 * std::sqrt(i / 255.0), 0.12) << i;
    }
    // The rule alone does not fix the table: for i = 1 the target is 3.95, and (4, 4, 4) would
    // pass as well as (5, 3, 5). These rows pin the exact choice.
    const struct {
        int i;
        Entry e;
    } rows[] = {{0, {0, 0, 0}},      {1, {5, 3, 5}},     {2, {6, 5, 7}},      {3, {6, 7, 8}},
                {16, {16, 16, 14}},  {64, {32, 31, 33}}, {128, {46, 44, 44}}, {200, {56, 56, 54}},
                {254, {63, 63, 62}}, {255, {63, 63, 63}}};
    for (const auto& r : rows)
        EXPECT_EQ(grey(r.i), r.e) << r.i;
}

TEST_F(PaletteFileTest, GraypalStoresSixBitValues) {
    // Numbers are reduced modulo 256 and then divided by 4: 256 becomes 0, 128 becomes 32, and
    // 1023 becomes 255 and then 63.
    write_file("g.map", "255 256 4\n3 128 1023\n");
    EXPECT_EQ(run("GRAYPAL G 100"), "Reading G.MAP...\r\n");
    EXPECT_EQ(grey(100), (Entry{63, 0, 1}));
    EXPECT_EQ(grey(101), (Entry{0, 32, 63}));
    EXPECT_EQ(grey(102), (Entry{40, 40, 39}));     // past the file's end: the ramp stays
    EXPECT_EQ(entry(100), (Entry{100, 100, 100})); // the Palette is not touched
    grey_palette_reset();
    EXPECT_EQ(grey(100), (Entry{40, 39, 40}));
}

// GRAYPAL counts 256 entries by default, whatever PALETTE says.
TEST_F(PaletteFileTest, GraypalDefaultCountIsTheWholeTable) {
    std::string text;
    for (int i = 0; i < 256; ++i)
        text += "4 8 12\n";
    write_file("g.map", text);
    g_settings.palette = 2;
    run("GRAYPAL G");
    EXPECT_EQ(grey(255), (Entry{1, 2, 3}));
}

// --- EGAPAL -----------------------------------------------------------------------------------------------

class EgapalTest : public PaletteFileTest {
  protected:
    // Makes an image one row high with one pixel per list element, so the list must stay within
    // 65535 elements.
    void load_colours(const std::vector<Entry>& pixels) {
        Bytes r, g, b;
        for (const Entry& p : pixels) {
            r.push_back(static_cast<uint8_t>(p.r));
            g.push_back(static_cast<uint8_t>(p.g));
            b.push_back(static_cast<uint8_t>(p.b));
        }
        load(static_cast<uint16_t>(pixels.size()), 1, {r, g, b});
    }
};

TEST_F(EgapalTest, SingleColourGivesOneEntryAndBlackForTheRest) {
    // The expected colours fit a level of (v + 32) / 64, capped at 3, and a stored value of 85
    // times the level: 200 gives level 3 and so 255. Entries 0 and 1 are fixed as black and white,
    // which leaves entry 2 as the first free one.
    load_colours({{200, 0, 0}, {200, 0, 0}});
    EXPECT_EQ(run("EGAPAL ANY ARGS"), "Building histogram...\r\n\rDone.    \r\n");
    EXPECT_EQ(g_settings.palette, 16);
    EXPECT_EQ(entry(0), (Entry{0, 0, 0}));
    EXPECT_EQ(entry(1), (Entry{255, 255, 255}));
    EXPECT_EQ(entry(2), (Entry{255, 0, 0}));
    for (int k = 3; k < 16; ++k)
        EXPECT_EQ(entry(k), (Entry{0, 0, 0})) << k;
    EXPECT_EQ(entry(16), (Entry{16, 16, 16}));
    EXPECT_EQ(img_old().planes, 0); // not rotated
}

TEST_F(EgapalTest, MostFrequentFirstEarliestCellOnTies) {
    std::vector<Entry> pixels;
    // A cell is 16 * red + 4 * green + blue, taken from the levels 0 to 3. By count the order is
    // cell 32 (5 pixels), 5 (4), 1 and 4 (3 each) and 48 (1), which fills entries 2 to 6.
    auto add = [&](Entry e, int n) {
        for (int i = 0; i < n; ++i)
            pixels.push_back(e);
    };
    add({0, 0, 0}, 50); // black and white are not counted for the free entries
    add({255, 255, 255}, 50);
    add({0, 64, 0}, 3);      // cell 4
    add({128, 0, 0}, 5);     // cell 32
    add({0, 0, 64}, 3);      // cell 1: ties with cell 4 and comes first
    add({31, 32, 95}, 4);    // levels 0, 1, 1: cell 5
    add({224, 230, 255}, 2); // 224 and above count at the top level: cell 63, white, not offered
    add({250, 0, 0}, 1);     // cell 48
    load_colours(pixels);
    run("EGAPAL");
    EXPECT_EQ(entry(2), (Entry{170, 0, 0}));
    EXPECT_EQ(entry(3), (Entry{0, 85, 85}));
    EXPECT_EQ(entry(4), (Entry{0, 0, 85}));
    EXPECT_EQ(entry(5), (Entry{0, 85, 0}));
    EXPECT_EQ(entry(6), (Entry{255, 0, 0}));
    EXPECT_EQ(entry(7), (Entry{0, 0, 0}));
}

TEST_F(EgapalTest, RefusalsAndFailures) {
    // This must run before load, since it checks the answer when there is no image. Both refusals
    // leave PALETTE at 256.
    EXPECT_EQ(run("EGAPAL"), "Error: Miscellaneous file I/O.\r\n");
    EXPECT_EQ(g_settings.palette, 256);
    load(2, 1, {Bytes{1, 2}});
    EXPECT_EQ(run("EGAPAL"), "Can only make palette for full-color image.\r\n");
    EXPECT_EQ(g_settings.palette, 256);
    EXPECT_EQ(entry(1), (Entry{1, 1, 1}));
}

} // namespace
