#include <gtest/gtest.h>

#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "core/settings.h"
#include "formats/gif.h"
#include "store/image.h"
#include "store/point_state.h"
#include "test_gif_support.h"

namespace {

using format_test::decode_with;
using format_test::have_tool;
using format_test::Picture;
using format_test::shell;
using gif_test::Bytes;
using gif_test::CodeStream;
using gif_test::GifTest;
using gif_test::read_code_stream;
using gif_test::read_file;
using gif_test::write_file;

Bytes noise(size_t n, uint32_t seed) {
    std::mt19937 random(seed);
    Bytes b(n);
    for (uint8_t& v : b)
        v = static_cast<uint8_t>(random() >> 24);
    return b;
}

// Index values below colours, with runs and repeats so that strings grow.
Bytes picture_bytes(size_t n, int colours, uint32_t seed) {
    std::mt19937 random(seed);
    Bytes b(n);
    for (size_t i = 0; i < n; ++i)
        b[i] = static_cast<uint8_t>((i / (1 + random() % 3) + random() % 2) % colours);
    return b;
}

// The progress counter of a command that goes through the given number of rows.
std::string progress(int rows) {
    std::string text;
    for (int line = 8; line <= rows; line += 8) {
        const std::string number = std::to_string(line);
        text += "\rLine" + std::string(5 - number.size(), ' ') + number;
    }
    return text;
}

class GifWriterTest : public GifTest {
  protected:
    // Saves NEW as name.gif and returns the file.
    Bytes save(const std::string& arguments) {
        out_ = run("GSAVE " + arguments);
        EXPECT_EQ(rc_, 0) << out_;
        const std::string name = arguments.substr(0, arguments.find(' '));
        std::string file;
        for (const char c : name)
            file += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        return read_file(file + ".gif");
    }
    // A mapped image: a grey plane given the mapped flag, as a loader of mapped files leaves it.
    void load_mapped(const Bytes& pixels, int width, int height) {
        load_plane(pixels, width, height);
        img_new().flags |= kFlagMapped;
    }
    std::string out_;
};

TEST_F(GifWriterTest, ScreenDescriptorOfA320By200MappedImage) {
    load_mapped(Bytes(320 * 200, 9), 320, 200);
    const Bytes file = save("PIC");
    ASSERT_GE(file.size(), 13u);
    EXPECT_EQ(Bytes(file.begin(), file.begin() + 13),
              (Bytes{'G', 'I', 'F', '8', '7', 'a', 64, 1, 200, 0, 247, 0, 0}));
    EXPECT_EQ(out_, "Writing PIC.GIF...\r\nEncoding...\r\n" + progress(200) + "\rDone.    \r\n");
    // Image descriptor: "," at 0,0, the size, no local table; minimum code size 8.
    const size_t d = 13 + 768;
    EXPECT_EQ(Bytes(file.begin() + d, file.begin() + d + 11), (Bytes{',', 0, 0, 0, 0, 64, 1, 200, 0, 7, 8}));
    EXPECT_EQ(file.back(), ';');
}

TEST_F(GifWriterTest, BitsPerPixelAndTableSizeFollowThePaletteSetting) {
    struct Case {
        int palette;
        int bits;
        int minimumCodeSize;
    };
    const Case cases[] = {{2, 1, 2},  {3, 2, 2},  {4, 2, 2},   {5, 3, 3},   {16, 4, 4},
                          {17, 5, 5}, {64, 6, 6}, {128, 7, 7}, {129, 8, 8}, {256, 8, 8}};
    for (const Case& c : cases) {
        load_mapped(picture_bytes(40, 2, 1), 8, 5);
        run("SET PALETTE " + std::to_string(c.palette));
        const Bytes file = save("P");
        EXPECT_EQ(file[10] & 7, c.bits - 1) << c.palette;
        const size_t table = 3u << c.bits;
        EXPECT_EQ(file[13 + table], ',') << c.palette;
        EXPECT_EQ(file[13 + table + 10], c.minimumCodeSize) << c.palette;
        EXPECT_EQ(reload("P"), picture_bytes(40, 2, 1)) << c.palette;
    }
}

TEST_F(GifWriterTest, ColourResolutionCountsTheDifferentComponentValues) {
    struct Case {
        uint8_t levels[4];
        int palette;
        int resolution;
    };
    const Case cases[] = {
        {{0, 85, 170, 255}, 4, 2},                       // EGA levels
        {{7, 7, 7, 7}, 4, 1},      {{1, 2, 3, 4}, 3, 2}, // entry 3 is beyond PALETTE: three values
        {{1, 2, 3, 4}, 0, 1},                            // nothing counted
        {{1, 2, 3, 4}, 300, 8}, // every entry of the grey ramp beyond the four, 256 values
    };
    for (const Case& c : cases) {
        palette_reset();
        for (int i = 0; i < 4; ++i)
            g_palette.red[i] = g_palette.green[i] = g_palette.blue[i] = c.levels[i];
        load_mapped(Bytes(4, 1), 2, 2);
        run("SET PALETTE " + std::to_string(c.palette));
        const Bytes file = save("P");
        EXPECT_EQ(file[10] >> 7, 1) << c.palette; // the global table is always written
        EXPECT_EQ((file[10] >> 4 & 7) + 1, c.resolution) << c.palette;
    }
    palette_reset();
    load_plane(Bytes(4, 1), 2, 2);
    EXPECT_EQ((save("GREY")[10] >> 4 & 7) + 1, 8); // the Palette counts for a grey image too
}

TEST_F(GifWriterTest, ColourTableIsThePaletteOrAGreyRamp) {
    for (int i = 0; i < 16; ++i)
        g_palette.red[i] = static_cast<uint8_t>(200 + i);
    run("SET PALETTE 16");
    load_mapped(Bytes(4, 3), 2, 2);
    Bytes file = save("M");
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(file[13 + 3 * i], 200 + i);
    EXPECT_EQ(file[13 + 48], ',');
    load_plane(Bytes(4, 3), 2, 2);
    file = save("G");
    for (int i = 0; i < 16; ++i) {
        EXPECT_EQ(file[13 + 3 * i], i * 17);
        EXPECT_EQ(file[13 + 3 * i + 2], i * 17);
    }
}

TEST_F(GifWriterTest, PixelValuesBeyondThePaletteWidenTheTable) {
    // A grey image saved with PALETTE 16: values up to 200 need 8 bits, so the file says so instead of
    // writing codes that are no pixels.
    Bytes px(64);
    for (size_t i = 0; i < px.size(); ++i)
        px[i] = static_cast<uint8_t>(i * 3);
    load_plane(px, 8, 8);
    run("SET PALETTE 16");
    const Bytes file = save("WIDE");
    EXPECT_EQ(file[10] & 7, 7);
    EXPECT_EQ(reload("WIDE"), px);
    EXPECT_EQ(g_palette.red[189], 189); // the grey ramp of 256 levels
    if (!have_tool("giftopnm")) GTEST_SKIP() << "giftopnm is not installed";
    const Picture pic = decode_with("giftopnm wide.gif");
    ASSERT_EQ(pic.width, 8);
    for (size_t i = 0; i < px.size(); ++i)
        EXPECT_EQ(pic.samples[i * pic.channels], px[i]);
}

TEST_F(GifWriterTest, OnePixelIsClearPixelEnd) {
    load_plane(Bytes{3}, 1, 1);
    const CodeStream cs = read_code_stream(save("ONE"));
    EXPECT_EQ(cs.codes, (std::vector<uint32_t>{256, 3, 257}));
    EXPECT_TRUE(cs.endWhole);
    EXPECT_TRUE(cs.trailerFollows);
}

TEST_F(GifWriterTest, NoiseClearsTheTableExactlyWhenItFills) {
    load_plane(noise(64 * 1024, 7), 256, 256);
    const CodeStream cs = read_code_stream(save("NOISE"));
    EXPECT_TRUE(cs.endWhole);
    ASSERT_GT(cs.tableSizeAtClear.size(), 3u);
    // The first clear starts the stream; every later one comes when the decoder's table is full.
    EXPECT_EQ(cs.tableSizeAtClear[0], 258u);
    for (size_t i = 1; i < cs.tableSizeAtClear.size(); ++i)
        EXPECT_EQ(cs.tableSizeAtClear[i], 4096u) << i;
    for (const int w : cs.widths)
        EXPECT_LE(w, 12);
    for (size_t i = 0; i + 1 < cs.blockLengths.size(); ++i)
        EXPECT_EQ(cs.blockLengths[i], 255) << i;
}

TEST_F(GifWriterTest, EndCodeHasTheWidthADecoderExpects) {
    // Eleven pixels with no pair repeated make eleven codes; the last one brings a decoder's table to 16
    // entries, so the decoder reads the end code with 5 bits. The codes before it take 44 bits: an end code
    // of 4 bits would finish the last byte and leave the decoder a bit short.
    load_plane(Bytes{0, 0, 1, 1, 2, 2, 3, 3, 0, 2, 1}, 11, 1);
    run("SET PALETTE 4");
    const CodeStream cs = read_code_stream(save("E11"));
    EXPECT_TRUE(cs.endWhole);
    EXPECT_EQ(cs.widths.back(), 5);
    EXPECT_EQ(reload("E11"), (Bytes{0, 0, 1, 1, 2, 2, 3, 3, 0, 2, 1}));
}

TEST_F(GifWriterTest, DataOfAnExactMultipleOf255BytesHasNoEmptySubBlockBeforeTheEnd) {
    bool found = false;
    for (int width = 200; width < 800 && !found; ++width) {
        load_plane(noise(size_t(width), 3), width, 1);
        const Bytes file = save("M255");
        const CodeStream cs = read_code_stream(file);
        size_t data = 0;
        for (const int n : cs.blockLengths)
            data += size_t(n);
        if (data % 255 != 0) continue;
        found = true;
        for (const int n : cs.blockLengths)
            EXPECT_EQ(n, 255);
        EXPECT_TRUE(cs.trailerFollows);
        EXPECT_EQ(reload("M255"), noise(size_t(width), 3));
    }
    EXPECT_TRUE(found);
}

TEST_F(GifWriterTest, InterlacedAndPlainSavesLoadToTheSameRows) {
    for (int height = 1; height <= 17; ++height) {
        const Bytes px = picture_bytes(size_t(5) * height, 256, static_cast<uint32_t>(height));
        load_plane(px, 5, height);
        const Bytes interlaced = save("IL INTERLACE");
        EXPECT_EQ(out_.find("Writing IL.GIF...\r\nInterlacing...\r\n"), 0u) << out_;
        EXPECT_NE(out_.find("\rEncoding...\r\n"), std::string::npos);
        EXPECT_EQ(interlaced[13 + 768 + 9], 0x47); // interlace bit and 8 bits per pixel
        EXPECT_FALSE(std::filesystem::exists("intpass0.tmp"));
        save("PL");
        EXPECT_EQ(reload("IL"), px) << height;
        EXPECT_EQ(reload("PL"), px) << height;
    }
}

TEST_F(GifWriterTest, InterlacedSaveFromAScriptHasFileSlotsEnough) {
    const Bytes px = picture_bytes(7 * 9, 256, 4);
    load_plane(px, 7, 9);
    write_file("s.gx", Bytes{'G', 'S', 'A', 'V', 'E', ' ', 'S', ' ', 'I', '\n'});
    run("RUN S.GX");
    EXPECT_EQ(rc_, 0);
    EXPECT_EQ(reload("S"), px);
}

TEST_F(GifWriterTest, BackgroundOfTheLastGifReadIsWritten) {
    load_plane(Bytes(4, 1), 2, 2);
    EXPECT_EQ(save("B")[11], 0);
    g_gif.gifBackground = 5;
    EXPECT_EQ(save("B")[11], 5);
    run("SET PALETTE 4");
    EXPECT_EQ(save("B")[11], 0); // beyond a 4-entry table
}

TEST_F(GifWriterTest, RefusalsAndArguments) {
    run("GSAVE X");
    EXPECT_EQ(rc_, kErrEmpty);
    load_plane(Bytes(4, 1), 2, 2);
    EXPECT_EQ(run("GSAVE"), "Syntax is [G]SAVE <filename> [INTERLACE].\r\n");
    save("N X");
    EXPECT_EQ(out_.find("Warning"), std::string::npos);
    EXPECT_EQ(read_file("n.gif")[13 + 768 + 9] & 0x40, 0);
    save("W INTERLACE X");
    EXPECT_EQ(out_.find("Warning: Command arguments ignored.\r\nWriting W.GIF...\r\nEncoding...\r\n"), 0u);
    EXPECT_EQ(read_file("w.gif")[13 + 768 + 9] & 0x40, 0);
    run("SET FILEFORMAT GIF");
    run("SAVE F");
    EXPECT_EQ(rc_, 0);
    EXPECT_TRUE(std::filesystem::exists("f.gif"));
    img_new().flags |= kFlagBottomUp;
    EXPECT_EQ(run("GSAVE U"),
              "Can only save top-down raster to GIF file.  Issue\r\nREVERSE command before continuing.\r\n");
    EXPECT_FALSE(std::filesystem::exists("u.gif"));
    img_new().flags = 0;
    img_new().planes = 3;
    EXPECT_EQ(run("GSAVE C"), "Can only save mono or mapped image ro GIF file.  Issue\r\nMAP or GRAY command "
                              "before continuing.\r\n");
    EXPECT_EQ(rc_, 0);
    EXPECT_FALSE(std::filesystem::exists("c.gif"));
    img_new().planes = 1;
    g_point.transformPending = 1;
    run("GSAVE T");
    EXPECT_EQ(rc_, kErrPending);
}

TEST_F(GifWriterTest, FullDiskFailsTheSave) {
    load_plane(noise(200 * 200, 5), 200, 200);
    for (const char* arguments : {"FULL", "FULL I"}) {
        const int rc = store_test::in_child_with_file_limit(
            20000, [&] { return store_test::run_line(std::string("GSAVE ") + arguments); });
        EXPECT_EQ(rc, kErrFileIo) << arguments;
        EXPECT_FALSE(std::filesystem::exists("intpass0.tmp")) << arguments;
    }
}

class GifRoundTrip : public GifWriterTest, public ::testing::WithParamInterface<int> {};

// Sizes around the points where the string table fills: 256 codes, 4030 and 4097 pixels.
TEST_P(GifRoundTrip, NoiseAndPicturesDecodeHereAndElsewhere) {
    // The LZW stream runs on from row to row; rows keep the width within what every decoder takes.
    const int n = GetParam();
    const int rows = n > 10000 ? 4 : 1;
    for (const Bytes& px : {noise(size_t(n), static_cast<uint32_t>(n)), picture_bytes(size_t(n), 256, 9)}) {
        for (const char* arguments : {"RT", "RT I"}) {
            load_plane(px, n / rows, rows);
            save(arguments);
            EXPECT_EQ(reload("RT"), px) << n << " " << arguments;
            if (have_tool("giftopnm")) {
                const Picture pic = decode_with("giftopnm rt.gif");
                EXPECT_EQ(pic.samples, px) << "giftopnm, " << n << " " << arguments;
            }
            if (have_tool("convert")) {
                const Picture pic = decode_with("convert rt.gif -depth 8 pgm:-");
                EXPECT_EQ(pic.samples, px) << "ImageMagick, " << n << " " << arguments;
            }
        }
    }
    if (!have_tool("giftopnm")) GTEST_SKIP() << "giftopnm is not installed: checked by our own reader only";
    if (!have_tool("convert")) GTEST_SKIP() << "ImageMagick is not installed: checked by our own reader only";
}

INSTANTIATE_TEST_SUITE_P(TableFillSizes, GifRoundTrip,
                         ::testing::Values(1, 2, 3, 254, 255, 256, 257, 258, 4029, 4030, 4031, 4094, 4095,
                                           4096, 4097, 4098, 8191, 8193, 20000));

TEST_F(GifWriterTest, TwoDimensionalPicturesDecodeElsewhere) {
    if (!have_tool("giftopnm")) GTEST_SKIP() << "giftopnm is not installed";
    for (const auto& [w, h] : std::vector<std::pair<int, int>>{{64, 64}, {100, 37}, {300, 9}, {1, 40}}) {
        const Bytes px = picture_bytes(size_t(w) * h, 200, static_cast<uint32_t>(w));
        load_plane(px, w, h);
        save("TD I");
        const Picture pic = decode_with("giftopnm td.gif");
        EXPECT_EQ(pic.width, w);
        EXPECT_EQ(pic.samples, px) << w << " x " << h;
        if (have_tool("identify")) {
            EXPECT_TRUE(shell("identify td.gif >/dev/null"));
        }
    }
}

TEST_F(GifWriterTest, FilesOthersWriteLoadAsTheyDecode) {
    if (!have_tool("convert") || !have_tool("giftopnm"))
        GTEST_SKIP() << "ImageMagick or giftopnm is not installed";
    // ImageMagick writes an interlaced file with a table of its own choosing and several extensions; each
    // pixel through our Palette must give the colour that giftopnm gives.
    Picture pic{48, 21, 1, picture_bytes(48 * 21, 256, 2)};
    write_file("src.pgm", format_test::pnm_bytes(pic));
    ASSERT_TRUE(shell("convert src.pgm -interlace GIF im.gif"));
    run("GLOAD IM");
    ASSERT_EQ(rc_, 0);
    const Picture got = format_test::new_picture(true);
    const Picture want = decode_with("giftopnm im.gif"); // grey when the table is grey
    ASSERT_EQ(got.width, want.width);
    ASSERT_EQ(got.height, want.height);
    for (int y = 0; y < got.height; ++y)
        for (int x = 0; x < got.width; ++x)
            for (int c = 0; c < 3; ++c)
                ASSERT_EQ(got.at(x, y, c), want.at(x, y, want.channels == 3 ? c : 0));
}

} // namespace
