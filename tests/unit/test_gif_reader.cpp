#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "core/arena.h"
#include "core/settings.h"
#include "formats/gif.h"
#include "store/image.h"
#include "store/point_state.h"
#include "test_gif_support.h"

namespace {

using gif_test::Bytes;
using gif_test::CodePacker;
using gif_test::GifBytes;
using gif_test::GifTest;
using gif_test::literal_codes;
using gif_test::write_file;

// 0x80 global table, colour resolution 1 (bits 6-4 = 0), table bits - 1 in bits 2-0.
constexpr uint8_t kGlobal4 = 0x81;  // four entries
constexpr uint8_t kGlobal16 = 0x83; // sixteen entries
constexpr uint8_t kInterlaced = 0x40;
constexpr uint8_t kLocal4 = 0x81;

Bytes pixels_of(int width, int height, int colours) {
    Bytes b(size_t(width) * height);
    for (size_t i = 0; i < b.size(); ++i)
        b[i] = static_cast<uint8_t>((i * 7 + i / width) % colours);
    return b;
}

// A 4-colour picture, not interlaced (or with its rows stored in interlaced order).
Bytes simple_gif(int width, int height, bool interlaced = false) {
    // Rows 0, 8, 16 ..., then 4, 12 ..., then 2, 6 ..., then the odd ones.
    constexpr int kFirst[] = {0, 4, 2, 1};
    constexpr int kStep[] = {8, 8, 4, 2};
    const Bytes px = pixels_of(width, height, 4);
    Bytes stored;
    for (int pass = 0; pass < (interlaced ? 4 : 1); ++pass) {
        const int first = interlaced ? kFirst[pass] : 0;
        const int step = interlaced ? kStep[pass] : 1;
        for (int y = first; y < height; y += step)
            stored.insert(stored.end(), px.begin() + y * width, px.begin() + (y + 1) * width);
    }
    return GifBytes()
        .screen(width, height, kGlobal4)
        .table(4)
        .image(0, 0, width, height, interlaced ? kInterlaced : 0)
        .raster(2, literal_codes(2, stored))
        .trailer()
        .done();
}

class GifReaderTest : public GifTest {
  protected:
    std::string load(const Bytes& file) {
        write_file("t.gif", file);
        return run("GLOAD T");
    }
    // Bytes in NEW's first plane file: the rows the load wrote.
    uintmax_t stored_bytes() {
        std::string path = plane_path(img_new(), 0);
        for (char& c : path)
            c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        return std::filesystem::file_size(path);
    }
};

TEST_F(GifReaderTest, ReportsTheScreenAndImageAndReadsThePixels) {
    const std::string out = load(simple_gif(5, 3));
    EXPECT_EQ(rc_, 0);
    EXPECT_EQ(out, "Reading T.GIF...\r\n Screen: 5 x 3, 4 of 8 colors\r\n  Image: 5 x 3 at (0,0)\r\n"
                   "\r\n\r\n\rDone.    \r\n");
    const ImageBuffer& img = img_new();
    EXPECT_EQ(img.width, 5);
    EXPECT_EQ(img.height, 3);
    EXPECT_EQ(img.planes, 1);
    EXPECT_EQ(img.flags, kFlagMapped);
    EXPECT_EQ(format_test::new_plane(0), pixels_of(5, 3, 4));
    EXPECT_EQ(g_palette.red[3], 3);
    EXPECT_EQ(g_palette.green[3], 252);
    EXPECT_EQ(g_palette.blue[3], 9);
}

TEST_F(GifReaderTest, VersionIsNotExaminedButTheSignatureIs) {
    Bytes file = simple_gif(4, 2);
    file[4] = '7';
    load(file);
    EXPECT_EQ(rc_, 0);
    EXPECT_EQ(format_test::new_plane(0), pixels_of(4, 2, 4));
    file[2] = 'X';
    load(file);
    EXPECT_EQ(rc_, kErrFormat);
}

TEST_F(GifReaderTest, ResolutionTextsAndGreyRampWithoutGlobalTable) {
    // Bits 6-4 give resolution 1 to 8; no global table, 3 bits: entries 0 to 7 become a grey ramp.
    const char* const texts[] = {"8", "64", "512", "4096", "32k", "256k", "2M", "16M"};
    for (int r = 0; r < 8; ++r) {
        const Bytes file = GifBytes()
                               .screen(2, 1, static_cast<uint8_t>(r << 4 | 2))
                               .image(0, 0, 2, 1)
                               .raster(2, literal_codes(2, {1, 3}))
                               .trailer()
                               .done();
        const std::string out = load(file);
        EXPECT_NE(out.find(std::string("8 of ") + texts[r] + " colors\r\n"), std::string::npos) << out;
    }
    const uint8_t levels[8] = {0, 36, 72, 109, 145, 182, 218, 255};
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(g_palette.blue[i], levels[i]) << i;
    EXPECT_EQ(g_palette.red[8], 8); // beyond the table: left as it was
    EXPECT_EQ(img_new().flags & kFlagMapped, 0);
}

TEST_F(GifReaderTest, BackgroundOutsideTheTableIsTakenAsZero) {
    Bytes file = simple_gif(2, 2);
    file[11] = 3;
    load(file);
    EXPECT_EQ(g_gif.gifBackground, 3);
    load(GifBytes()
             .screen(2, 2, kGlobal16, 200)
             .table(16)
             .image(0, 0, 2, 2)
             .raster(2, literal_codes(2, pixels_of(2, 2, 4)))
             .trailer()
             .done());
    ASSERT_EQ(rc_, 0);
    EXPECT_EQ(g_gif.gifBackground, 0);
    // A file refused before the buffers rotate leaves what the last GIF left.
    file[10] = kGlobal16; // sixteen entries: the table now swallows the image
    file[11] = 3;
    load(file);
    EXPECT_EQ(rc_, kErrEof);
    EXPECT_EQ(g_gif.gifBackground, 0);
}

TEST_F(GifReaderTest, ImageOfAnotherSizeThanTheScreenAdjustsTheBuffer) {
    const Bytes file = GifBytes()
                           .screen(10, 10, kGlobal4)
                           .table(4)
                           .image(3, 4, 3, 2)
                           .raster(2, literal_codes(2, {0, 1, 2, 3, 2, 1}))
                           .trailer()
                           .done();
    const std::string out = load(file);
    EXPECT_EQ(rc_, 0);
    EXPECT_NE(out.find("Image size does not equal screen size, and MULTIIMAGE flag is off.\r\n"
                       "Adjusting screen size to match image.\r\n  Image: 3 x 2 at (3,4)\r\n"),
              std::string::npos);
    EXPECT_EQ(img_new().width, 3);
    EXPECT_EQ(img_new().height, 2);
    EXPECT_EQ(format_test::new_plane(0), (Bytes{0, 1, 2, 3, 2, 1}));
}

TEST_F(GifReaderTest, LocalTablesAndTheSeveralMapsWarning) {
    const Bytes file = GifBytes()
                           .screen(2, 1, kGlobal4)
                           .table(4)
                           .image(0, 0, 2, 1, kLocal4)
                           .table(4, 100)
                           .raster(2, literal_codes(2, {1, 2}))
                           .trailer()
                           .done();
    const std::string warning = "Multiple color maps found in file with MULTIMAP set to FALSE.\r\n"
                                "Colors in graphic will likely be incorrect.\r\n";
    std::string out = load(file);
    EXPECT_EQ(out.find(warning), out.rfind(warning));
    EXPECT_NE(out.find(warning), std::string::npos);
    run("SET MULTIMAP TRUE");
    out = load(file);
    EXPECT_EQ(out.find(warning), std::string::npos);
    // Converted through the local table; the Palette keeps the global one.
    EXPECT_EQ(format_test::new_plane(0), (Bytes{101, 102}));
    EXPECT_EQ(format_test::new_plane(1), (Bytes{154, 153}));
    EXPECT_EQ(format_test::new_plane(2), (Bytes{103, 106}));
    EXPECT_EQ(g_palette.red[1], 1);
    EXPECT_EQ(img_new().planes, 3);
    EXPECT_EQ(img_new().flags, 0);
}

TEST_F(GifReaderTest, WithoutAGlobalTableTheFirstLocalTableIsThePalette) {
    // No global table; the first image brings four colours of its own. Without MULTIMAP its indices are
    // mapped through them, and a GSAVE after the load writes those colours, not grey.
    const Bytes file = GifBytes()
                           .screen(2, 2, 0x01)
                           .image(0, 0, 2, 2, kLocal4)
                           .table(4, 9)
                           .raster(2, literal_codes(2, {0, 1, 2, 3}))
                           .trailer()
                           .done();
    const std::string colours = "09f6090af50c0bf40f0cf312";
    for (const char* multiImage : {"FALSE", "TRUE"}) {
        SCOPED_TRACE(multiImage);
        palette_reset();
        run(std::string("SET MULTIIMAGE ") + multiImage);
        load(file);
        ASSERT_EQ(rc_, 0);
        EXPECT_EQ(img_new().flags, kFlagMapped);
        EXPECT_EQ(format_test::hex_palette(4), colours);
        EXPECT_EQ(format_test::new_plane(0), (Bytes{0, 1, 2, 3}));
        run("GSAVE OUT");
        const Bytes saved = gif_test::read_file("out.gif");
        ASSERT_GT(saved.size(), 25u);
        EXPECT_EQ(Bytes(saved.begin() + 13, saved.begin() + 25),
                  (Bytes{9, 246, 9, 10, 245, 12, 11, 244, 15, 12, 243, 18}));
    }
    // With MULTIMAP the image is converted through its table and the Palette keeps the grey ramp.
    run("SET MULTIIMAGE FALSE");
    run("SET MULTIMAP TRUE");
    load(file);
    ASSERT_EQ(rc_, 0);
    EXPECT_EQ(img_new().flags, 0);
    EXPECT_EQ(format_test::hex_palette(2), "000000555555");
    EXPECT_EQ(format_test::new_plane(1), (Bytes{246, 245, 244, 243}));
}

TEST_F(GifReaderTest, SidesAbove32767PrintUnsigned) {
    const Bytes file = GifBytes()
                           .screen(40000, 1, kGlobal4)
                           .table(4)
                           .image(33000, 0, 40000, 1)
                           .raster(2, {})
                           .trailer()
                           .done();
    const std::string out = load(file);
    EXPECT_EQ(rc_, 0);
    EXPECT_NE(out.find(" Screen: 40000 x 1, 4 of 8 colors\r\n  Image: 40000 x 1 at (33000,0)\r\n"),
              std::string::npos)
        << out;
}

TEST_F(GifReaderTest, ExtensionsPrintOneLinePerSubBlock) {
    const Bytes file = GifBytes()
                           .screen(1, 1, kGlobal4)
                           .table(4)
                           .extension(249, {"abcd"})
                           .extension(254, {"hello"})
                           .extension(254, {"one", "two", "three"})
                           .extension(1, {})
                           .image(0, 0, 1, 1)
                           .raster(2, literal_codes(2, {2}))
                           .trailer()
                           .done();
    const std::string out = load(file);
    EXPECT_EQ(rc_, 0);
    EXPECT_NE(out.find("colors\r\nExtension block skipped, code 249\r\nComment: hello\r\nComment: one\r\n"
                       "Comment: two\r\nComment: three\r\n  Image: 1 x 1 at (0,0)\r\n"),
              std::string::npos)
        << out;
}

TEST_F(GifReaderTest, StrayBytesBetweenBlocksAreSkipped) {
    Bytes file = simple_gif(2, 2);
    file.insert(file.begin() + 13 + 12, {0, 7, 0x99});
    load(file);
    EXPECT_EQ(rc_, 0);
    EXPECT_EQ(format_test::new_plane(0), pixels_of(2, 2, 4));
}

// Two images: 3 x 2 at (0,0), and 2 x 2 at (2,1) which overlaps the first and overhangs the screen.
Bytes two_images() {
    return GifBytes()
        .screen(4, 3, kGlobal4, 3)
        .table(4)
        .image(0, 0, 3, 2)
        .raster(2, literal_codes(2, {1, 1, 1, 1, 1, 1}))
        .image(2, 1, 3, 3, kLocal4)
        .table(4, 50)
        .raster(2, literal_codes(2, {2, 2, 2, 0, 0, 0, 1, 1, 1}))
        .trailer()
        .done();
}

TEST_F(GifReaderTest, SecondImageWithoutMultiImageIsSkipped) {
    const std::string out = load(two_images());
    EXPECT_EQ(rc_, 0);
    EXPECT_NE(out.find("Multiple images found with MULTIIMAGE set to FALSE.\r\n"
                       "Remainder of file will be skipped.\r\n\r\n\rDone.    \r\n"),
              std::string::npos);
    EXPECT_EQ(img_new().width, 3);
    EXPECT_EQ(format_test::new_plane(0), Bytes(6, 1));
}

TEST_F(GifReaderTest, MultiImageDrawsEveryImageOnTheScreenAndDropsTheOverhang) {
    run("SET MULTIIMAGE TRUE");
    const std::string out = load(two_images());
    EXPECT_EQ(rc_, 0);
    EXPECT_NE(out.find("  Image: 3 x 3 at (2,1)\r\n"), std::string::npos);
    EXPECT_EQ(img_new().width, 4);
    EXPECT_EQ(img_new().height, 3);
    EXPECT_EQ(img_new().flags, kFlagMapped);
    // Background 3 where no image lies; the second image over the first; its column 4 and row 3 are dropped.
    EXPECT_EQ(format_test::new_plane(0), (Bytes{1, 1, 1, 3, 1, 1, 2, 2, 3, 3, 0, 0}));
    run("SET MULTIMAP TRUE");
    load(two_images());
    EXPECT_EQ(img_new().planes, 3);
    // Each image through its own table; the background stays the index itself in every plane.
    EXPECT_EQ(format_test::new_plane(1), (Bytes{254, 254, 254, 3, 254, 254, 203, 203, 3, 3, 205, 205}));
}

TEST_F(GifReaderTest, ScreenStoreThatDoesNotFitIsRefused) {
    run("SET MULTIIMAGE TRUE");
    arena_reset(200000);
    const std::string out = load(GifBytes().screen(600, 600, 0).trailer().done());
    EXPECT_EQ(rc_, kErrMemory);
    EXPECT_EQ(out.find("Screen:"), std::string::npos);
}

TEST_F(GifReaderTest, InterlacedImagesOfEveryHeightComeOutInRowOrder) {
    for (const int height : {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 16, 17, 31}) {
        load(simple_gif(3, height, true));
        ASSERT_EQ(rc_, 0) << height;
        EXPECT_EQ(format_test::new_plane(0), pixels_of(3, height, 4)) << height;
        EXPECT_FALSE(std::filesystem::exists("intpass0.tmp"));
    }
}

TEST_F(GifReaderTest, InterlacedWithMultiMapFromAScriptHasFileSlotsEnough) {
    // The script's own file, the GIF, the pass file and three plane streams are open together.
    write_file("t.gif", simple_gif(6, 9, true));
    write_file("s.gx", Bytes{'G', 'L', 'O', 'A', 'D', ' ', 'T', '\n'});
    run("SET MULTIMAP TRUE");
    run("RUN S.GX");
    ASSERT_EQ(rc_, 0);
    Bytes red;
    for (const uint8_t p : pixels_of(6, 9, 4))
        red.push_back(p); // entry i has red i
    EXPECT_EQ(format_test::new_plane(0), red);
}

TEST_F(GifReaderTest, InterlacedDataEndingEarlyWritesOnlyWholePairs) {
    // Passes 1 to 3 of a height-8 image are rows 0, 4, 2, 6; of pass 4 only row 1 arrives.
    const Bytes px = pixels_of(2, 8, 4);
    Bytes stored;
    for (const int y : {0, 4, 2, 6, 1})
        stored.insert(stored.end(), px.begin() + 2 * y, px.begin() + 2 * y + 2);
    load(GifBytes()
             .screen(2, 8, kGlobal4)
             .table(4)
             .image(0, 0, 2, 8, kInterlaced)
             .raster(2, literal_codes(2, stored))
             .done());
    EXPECT_EQ(rc_, 0);
    EXPECT_EQ(stored_bytes(), 4u);
    const Bytes plane = format_test::new_plane(0);
    EXPECT_EQ(Bytes(plane.begin(), plane.begin() + 4), Bytes(px.begin(), px.begin() + 4));
}

TEST_F(GifReaderTest, LongStringsDecodeInPixelOrder) {
    // Two colours repeating over many rows grow strings to thousands of pixels; codes come from our own
    // writer here and are checked against the picture.
    Bytes px(200 * 300);
    for (size_t i = 0; i < px.size(); ++i)
        px[i] = static_cast<uint8_t>((i / 3) % 2);
    load_plane(px, 200, 300);
    run("GSAVE LONG");
    EXPECT_EQ(reload("LONG"), px);
}

TEST_F(GifReaderTest, MinimumCodeSizeSmallerThanTheTable) {
    // 16 colours used, a 256-entry table, minimum code size 4.
    const Bytes px = pixels_of(7, 5, 16);
    load(GifBytes()
             .screen(7, 5, 0x87)
             .table(256)
             .image(0, 0, 7, 5)
             .raster(4, literal_codes(4, px))
             .trailer()
             .done());
    EXPECT_EQ(rc_, 0);
    EXPECT_EQ(format_test::new_plane(0), px);
}

TEST_F(GifReaderTest, HandWrittenCodeStreams) {
    // m = 2: clear 4, end 5, first free 6, codes 3 bits until the next free code reaches 8.
    struct Case {
        const char* what;
        std::vector<std::pair<uint32_t, int>> codes; // code, bits
        size_t blockSize;
        int result;
        Bytes plane; // 4 x 1
    };
    const std::vector<Case> cases = {
        {"no leading clear", {{1, 3}, {2, 3}, {6, 3}, {5, 4}}, 255, 0, {1, 2, 1, 2}},
        {"string of the next free code", {{4, 3}, {3, 3}, {6, 3}, {0, 3}, {5, 4}}, 255, 0, {3, 3, 3, 0}},
        {"code above the next free one", {{4, 3}, {3, 3}, {7, 3}, {5, 3}}, 255, kErrLzw, {}},
        {"first code after a clear names no string",
         {{4, 3}, {6, 3}, {2, 3}, {1, 3}, {2, 4}, {5, 4}},
         255,
         0,
         {0, 2, 1, 2}},
        {"clear codes one after another",
         {{4, 3}, {4, 3}, {4, 3}, {0, 3}, {1, 3}, {2, 3}, {3, 4}, {5, 4}},
         255,
         0,
         {0, 1, 2, 3}},
        {"codes widen when the next free code reaches 8",
         {{4, 3}, {0, 3}, {1, 3}, {2, 3}, {3, 4}, {9, 4}, {5, 4}},
         255,
         0,
         {0, 1, 2, 3}},
        {"sub-blocks of one byte", {{4, 3}, {3, 3}, {2, 3}, {1, 3}, {0, 4}, {5, 4}}, 1, 0, {3, 2, 1, 0}},
        {"no end code: the data just ends", {{4, 3}, {3, 3}, {2, 3}, {1, 3}, {0, 4}}, 255, 0, {3, 2, 1, 0}},
        // Once the image is complete the rest of its data is skipped, even a code no table could hold.
        {"a stray code after the last pixel",
         {{4, 3}, {3, 3}, {2, 3}, {1, 3}, {0, 4}, {15, 4}, {5, 4}},
         255,
         0,
         {3, 2, 1, 0}},
        {"a string running past the last pixel",
         {{4, 3}, {3, 3}, {2, 3}, {1, 3}, {6, 4}, {5, 4}},
         255,
         0,
         {3, 2, 1, 3}},
    };
    for (const Case& c : cases) {
        CodePacker p;
        for (const auto& [code, bits] : c.codes)
            p.put(code, bits);
        load(GifBytes()
                 .screen(4, 1, kGlobal4)
                 .table(4)
                 .image(0, 0, 4, 1)
                 .raster(2, p.bytes(), c.blockSize)
                 .trailer()
                 .done());
        EXPECT_EQ(rc_, c.result) << c.what;
        if (c.result) continue;
        EXPECT_EQ(stored_bytes(), 4u) << c.what;
        EXPECT_EQ(format_test::new_plane(0), c.plane) << c.what;
    }
}

// Random codes that a decoder must accept, packed at the widths a decoder reads, and the pixels they stand
// for by a plain table of strings. After a clear comes a pixel, then codes up to the next free one: pixels,
// known strings, and runs of the next free code, each of which makes the longest string one pixel longer;
// a clear code comes now and then.
struct RandomRaster {
    Bytes data;
    Bytes pixels;
};

RandomRaster random_raster(int m, size_t codes, uint32_t seed) {
    std::mt19937 rng(seed);
    const uint32_t clear = 1u << m;
    std::vector<Bytes> strings; // entry clear + 2 + i
    const auto string_of = [&](uint32_t c) {
        return c < clear ? Bytes{static_cast<uint8_t>(c)} : strings[c - clear - 2];
    };
    CodePacker p;
    RandomRaster r;
    int n = m + 1;
    uint32_t previous = 0;
    uint32_t run = 0; // codes of the next free code still to come
    for (size_t i = 0; i < codes; ++i) {
        const uint32_t next = clear + 2 + static_cast<uint32_t>(strings.size());
        if (i == 0 || rng() % 1000 == 0) {
            if (i > 0) p.put(clear, n);
            strings.clear();
            n = m + 1;
            previous = rng() % clear;
            p.put(previous, n);
            r.pixels.push_back(static_cast<uint8_t>(previous));
            continue;
        }
        if (run == 0 && rng() % 64 == 0) run = rng() % 300;
        uint32_t code = rng() % 3 ? rng() % clear : clear + 2 + rng() % (next - clear - 1);
        if (run > 0 && next < 4096) {
            code = next;
            --run;
        }
        Bytes s = string_of(code == next ? previous : code);
        if (code == next) s.push_back(s[0]);
        p.put(code, n);
        r.pixels.insert(r.pixels.end(), s.begin(), s.end());
        if (next < 4096) {
            Bytes entry = string_of(previous);
            entry.push_back(s[0]);
            strings.push_back(entry);
            if (next + 1 == (1u << n) && n < 12) ++n;
        }
        previous = code;
    }
    p.put(clear + 1, n);
    r.data = p.bytes();
    return r;
}

TEST_F(GifReaderTest, StringsOfEveryLengthAcrossLineEndsAndSubBlocks) {
    // Strings of one to hundreds of pixels, written straight into the line or across its end, for lines
    // narrower than, as wide as and wider than a short string, in sub-blocks of every size around the 8 bytes
    // the code reader takes at once. Each load keeps some 30,000 pixels of the raster.
    for (const int m : {2, 8}) {
        const RandomRaster r = random_raster(m, 3000, static_cast<uint32_t>(m));
        for (const uint16_t width : {1, 3, 8, 9, 17, 301})
            for (const size_t blockSize : {1, 7, 8, 9, 255}) {
                SCOPED_TRACE("m " + std::to_string(m) + ", width " + std::to_string(width) +
                             ", sub-blocks of " + std::to_string(blockSize));
                const uint16_t height =
                    static_cast<uint16_t>(std::min<size_t>(r.pixels.size(), 30000) / width);
                load(GifBytes()
                         .screen(width, height, 0x87)
                         .table(256)
                         .image(0, 0, width, height)
                         .raster(static_cast<uint8_t>(m), r.data, blockSize)
                         .trailer()
                         .done());
                ASSERT_EQ(rc_, 0);
                ASSERT_EQ(format_test::new_plane(0),
                          Bytes(r.pixels.begin(), r.pixels.begin() + static_cast<long>(width) * height));
            }
    }
}

TEST_F(GifReaderTest, LastCodeInTheLastTwoBytesOfTheLastSubBlockIsKept) {
    // A clear code and eight pixels, without an end code: 3 codes of 3 bits and 5 of 4 (the codes widen once
    // the next free code reaches 8) fill four bytes, the last code lying in the last byte.
    CodePacker p;
    const uint32_t codes[] = {4, 0, 1, 2, 3, 0, 1, 2, 3};
    for (int i = 0; i < 9; ++i)
        p.put(codes[i], i < 4 ? 3 : 4);
    ASSERT_EQ(p.bytes().size(), 4u);
    load(GifBytes().screen(8, 1, kGlobal4).table(4).image(0, 0, 8, 1).raster(2, p.bytes()).trailer().done());
    EXPECT_EQ(rc_, 0);
    EXPECT_EQ(format_test::new_plane(0), (Bytes{0, 1, 2, 3, 0, 1, 2, 3}));
}

TEST_F(GifReaderTest, SubBlocksAfterTheEndCodeAreNotTakenForBlocks) {
    // After the end code come two more sub-blocks holding "," and "!" bytes, then the terminator.
    Bytes file = GifBytes().screen(2, 1, kGlobal4).table(4).image(0, 0, 2, 1).done();
    const Bytes codes = literal_codes(2, {1, 2});
    file.insert(file.end(), {2, static_cast<uint8_t>(codes.size())});
    file.insert(file.end(), codes.begin(), codes.end());
    file.insert(file.end(), {3, ',', '!', ',', 2, '!', ';', 0, ';'});
    const std::string out = load(file);
    EXPECT_EQ(rc_, 0);
    EXPECT_EQ(out.find("terminator"), std::string::npos);
    EXPECT_EQ(format_test::new_plane(0), (Bytes{1, 2}));
}

TEST_F(GifReaderTest, CodesAfterAFullTableMakeNoEntries) {
    // m = 8; 3839 codes fill entries 258 to 4095 (codes widen to 12 bits on the way), then codes go on
    // without a clear code and must keep naming strings of the full table.
    CodePacker p;
    p.put(256, 9);
    uint32_t next = 258;
    int n = 9;
    Bytes expect;
    for (int i = 0; i < 3839; ++i) {
        p.put(static_cast<uint32_t>(i % 256), n);
        expect.push_back(static_cast<uint8_t>(i % 256));
        if (i > 0 && next < 4096 && ++next == (1u << n) && n < 12) ++n;
    }
    ASSERT_EQ(next, 4096u);
    ASSERT_EQ(n, 12);
    // Entry 258 is "0 1", entry 4095 the last made; a code of 4095 is no longer "the next free code".
    for (const uint32_t code : {258u, 4095u, 7u})
        p.put(code, 12);
    p.put(257, 12);
    expect.insert(expect.end(), {0, 1});
    const Bytes last = {static_cast<uint8_t>((3837) % 256), static_cast<uint8_t>(3838 % 256)};
    expect.insert(expect.end(), last.begin(), last.end());
    expect.push_back(7);
    const uint16_t width = static_cast<uint16_t>(expect.size());
    load(GifBytes()
             .screen(width, 1, 0x87)
             .table(256)
             .image(0, 0, width, 1)
             .raster(8, p.bytes())
             .trailer()
             .done());
    EXPECT_EQ(rc_, 0);
    EXPECT_EQ(format_test::new_plane(0), expect);
}

TEST_F(GifReaderTest, BadAndTruncatedFiles) {
    struct Case {
        const char* what;
        Bytes file;
        int result;
    };
    const Bytes good = simple_gif(6, 4);
    auto prefix = [&](size_t n) { return Bytes(good.begin(), good.begin() + static_cast<long>(n)); };
    const std::vector<Case> cases = {
        {"screen descriptor cut short", prefix(12), kErrEof},
        {"global table cut short", prefix(20), kErrEof},
        {"image descriptor cut short", prefix(13 + 12 + 5), kErrEof},
        {"end before the minimum code size", prefix(13 + 12 + 10), kErrEof},
        {"extension label missing", GifBytes().screen(1, 1, 0).bytes({'!'}).done(), kErrEof},
        {"extension sub-block cut short", GifBytes().screen(1, 1, 0).bytes({'!', 1, 5, 'a'}).done(), kErrEof},
        {"local table with nothing after it", GifBytes().screen(1, 1, 0).image(0, 0, 1, 1, kLocal4).done(),
         kErrEof},
        {"minimum code size 1", GifBytes().screen(1, 1, 0).image(0, 0, 1, 1).raster(1, {0x07}).done(),
         kErrLzw},
        {"minimum code size 9", GifBytes().screen(1, 1, 0).image(0, 0, 1, 1).raster(9, {0x07}).done(),
         kErrLzw},
        {"minimum code size 12", GifBytes().screen(1, 1, 0).image(0, 0, 1, 1).raster(12, {0x07}).done(),
         kErrLzw},
        {"screen without pixels", GifBytes().screen(0, 5, 0).trailer().done(), kErrFormat},
        {"image without pixels", GifBytes().screen(2, 2, 0).image(0, 0, 2, 0).raster(2, {}).done(),
         kErrFormat},
        {"raster cut inside a sub-block", prefix(good.size() - 5), kOk},
        {"no trailer", prefix(good.size() - 1), kOk},
        {"no image at all", GifBytes().screen(3, 3, 0).trailer().done(), kOk},
    };
    for (const Case& c : cases) {
        const std::string out = load(c.file);
        EXPECT_EQ(rc_, c.result) << c.what << "\n" << out;
    }
    // Every prefix of a file loads or fails with end of file, and never writes outside a buffer.
    const Bytes interlaced = simple_gif(9, 11, true);
    for (size_t n = 0; n < interlaced.size(); ++n) {
        load(Bytes(interlaced.begin(), interlaced.begin() + static_cast<long>(n)));
        EXPECT_TRUE(rc_ == kOk || rc_ == kErrEof) << n << ": " << rc_;
    }
}

TEST_F(GifReaderTest, DataEndingEarlyLeavesTheRestUnwritten) {
    const std::string out = load(GifBytes()
                                     .screen(4, 3, kGlobal4)
                                     .table(4)
                                     .image(0, 0, 4, 3)
                                     .raster(2, literal_codes(2, {1, 2, 3, 0, 1}))
                                     .done());
    EXPECT_EQ(rc_, 0);
    EXPECT_NE(out.find("\rGIF terminator not found.\r\n"), std::string::npos);
    EXPECT_EQ(stored_bytes(), 4u);
}

TEST_F(GifReaderTest, EvenRowsLostOnAFullDiskFailTheLoad) {
    // The pass file cannot take the even rows of a 300 x 300 image: the loss is found before any of them is
    // read back, and the pass file is gone afterwards.
    write_file("t.gif", simple_gif(300, 300, true));
    const int rc =
        store_test::in_child_with_file_limit(20000, [] { return store_test::run_line("GLOAD T"); });
    EXPECT_EQ(rc, kErrFileIo);
    EXPECT_FALSE(std::filesystem::exists("intpass0.tmp"));
}

TEST_F(GifReaderTest, CommandArgumentsFilesAndPendingTransforms) {
    EXPECT_EQ(run("GLOAD"), "Syntax is [G]LOAD <filename>\r\n");
    EXPECT_EQ(rc_, 0);
    run("GLOAD NOSUCH");
    EXPECT_EQ(rc_, kErrNotFound);
    write_file("t.gif", simple_gif(2, 2));
    EXPECT_EQ(run("GLOAD T EXTRA").find("Warning: Command arguments ignored.\r\nReading T.GIF"), 0u);
    EXPECT_EQ(rc_, 0);
    run("SET FILEFORMAT GIF");
    run("LOAD T");
    EXPECT_EQ(rc_, 0);
    EXPECT_EQ(img_new().width, 2);
    run("SET PALETTE 7");
    load(simple_gif(2, 2));
    EXPECT_EQ(g_settings.palette, 7);
    g_point.transformPending = 1;
    const std::string out = run("GLOAD T");
    EXPECT_EQ(rc_, kErrPending);
    EXPECT_EQ(out.substr(0, 18), "Reading T.GIF...\r\n");
}

} // namespace
