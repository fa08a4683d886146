#include "formats/targa.h"

#include <algorithm>
#include <random>

#include "format_support.h"
#include "formats/targa_kinds.h"

using namespace format_test;

namespace {

// The 18-byte header, field by field; the defaults make a 1 x 1 top-down 24-bit true-colour file.
struct TgaHead {
    uint8_t idLength = 0;
    uint8_t mapType = 0;
    uint8_t imageType = 2;
    uint16_t mapFirst = 0;
    uint16_t mapLength = 0;
    uint8_t entryBits = 0;
    uint16_t width = 1;
    uint16_t height = 1;
    uint8_t depth = 24;
    uint8_t descriptor = 0x20;
};

void put16(Bytes& b, unsigned v) {
    b.push_back(static_cast<uint8_t>(v));
    b.push_back(static_cast<uint8_t>(v >> 8));
}

Bytes header(const TgaHead& h) {
    Bytes b = {h.idLength, h.mapType, h.imageType};
    put16(b, h.mapFirst);
    put16(b, h.mapLength);
    b.push_back(h.entryBits);
    put16(b, 0); // x origin
    put16(b, 0); // y origin
    put16(b, h.width);
    put16(b, h.height);
    b.push_back(h.depth);
    b.push_back(h.descriptor);
    return b;
}

Bytes cat(Bytes a, const Bytes& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// A true-colour (24-bit) or grey file of the picture, rows stored bottom row first when bottomUp.
Bytes tga_of(const Picture& pic, bool bottomUp) {
    TgaHead h;
    h.imageType = pic.channels == 3 ? 2 : 3;
    h.depth = pic.channels == 3 ? 24 : 8;
    h.width = static_cast<uint16_t>(pic.width);
    h.height = static_cast<uint16_t>(pic.height);
    h.descriptor = bottomUp ? 0 : 0x20;
    Bytes b = header(h);
    for (int r = 0; r < pic.height; ++r) {
        const int y = bottomUp ? pic.height - 1 - r : r;
        for (int x = 0; x < pic.width; ++x)
            for (int c = pic.channels - 1; c >= 0; --c)
                b.push_back(pic.at(x, y, c));
    }
    return b;
}

// A colour-mapped file: index i of the picture's first channel, a 24-bit map of n entries (i, 255 - i, i /
// 2).
Bytes mapped_tga_of(const Picture& pic, int entries, bool bottomUp) {
    TgaHead h;
    h.imageType = 1;
    h.mapType = 1;
    h.mapLength = static_cast<uint16_t>(entries);
    h.entryBits = 24;
    h.depth = 8;
    h.width = static_cast<uint16_t>(pic.width);
    h.height = static_cast<uint16_t>(pic.height);
    h.descriptor = bottomUp ? 0 : 0x20;
    Bytes b = header(h);
    for (int i = 0; i < entries; ++i)
        b.insert(b.end(), {uint8_t(i / 2), uint8_t(255 - i), uint8_t(i)});
    for (int r = 0; r < pic.height; ++r)
        for (int x = 0; x < pic.width; ++x)
            b.push_back(pic.at(x, bottomUp ? pic.height - 1 - r : r, 0));
    return b;
}

class TargaTest : public FormatTest {
  protected:
    // Writes the bytes as in.tga and loads them.
    std::string load(const Bytes& file) {
        write_file("in.tga", file);
        return run("TLOAD IN");
    }
    // NEW's header as a short text, to compare buffers in one expectation.
    static std::string geometry() {
        const ImageBuffer& img = img_new();
        return std::to_string(img.width) + "x" + std::to_string(img.height) + " planes " +
               std::to_string(img.planes) + ((img.flags & kFlagMapped) ? " mapped" : "") +
               ((img.flags & kFlagBottomUp) ? " bottom-up" : " top-down");
    }
    static Bytes row_of(const Picture& pic, int y) {
        const size_t n = size_t(pic.width) * pic.channels;
        return Bytes(pic.samples.begin() + static_cast<long>(y * n),
                     pic.samples.begin() + static_cast<long>((y + 1) * n));
    }
};

// ---- the shared sample files ----

class TargaManifest : public ManifestTest {};
TEST_P(TargaManifest, LoadsAsRecorded) {
    check_entry();
}
INSTANTIATE_TEST_SUITE_P(SampleFiles, TargaManifest, ::testing::ValuesIn(manifest_files("tga")), entry_name);
GTEST_ALLOW_UNINSTANTIATED_PARAMETERIZED_TEST(TargaManifest); // no cases without the sample files

// ---- reading ----

TEST(TargaKinds, EveryListedCombinationAndNothingElse) {
    int found = 0;
    for (int type = 0; type < 256; ++type)
        for (int bytes = 0; bytes < 32; ++bytes) {
            const TargaKind* k = tga_find_kind(static_cast<uint8_t>(type), static_cast<uint8_t>(bytes));
            if (!k) continue;
            ++found;
            EXPECT_EQ(k->mapped, type == 1 || type == 9) << type;
            EXPECT_EQ(k->runLength, type >= 9) << type;
            EXPECT_EQ(k->planes, type % 8 == 2 ? 3 : 1) << type;
        }
    EXPECT_EQ(found, 12);
    const uint8_t white[2] = {0xFF, 0x7F};
    const TgaColour c = tga_colour_555(white);
    EXPECT_EQ(c.red + c.green * 256 + c.blue * 65536, 248 + 248 * 256 + 248 * 65536);
}

TEST_F(TargaTest, RunLengthPacketsRunAcrossRows) {
    TgaHead h;
    h.imageType = 10;
    h.width = 4;
    h.height = 2;
    // 0x85: a run of six copies of the pixel after it (blue 1, green 2, red 3): row 0 and two of row 1.
    // 0x01: two stored pixels follow.
    const Bytes data = {0x85, 1, 2, 3, 0x01, 10, 20, 30, 40, 50, 60};
    EXPECT_EQ(load(cat(header(h), data)), "Reading IN.TGA...\r\n\rDone.    \r\n");
    ASSERT_EQ(rc_, 0);
    EXPECT_EQ(geometry(), "4x2 planes 3 top-down");
    EXPECT_EQ(new_plane(0), (Bytes{3, 3, 3, 3, 3, 3, 30, 60}));
    EXPECT_EQ(new_plane(1), (Bytes{2, 2, 2, 2, 2, 2, 20, 50}));
    EXPECT_EQ(new_plane(2), (Bytes{1, 1, 1, 1, 1, 1, 10, 40}));
}

TEST_F(TargaTest, PixelsOfEveryDepth) {
    struct Case {
        const char* what;
        uint8_t imageType;
        uint8_t depth;
        Bytes data; // two pixels
        Bytes planes[3];
    } cases[] = {
        {"16-bit, top bit ignored", 2, 16, {0xFF, 0x7F, 0x1F, 0x80}, {{248, 0}, {248, 0}, {248, 248}}},
        {"24-bit", 2, 24, {1, 2, 3, 4, 5, 6}, {{3, 6}, {2, 5}, {1, 4}}},
        {"32-bit, fourth byte ignored", 2, 32, {1, 2, 3, 99, 4, 5, 6, 0}, {{3, 6}, {2, 5}, {1, 4}}},
        {"grey", 3, 8, {7, 200}, {{7, 200}}},
        {"16-bit index, second byte ignored", 1, 16, {5, 1, 9, 0}, {{5, 9}}},
        {"run-length 16-bit", 10, 16, {0x81, 0x00, 0x7C}, {{248, 248}, {0, 0}, {0, 0}}},
        {"run-length grey, raw packet", 11, 8, {0x01, 8, 9}, {{8, 9}}},
        {"run-length 16-bit index", 9, 16, {0x81, 4, 77}, {{4, 4}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TgaHead h;
        h.imageType = c.imageType;
        h.depth = c.depth;
        h.width = 2;
        load(cat(header(h), c.data));
        ASSERT_EQ(rc_, 0);
        for (int p = 0; p < img_new().planes; ++p)
            EXPECT_EQ(new_plane(p), c.planes[p]) << "plane " << p;
    }
}

TEST_F(TargaTest, OriginBitBecomesTheRasterDirectionWithoutReordering) {
    const Picture pic = test_picture(5, 3, 3);
    load(tga_of(pic, true));
    ASSERT_EQ(rc_, 0);
    EXPECT_EQ(geometry(), "5x3 planes 3 bottom-up");
    // The first stored row is the picture's bottom row.
    EXPECT_EQ(new_plane(0)[0], pic.at(0, 2, 0));
    EXPECT_EQ(new_picture().samples, pic.samples);
    load(tga_of(pic, false));
    EXPECT_EQ(geometry(), "5x3 planes 3 top-down");
    EXPECT_EQ(new_plane(0)[0], pic.at(0, 0, 0));
}

TEST_F(TargaTest, ColourMapsOfEveryEntrySize) {
    struct Case {
        uint8_t entryBits;
        Bytes entry; // the first entry; the second is zeros
        uint8_t red, green, blue;
    } cases[] = {
        {15, {0x00, 0x7C}, 248, 0, 0}, // stored in two bytes like a 16-bit entry
        {16, {0x00, 0x7C}, 248, 0, 0},
        {24, {10, 20, 30}, 30, 20, 10},
        {32, {10, 20, 30, 0}, 30, 20, 10},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.entryBits));
        palette_reset();
        TgaHead h;
        h.imageType = 1;
        h.mapType = 1;
        h.mapLength = 2;
        h.mapFirst = 1; // file entry i is Palette entry 1 + i; entry 0 keeps its grey
        h.entryBits = c.entryBits;
        h.depth = 8;
        h.idLength = 3;
        Bytes file = cat(header(h), {'a', 'b', 'c'});
        file = cat(file, c.entry);
        file.resize(file.size() + c.entry.size(), 0);
        file.push_back(1);
        load(file);
        ASSERT_EQ(rc_, 0);
        EXPECT_EQ(geometry(), "1x1 planes 1 mapped top-down");
        EXPECT_EQ(hex_palette(3), std::string([&] {
                      char t[7];
                      std::snprintf(t, sizeof t, "%02x%02x%02x", c.red, c.green, c.blue);
                      return "000000" + std::string(t) + "000000";
                  }()));
        EXPECT_EQ(new_plane(0), Bytes{1});
    }
}

TEST_F(TargaTest, LongColourMapFillsThePaletteAndTheRestIsSkipped) {
    const Picture pic = test_picture(40, 2, 1);
    load(mapped_tga_of(pic, 300, false));
    ASSERT_EQ(rc_, 0);
    for (int i = 0; i < 256; ++i) {
        ASSERT_EQ(g_palette.red[i], i) << i;
        ASSERT_EQ(g_palette.green[i], 255 - i) << i;
    }
    EXPECT_EQ(new_picture().samples, pic.samples);
}

TEST_F(TargaTest, ColourMapOfATrueColourFileIsDropped) {
    // 2,000 entries (more than one record) before the pixels of a true-colour file, each of (bits + 7) / 8
    // bytes: a 15-bit entry takes two.
    const struct {
        uint8_t entryBits;
        size_t entryBytes;
    } cases[] = {{15, 2}, {16, 2}, {24, 3}, {32, 4}};
    const Picture pic = test_picture(3, 2, 3);
    for (const auto& c : cases) {
        SCOPED_TRACE(int(c.entryBits));
        Bytes file = tga_of(pic, false);
        file[1] = 1;
        file[5] = 2000 & 255;
        file[6] = 2000 >> 8;
        file[7] = c.entryBits;
        file.insert(file.begin() + 18, 2000 * c.entryBytes, 0xEE);
        load(file);
        ASSERT_EQ(rc_, 0);
        EXPECT_EQ(new_picture().samples, pic.samples);
        EXPECT_EQ(hex_palette(1), "000000");
    }
}

TEST_F(TargaTest, MapEntriesBeyondTheLastPaletteEntryAreDropped) {
    // A map of 4 entries starting at 254: file entries 0 and 1 fill Palette entries 254 and 255, the rest is
    // read past, and the pixels that follow are where the header says.
    TgaHead h;
    h.imageType = 1;
    h.mapType = 1;
    h.mapFirst = 254;
    h.mapLength = 4;
    h.entryBits = 24;
    h.depth = 8;
    h.width = 2;
    const Bytes file = cat(header(h), {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 254, 255});
    load(file);
    ASSERT_EQ(rc_, 0);
    EXPECT_EQ(g_palette.red[254], 3);
    EXPECT_EQ(g_palette.blue[255], 4);
    EXPECT_EQ(g_palette.red[253], 253);
    EXPECT_EQ(new_plane(0), (Bytes{254, 255}));
}

TEST_F(TargaTest, RowsLongerThanOneRecord) {
    // 2,100 pixels of 4 bytes: 8,400 bytes a row, read in pieces.
    const Picture pic = test_picture(2100, 3, 3);
    TgaHead h;
    h.depth = 32;
    h.width = 2100;
    h.height = 3;
    Bytes file = header(h);
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 2100; ++x)
            file.insert(file.end(), {pic.at(x, y, 2), pic.at(x, y, 1), pic.at(x, y, 0), 0xFF});
    load(file);
    ASSERT_EQ(rc_, 0);
    EXPECT_EQ(new_picture().samples, pic.samples);
}

TEST_F(TargaTest, BadFilesAreRefused) {
    const Bytes pixel = {1, 2, 3};
    auto with = [](auto change) {
        TgaHead h;
        change(h);
        return header(h);
    };
    struct Case {
        const char* what;
        Bytes file;
        int rc;
        bool rotated; // the buffers turned before the fault showed
    } cases[] = {
        {"header cut short", Bytes(10, 0), 4, false},
        {"image type 2 at 15 bits", cat(with([](TgaHead& h) { h.depth = 15; }), pixel), 6, false},
        {"image type 3 at 16 bits", cat(with([](TgaHead& h) { h.imageType = 3, h.depth = 16; }), pixel), 6,
         false},
        {"image type 70", cat(with([](TgaHead& h) { h.imageType = 70; }), pixel), 6, false},
        {"width 0", cat(with([](TgaHead& h) { h.width = 0; }), pixel), 6, false},
        {"height 0", cat(with([](TgaHead& h) { h.height = 0; }), pixel), 6, false},
        {"8-bit colour map entries",
         cat(with([](TgaHead& h) {
                 h.imageType = 1, h.depth = 8, h.mapType = 1, h.mapLength = 1, h.entryBits = 8;
             }),
             {0, 0}),
         6, false},
        {"40-bit colour map entries",
         cat(with([](TgaHead& h) {
                 h.imageType = 1, h.depth = 8, h.mapType = 1, h.mapLength = 1, h.entryBits = 40;
             }),
             {0, 0, 0, 0, 0, 0}),
         6, false},
        {"ID field cut short", cat(with([](TgaHead& h) { h.idLength = 9; }), pixel), 4, false},
        {"colour map cut short",
         cat(with([](TgaHead& h) {
                 h.imageType = 1, h.depth = 8, h.mapType = 1, h.mapLength = 2, h.entryBits = 24;
             }),
             {9, 9, 9, 9}),
         4, false},
        {"row cut short", cat(with([](TgaHead& h) { h.height = 2; }), {1, 2, 3, 4, 5}), 4, true},
        {"run-length data ends before a packet header",
         cat(with([](TgaHead& h) { h.imageType = 10, h.width = 4; }), {0x81, 1, 2, 3}), 4, true},
        {"run-length data ends inside a pixel",
         cat(with([](TgaHead& h) { h.imageType = 10, h.width = 4; }), {0x01, 1, 2, 3, 4}), 4, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        images_reset();
        load(tga_of(test_picture(2, 2, 1), false));
        ASSERT_EQ(rc_, 0);
        const std::string out = load(c.file);
        EXPECT_EQ(rc_, c.rc);
        EXPECT_EQ(out.rfind("Reading IN.TGA...\r\n", 0), 0u);
        // A file refused before its rows (header, ID field, colour map) leaves the current image current.
        EXPECT_EQ(img_old().planes == 0, !c.rotated);
        EXPECT_EQ(geometry() == "2x2 planes 1 top-down", !c.rotated);
        // No file here brings colours it could deliver: the Palette is the grey ramp still, also after the
        // colour map whose first entry is whole.
        EXPECT_EQ(hex_palette(2), "000000010101");
    }
}

TEST_F(TargaTest, CutRunLengthDataKeepsTheRowsBeforeTheEnd) {
    TgaHead h;
    h.imageType = 11;
    h.depth = 8;
    h.width = 3;
    h.height = 3;
    load(cat(header(h), {0x85, 9, 0x80}));
    EXPECT_EQ(rc_, 4);
    EXPECT_EQ(geometry(), "3x3 planes 1 top-down");
    EXPECT_EQ(new_plane(0), (Bytes{9, 9, 9, 9, 9, 9, 0, 0, 0}));
}

// Run-length packets of random lengths over pixels with runs in them, packets running across rows, for every
// run-length kind and widths down to 1: each file must load as the uncompressed file of the same pixels
// does, and cut anywhere it must keep exactly the rows whose pixels were whole before the cut.
TEST_F(TargaTest, RunLengthFilesLoadAsTheirUncompressedPixels) {
    struct Kind {
        uint8_t imageType;
        uint8_t depth;
    } kinds[] = {{9, 8}, {9, 16}, {10, 16}, {10, 24}, {10, 32}, {11, 8}};
    std::mt19937 rng(7);
    for (const Kind& k : kinds)
        for (const uint16_t width : {1, 5, 37}) {
            SCOPED_TRACE(std::to_string(k.imageType) + "/" + std::to_string(k.depth) + " width " +
                         std::to_string(width));
            const size_t bytes = k.depth / 8;
            const uint16_t height = 6;
            const size_t count = size_t{width} * height;
            // Pixels of few values, so that neighbours repeat and runs form.
            Bytes pixels;
            for (size_t i = 0; i < count; ++i) {
                const bool same = i > 0 && rng() % 3 != 0;
                for (size_t b = 0; b < bytes; ++b)
                    pixels.push_back(same ? pixels[(i - 1) * bytes + b] : static_cast<uint8_t>(rng() % 4));
            }
            TgaHead h;
            h.imageType = static_cast<uint8_t>(k.imageType - 8);
            h.depth = k.depth;
            h.width = width;
            h.height = height;
            load(cat(header(h), pixels));
            ASSERT_EQ(rc_, 0);
            std::vector<Bytes> whole;
            for (int p = 0; p < img_new().planes; ++p)
                whole.push_back(new_plane(p));
            // Packets of 1 to 128 pixels, mostly of up to 6: a run where all its pixels are one value (three
            // times in four), else stored pixels; and for every length of the file, the whole pixels in it.
            Bytes file = header(h);
            file[2] = k.imageType;
            std::vector<size_t> pixelsBefore(file.size() + 1, 0); // whole pixels in the file's first n bytes
            size_t done = 0;
            while (done < count) {
                const size_t n = std::min<size_t>(1 + rng() % (rng() % 2 ? 128 : 6), count - done);
                const auto first = pixels.begin() + static_cast<long>(done * bytes);
                bool run = rng() % 4 != 0;
                for (size_t i = 1; i < n && run; ++i)
                    run = std::equal(first, first + static_cast<long>(bytes),
                                     first + static_cast<long>(i * bytes));
                file.push_back(static_cast<uint8_t>((run ? 128 : 0) | (n - 1)));
                pixelsBefore.push_back(done);
                const size_t stored = run ? 1 : n;
                for (size_t i = 0; i < stored * bytes; ++i) {
                    file.push_back(*(first + static_cast<long>(i)));
                    const size_t have = (i + 1) / bytes; // values of the packet in the file
                    pixelsBefore.push_back(done + (run && have ? n : have));
                }
                done += n;
            }
            // Every load builds its rows in the same buffers: other pixels first, so that a pixel the
            // run-length reader failed to write could not show the value left there by the load above.
            Bytes other = pixels;
            for (uint8_t& v : other)
                v = static_cast<uint8_t>(~v);
            load(cat(header(h), other));
            load(file);
            ASSERT_EQ(rc_, 0);
            for (int p = 0; p < img_new().planes; ++p)
                EXPECT_EQ(new_plane(p), whole[static_cast<size_t>(p)]) << "plane " << p;
            for (size_t cut = 18; cut < file.size(); cut += 1 + rng() % (file.size() / 10 + 1)) {
                load(Bytes(file.begin(), file.begin() + static_cast<long>(cut)));
                ASSERT_EQ(rc_, 4) << "cut at " << cut;
                const size_t rows = pixelsBefore[cut] / width;
                for (int p = 0; p < img_new().planes; ++p) {
                    Bytes expected = whole[static_cast<size_t>(p)];
                    std::fill(expected.begin() + static_cast<long>(rows * width), expected.end(), 0);
                    ASSERT_EQ(new_plane(p), expected) << "cut at " << cut << ", plane " << p;
                }
            }
        }
}

TEST_F(TargaTest, LoadArgumentsAndMissingFiles) {
    EXPECT_EQ(run("TLOAD"), "Syntax is [T]LOAD <filename>\n");
    EXPECT_EQ(rc_, 0);
    EXPECT_EQ(run("TLOAD NOSUCH"), "Reading NOSUCH.TGA...\r\nError: File not found.\r\n");
    EXPECT_EQ(rc_, 10);
    write_file("in.tga", tga_of(test_picture(2, 1, 3), false));
    EXPECT_EQ(run("TLOAD IN EXTRA"),
              "Warning: Command arguments ignored.\r\nReading IN.TGA...\r\n\rDone.    \r\n");
    g_point.transformPending = 1;
    run("TLOAD IN");
    EXPECT_EQ(rc_, 8);
}

TEST_F(TargaTest, LoadDoesNotChangeThePaletteSetting) {
    g_settings.palette = 16;
    load(mapped_tga_of(test_picture(4, 4, 1), 256, false));
    ASSERT_EQ(rc_, 0);
    EXPECT_EQ(g_settings.palette, 16);
}

// ---- writing ----

TEST_F(TargaTest, SavedHeadersForEveryKindOfImage) {
    struct Case {
        const char* what;
        Bytes source;
        const char* args;
        Bytes head;  // bytes 0 to 17
        size_t size; // of the whole file
    } cases[] = {
        {"24-bit, bottom-up",
         tga_of(test_picture(5, 3, 3), true),
         "",
         {0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 5, 0, 3, 0, 24, 0},
         18 + 45},
        {"16-bit, top-down",
         tga_of(test_picture(5, 3, 3), false),
         " 16",
         {0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 5, 0, 3, 0, 16, 0x21},
         18 + 30},
        {"32-bit",
         tga_of(test_picture(5, 3, 3), false),
         " 32",
         {0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 5, 0, 3, 0, 32, 0x28},
         18 + 60},
        {"grey, the bits argument has no effect",
         tga_of(test_picture(5, 3, 1), true),
         " 16",
         {0, 0, 3, 0, 0, 0, 0, 0, 0, 0, 0, 0, 5, 0, 3, 0, 8, 0},
         18 + 15},
        {"mapped",
         mapped_tga_of(test_picture(5, 3, 1), 256, false),
         "",
         {0, 1, 1, 0, 0, 0, 1, 24, 0, 0, 0, 0, 5, 0, 3, 0, 8, 0x20},
         18 + 768 + 15},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        load(c.source);
        ASSERT_EQ(rc_, 0);
        EXPECT_EQ(run(std::string("TSAVE OUT") + c.args), "Writing OUT.TGA...\r\n\rDone.    \r\n");
        EXPECT_EQ(rc_, 0);
        const Bytes out = read_file("out.tga");
        ASSERT_EQ(out.size(), c.size);
        EXPECT_EQ(Bytes(out.begin(), out.begin() + 18), c.head);
        // What was written loads back as the same image, but for the low bits that 16-bit pixels drop.
        Picture before = new_picture(true);
        if (out[16] == 16) {
            for (uint8_t& v : before.samples)
                v &= 248;
        }
        run("TLOAD OUT");
        EXPECT_EQ(new_picture(true).samples, before.samples);
    }
}

TEST_F(TargaTest, SixteenBitsKeepTheTopFiveBitsOfEachComponent) {
    load(tga_of(Picture{2, 1, 3, {255, 255, 255, 0x0F, 0x88, 0xF7}}, false));
    run("TSAVE OUT 16");
    const Bytes out = read_file("out.tga");
    ASSERT_EQ(out.size(), 22u);
    // The top bit is set: readers take it as alpha, and a clear bit as a transparent pixel.
    EXPECT_EQ(Bytes(out.begin() + 18, out.end()), (Bytes{0xFF, 0xFF, 0x3E, 0x86}));
}

TEST_F(TargaTest, MappedSaveWritesThePaletteSettingsEntriesAndEveryIndex) {
    // Every index of the picture is 40: a shorter map is widened to reach it.
    const struct {
        int16_t setting;
        size_t entries;
    } cases[] = {{16, 41}, {1, 41}, {41, 41}, {64, 64}, {256, 256}, {300, 256}, {0, 256}, {-4, 256}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.setting);
        g_settings.palette = 256;
        load(mapped_tga_of(test_picture(3, 2, 1), 256, false));
        g_settings.palette = c.setting;
        run("TSAVE OUT");
        ASSERT_EQ(rc_, 0);
        const Bytes out = read_file("out.tga");
        ASSERT_EQ(out.size(), 18 + 3 * c.entries + 6);
        EXPECT_EQ(out[5] | out[6] << 8, static_cast<int>(c.entries));
        // Entry 1 of the map is Palette entry 1 as blue, green, red.
        if (c.entries > 1) {
            EXPECT_EQ(Bytes(out.begin() + 21, out.begin() + 24), (Bytes{0, 254, 1}));
        }
    }
}

TEST_F(TargaTest, SaveArguments) {
    EXPECT_EQ(run("TSAVE OUT"), "Error: Image buffer empty.\r\n");
    EXPECT_EQ(rc_, 7);
    load(tga_of(test_picture(3, 2, 3), false));
    EXPECT_EQ(run("TSAVE"), "Syntax is [T]SAVE <filename> [<bits>] [COMPRESSED]\n");
    const std::string sorry = "Sorry, compressed Targa file saving is not implemented in version 1.91.\nFile "
                              "will be stored uncompressed.\n";
    const struct {
        const char* line;
        const char* printed;
        uint8_t depth;
    } cases[] = {
        {"TSAVE OUT 32 COMPRESSED", "", 32},
        {"TSAVE OUT COMP 16", "", 16},
        {"TSAVE OUT 16 8 32 C", "Warning: Command arguments ignored.\r\n", 32},
        {"TSAVE OUT 16.9", nullptr, 16},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        const bool compressed = std::string(c.line).find(" C") != std::string::npos;
        const std::string expected = std::string(c.printed ? c.printed : "") + (compressed ? sorry : "") +
                                     "Writing OUT.TGA...\r\n\rDone.    \r\n";
        EXPECT_EQ(run(c.line), expected);
        EXPECT_EQ(rc_, 0);
        EXPECT_EQ(read_file("out.tga")[16], c.depth);
    }
}

TEST_F(TargaTest, ThreePlaneSaveRefusesDepthsItCannotWrite) {
    load(tga_of(test_picture(3, 2, 3), false));
    for (const char* line : {"TSAVE BAD 8", "TSAVE BAD 15", "TSAVE BAD 0", "TSAVE BAD X", "TSAVE BAD 1E30"}) {
        SCOPED_TRACE(line);
        EXPECT_EQ(run(line), "Error: Illegal parameter values.\r\n");
        EXPECT_EQ(rc_, 9);
        EXPECT_FALSE(std::filesystem::exists("bad.tga"));
    }
}

TEST_F(TargaTest, SaveRefusesAPendingTransform) {
    load(tga_of(test_picture(3, 2, 3), false));
    g_point.transformPending = 1;
    run("TSAVE OUT");
    EXPECT_EQ(rc_, 8);
    EXPECT_FALSE(std::filesystem::exists("out.tga"));
}

TEST_F(TargaTest, WideImagesRoundTrip) {
    // 3,000 pixels a row: 9,000 bytes at 24 bits and 12,000 at 32, written and read in pieces.
    for (const char* bits : {"24", "32", "16"}) {
        SCOPED_TRACE(bits);
        const Picture pic = test_picture(3000, 4, 3);
        load(tga_of(pic, true));
        run(std::string("TSAVE WIDE ") + bits);
        ASSERT_EQ(rc_, 0);
        run("TLOAD WIDE");
        ASSERT_EQ(rc_, 0);
        const Picture back = new_picture();
        ASSERT_EQ(back.samples.size(), pic.samples.size());
        const uint8_t mask = std::string(bits) == "16" ? 248 : 255;
        for (size_t i = 0; i < pic.samples.size(); ++i)
            ASSERT_EQ(back.samples[i], pic.samples[i] & mask) << i;
    }
}

TEST_F(TargaTest, FullDiskFailsTheSave) {
    load(tga_of(test_picture(200, 100, 3), false));
    // The plane files are in place; the output may take only 10,000 of its 60,018 bytes.
    const int rc =
        store_test::in_child_with_file_limit(10000, [] { return store_test::run_line("TSAVE OUT"); });
    EXPECT_EQ(rc, 3);
}

// ---- other programs ----

class TargaInterop : public TargaTest {};

TEST_F(TargaInterop, FilesWeWriteDecodeElsewhere) {
    GX_REQUIRE_TOOL("tgatoppm");
    GX_REQUIRE_TOOL("convert");
    const Picture colour = test_picture(37, 23, 3);
    const Picture grey = test_picture(37, 23, 1);
    struct Case {
        const char* what;
        Bytes source;
        const char* bits;
        const Picture* expected;
        uint8_t mask;
    } cases[] = {
        {"24-bit bottom-up", tga_of(colour, true), "24", &colour, 255},
        {"24-bit top-down", tga_of(colour, false), "24", &colour, 255},
        {"32-bit top-down", tga_of(colour, false), "32", &colour, 255},
        {"32-bit bottom-up", tga_of(colour, true), "32", &colour, 255},
        {"16-bit bottom-up", tga_of(colour, true), "16", &colour, 248},
        {"grey bottom-up", tga_of(grey, true), "24", &grey, 255},
        {"grey top-down", tga_of(grey, false), "24", &grey, 255},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        load(c.source);
        run(std::string("TSAVE OUT ") + c.bits);
        ASSERT_EQ(rc_, 0);
        const std::string gray = c.expected->channels == 1 ? " -colorspace gray pgm:-" : " ppm:-";
        for (const std::string& decoder :
             {std::string("tgatoppm out.tga"), "convert out.tga -auto-orient -depth 8" + gray}) {
            SCOPED_TRACE(decoder);
            const Picture got = decode_with(decoder);
            ASSERT_EQ(got.width, 37);
            ASSERT_EQ(got.height, 23);
            for (int y = 0; y < 23; ++y)
                for (int x = 0; x < 37; ++x)
                    for (int ch = 0; ch < got.channels; ++ch) {
                        const uint8_t want =
                            c.expected->at(x, y, c.expected->channels == 1 ? 0 : ch) & c.mask;
                        // 5-bit components may be widened by repeating their top bits.
                        ASSERT_EQ(got.at(x, y, ch) & c.mask, want) << x << "," << y << " channel " << ch;
                    }
        }
    }
}

TEST_F(TargaInterop, MappedFilesWeWriteDecodeElsewhere) {
    GX_REQUIRE_TOOL("tgatoppm");
    GX_REQUIRE_TOOL("convert");
    const Picture indexes = test_picture(37, 23, 1);
    for (const bool bottomUp : {true, false}) {
        SCOPED_TRACE(bottomUp);
        load(mapped_tga_of(indexes, 256, bottomUp));
        const Picture expected = new_picture(true);
        run("TSAVE OUT");
        ASSERT_EQ(rc_, 0);
        for (const char* decoder : {"tgatoppm out.tga", "convert out.tga -auto-orient -depth 8 ppm:-"}) {
            SCOPED_TRACE(decoder);
            EXPECT_EQ(decode_with(decoder).samples, expected.samples);
        }
    }
}

// netpbm's decoder is the reference: ImageMagick 6 writes its rows top first under a header that says bottom
// up, and tgatoppm and this reader both go by the header. Files netpbm writes must also give the source back.
TEST_F(TargaInterop, FilesOthersWriteLoadAsTheyDecode) {
    GX_REQUIRE_TOOL("pamtotga");
    GX_REQUIRE_TOOL("tgatoppm");
    GX_REQUIRE_TOOL("convert");
    const Picture colour = test_picture(41, 19, 3);
    const Picture grey = test_picture(41, 19, 1);
    const Picture few = test_picture(41, 19, 3, 5); // 125 colours at most
    struct Case {
        const char* command;
        const Picture* source;
        const char* kind; // what the file must load as
        bool givesSource; // the file holds the source picture the right way up
    } cases[] = {
        {"pamtotga -rgb -norle src.pnm", &colour, "planes 3 bottom-up", true},
        {"pamtotga -rgb src.pnm", &colour, "planes 3 bottom-up", true},
        {"pamtotga -cmap -norle src.pnm", &few, "planes 1 mapped bottom-up", true},
        {"pamtotga -cmap src.pnm", &few, "planes 1 mapped bottom-up", true},
        {"pamtotga -mono -norle src.pnm", &grey, "planes 1 bottom-up", true},
        {"pamtotga -mono src.pnm", &grey, "planes 1 bottom-up", true},
        {"convert src.pnm -compress None tga:-", &colour, "planes 3", false},
        {"convert src.pnm -compress RLE tga:-", &colour, "planes 3", false},
        {"convert src.pnm -orient TopLeft -compress RLE tga:-", &colour, "planes 3 top-down", true},
        {"convert src.pnm -type Palette -compress None tga:-", &few, "planes 1 mapped", false},
        {"convert src.pnm -type Palette -compress RLE tga:-", &few, "planes 1 mapped", false},
        {"convert src.pnm -type Grayscale -compress RLE tga:-", &grey, "planes 1", false},
        {"convert src.pnm -alpha on -compress RLE tga:-", &colour, "planes 3", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.command);
        write_file("src.pnm", pnm_bytes(*c.source));
        ASSERT_TRUE(shell(std::string(c.command) + " > in.tga"));
        run("TLOAD IN");
        ASSERT_EQ(rc_, 0);
        EXPECT_NE(geometry().find(c.kind), std::string::npos) << geometry();
        const Picture loaded = as_rgb(new_picture(true));
        EXPECT_EQ(loaded.samples, as_rgb(decode_with("tgatoppm in.tga")).samples);
        if (c.givesSource) {
            EXPECT_EQ(loaded.samples, as_rgb(*c.source).samples);
        }
    }
}

} // namespace
