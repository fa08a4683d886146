/*
 * Drives PNG loading and saving through typed commands and checks the result against independent
 * decoders, the samples a file was made from, or the picture that was saved. A loading test writes
 * in.png with a helper, runs LOAD and examines NEW; a saving test fills NEW with a known picture,
 * runs SAVE and has the file decoded again. LOAD replaces NEW, so what a later comparison needs
 * from NEW is copied out before the next LOAD. The palette and the arena are global state, which
 * the tests set up themselves where they matter.
 */
#include "formats/png_codec.h"

#include <utility>

#include "codec_support.h"
#include "core/arena.h"

using namespace format_test;
using namespace codec_test;

namespace {

// Selecting PNG here is what lets the tests type LOAD IN for in.png, without an extension. The
// base class sets up first, and the command runs on top of that state.
class PngTest : public CodecTest {
  protected:
    void SetUp() override {
        CodecTest::SetUp();
        run("SET FILEFORMAT PNG");
    }
    // NEW as libpng's own tool makes the file out to be: mapped images through their palette.
    void expect_loaded_as_peer(const std::string& file) {
        // With -alphapam pngtopam puts out colour and alpha together, so files with an alpha
        // channel can be compared too.
        const Picture peer = peer_picture("pngtopam -alphapam " + file);
        // A picture without channels stands for a failed decode. A failed ASSERT leaves this
        // helper but not the test that called it, so the caller's loop goes on with its next case.
        ASSERT_GT(peer.channels, 0) << "pngtopam could not read " << file;
        const Picture got = new_picture(true);
        EXPECT_EQ(got.width, peer.width);
        EXPECT_EQ(got.height, peer.height);
        EXPECT_EQ(got.channels, peer.channels);
        EXPECT_EQ(got.samples, peer.samples);
    }
};

// ---- reading ----

TEST_F(PngTest, EveryColourTypeAndDepthLoadsAsLibpngDecodesIt) {
    GX_REQUIRE_TOOL("pngtopam");
    // These are the fifteen pairs of colour type and depth that the PNG standard permits. Alpha
    // adds no plane to NEW: grey with alpha loads as 1 plane and RGBA as 3. A palette file loads
    // as 1 plane of indices with the mapped flag set.
    const struct {
        int type;
        int depth;
        uint8_t planes;
        bool mapped;
    } cases[] = {
        {PNG_COLOR_TYPE_GRAY, 1, 1, false},        {PNG_COLOR_TYPE_GRAY, 2, 1, false},
        {PNG_COLOR_TYPE_GRAY, 4, 1, false},        {PNG_COLOR_TYPE_GRAY, 8, 1, false},
        {PNG_COLOR_TYPE_GRAY, 16, 1, false},       {PNG_COLOR_TYPE_RGB, 8, 3, false},
        {PNG_COLOR_TYPE_RGB, 16, 3, false},        {PNG_COLOR_TYPE_PALETTE, 1, 1, true},
        {PNG_COLOR_TYPE_PALETTE, 2, 1, true},      {PNG_COLOR_TYPE_PALETTE, 4, 1, true},
        {PNG_COLOR_TYPE_PALETTE, 8, 1, true},      {PNG_COLOR_TYPE_GRAY_ALPHA, 8, 1, false},
        {PNG_COLOR_TYPE_GRAY_ALPHA, 16, 1, false}, {PNG_COLOR_TYPE_RGB_ALPHA, 8, 3, false},
        {PNG_COLOR_TYPE_RGB_ALPHA, 16, 3, false},
    };
    for (const auto& c : cases)
        for (const bool interlaced : {false, true}) {
            SCOPED_TRACE("type " + std::to_string(c.type) + ", depth " + std::to_string(c.depth) +
                         (interlaced ? ", interlaced" : ""));
            // The width of 37 is no multiple of 8, so rows of low depth end inside a byte. At
            // depth 1 a row is 37 bits, or 5 bytes with 3 bits to spare; at depth 4 it is 148
            // bits, or 19 bytes with 4 to spare.
            ASSERT_EQ(write_png("in.png", png_samples(37, 23, c.type, c.depth, interlaced)), 0);
            run("LOAD IN");
            ASSERT_EQ(rc_, 0);
            EXPECT_EQ(img_new().planes, c.planes);
            EXPECT_EQ((img_new().flags & kFlagMapped) != 0, c.mapped);
            expect_loaded_as_peer("in.png");
        }
}

// The file's own pixels decide here: netpbm's pngtopam takes no notice of an RGB tRNS colour, and Pillow
// reads 16-bit colour to 8 bits by truncation, so neither can stand for the 16-bit and colour cases.
TEST_F(PngTest, TransparencyIsPutOverWhite) {
    const struct {
        const char* what;
        int type;
        int depth;
    } cases[] = {
        {"grey tRNS colour", PNG_COLOR_TYPE_GRAY, 8},
        {"16-bit grey tRNS colour", PNG_COLOR_TYPE_GRAY, 16},
        {"2-bit grey tRNS colour", PNG_COLOR_TYPE_GRAY, 2},
        {"RGB tRNS colour", PNG_COLOR_TYPE_RGB, 8},
        {"16-bit RGB tRNS colour", PNG_COLOR_TYPE_RGB, 16},
        {"palette alpha", PNG_COLOR_TYPE_PALETTE, 4},
        {"16-bit grey and alpha", PNG_COLOR_TYPE_GRAY_ALPHA, 16},
        {"RGBA", PNG_COLOR_TYPE_RGB_ALPHA, 8},
    };
    for (const auto& c : cases)
        for (const bool interlaced : {false, true}) {
            SCOPED_TRACE(std::string(c.what) + (interlaced ? ", interlaced" : ""));
            PngSamples png = png_samples(19, 7, c.type, c.depth, interlaced);
            // A tRNS colour belongs to grey and RGB files; the standard forbids it beside a full
            // alpha channel. The same flag gates the check of the first pixel below, so that loop
            // does nothing for the other types.
            png.trns = c.type == PNG_COLOR_TYPE_GRAY || c.type == PNG_COLOR_TYPE_RGB;
            // The four alphas cover clear, half, opaque and nearly clear, and palette entries past
            // the fourth count as opaque. Over white, an entry of colour 0 with alpha 128 becomes
            // 255 * 127 / 255 = 127.
            if (c.type == PNG_COLOR_TYPE_PALETTE) png.paletteAlpha = {0, 128, 255, 7};
            ASSERT_EQ(write_png("in.png", png), 0);
            run("LOAD IN");
            ASSERT_EQ(rc_, 0);
            const Picture want = expected_picture(pam_of_samples(png));
            const Picture got = new_picture(true);
            EXPECT_EQ(got.samples, want.samples);
            // The first pixel has the tRNS colour: white.
            for (int ch = 0; png.trns && ch < got.channels; ++ch)
                EXPECT_EQ(got.at(0, 0, ch), 255);
        }
}

// At depth 2 the file has four colours. Its two alphas make entry 0 opaque and entry 1 clear,
// while entries 2 and 3 have no alpha and so are opaque.
TEST_F(PngTest, PaletteFilesBringTheirColoursAndKeepTheRest) {
    PngSamples png = png_samples(5, 3, PNG_COLOR_TYPE_PALETTE, 2, false);
    png.paletteAlpha = {255, 0};
    ASSERT_EQ(write_png("in.png", png), 0);
    // Entry 200 lies far beyond the file's four colours, so this mark shows whether a load
    // overwrites entries the file does not define.
    g_palette.red[200] = 17;
    run("LOAD IN");
    ASSERT_EQ(rc_, 0);
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        // A clear entry shows nothing of its own colour, so over white it must come out as 255 in
        // each component.
        const bool clear = i == 1;
        EXPECT_EQ(g_palette.red[i], clear ? 255 : png.palette[i].red);
        EXPECT_EQ(g_palette.green[i], clear ? 255 : png.palette[i].green);
        EXPECT_EQ(g_palette.blue[i], clear ? 255 : png.palette[i].blue);
    }
    EXPECT_EQ(g_palette.red[200], 17);
    // The plane must hold the indices themselves, one to a byte, and not the colours they stand
    // for.
    EXPECT_EQ(new_plane(0), Bytes(png.samples.begin(), png.samples.end()));
}

// Adam7's passes leave some images without a pass or two: one column has no pass 6, one row no pass 7, and
// images narrower or shorter than eight have passes without pixels.
TEST_F(PngTest, InterlacedFilesOfEverySmallSizeLoadLikeTheirPlainTwins) {
    // Running both sides from 1 to 10 crosses Adam7's block size of 8 in each direction, in all
    // 100 combinations.
    for (int w = 1; w <= 10; ++w)
        for (int h = 1; h <= 10; ++h) {
            SCOPED_TRACE(std::to_string(w) + " x " + std::to_string(h));
            PngSamples png = png_samples(w, h, PNG_COLOR_TYPE_RGB, 8, false);
            ASSERT_EQ(write_png("plain.png", png), 0);
            // The same samples are written a second time with only the interlacing changed, so a
            // difference between the two loads can come only from how the passes are put together.
            png.interlaced = true;
            ASSERT_EQ(write_png("adam7.png", png), 0);
            run("LOAD PLAIN");
            ASSERT_EQ(rc_, 0);
            const Picture plain = new_picture();
            run("LOAD ADAM7");
            ASSERT_EQ(rc_, 0);
            EXPECT_EQ(new_picture().samples, plain.samples);
        }
    // No working file of this name may be left in the directory once the interlaced loads are
    // done.
    EXPECT_FALSE(std::filesystem::exists("intpass0.tmp"));
}

TEST_F(PngTest, FilesOfPeersLoadAsPillowDecodesThem) {
    if (!have_pillow()) GTEST_SKIP() << "Pillow is not installed";
    // The mode is what Pillow converts the file to for the comparison, not what the file holds. A
    // bilevel file is compared as L, where its two values are 0 and 255, and a palette file as
    // RGB, matching NEW seen through its palette.
    const struct {
        const char* what;
        const char* save;
        const char* mode;
    } cases[] = {
        {"grey", "im.convert('L').save('in.png')", "L"},
        {"bilevel", "im.convert('1').save('in.png')", "L"},
        {"colour", "im.save('in.png')", "RGB"},
        {"palette of 16 in 4 bits", "im.quantize(16).save('in.png', bits=4)", "RGB"},
        {"colour, best compression", "im.save('in.png', compress_level=9)", "RGB"},
    };
    write_file("src.ppm", pnm_bytes(test_picture(61, 29, 3)));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The Python program stands in double quotes for the shell, so the save expressions in the
        // table must use single quotes.
        ASSERT_TRUE(
            shell(std::string("/usr/bin/python3 -c \"from PIL import Image; im = Image.open('src.ppm'); ") +
                  c.save + "\""));
        run("LOAD IN");
        ASSERT_EQ(rc_, 0);
        const Picture got = new_picture(true);
        EXPECT_EQ(got.samples, pillow_picture("in.png", c.mode).samples);
    }
}

TEST_F(PngTest, BadFilesAreRefusedAndLoseNothing) {
    ASSERT_EQ(write_png("good.png", png_samples(40, 30, PNG_COLOR_TYPE_RGB, 8, false)), 0);
    const Bytes good = read_file("good.png");
    // Keeps the first n bytes. The signature is 8 bytes, so cut(8) leaves no chunk at all, and
    // cut(20) ends inside IHDR, after the width at 16 to 19.
    auto cut = [&](size_t n) { return Bytes(good.begin(), good.begin() + static_cast<long>(n)); };
    // IHDR's type and data from 12: width 4, height 4, depth, colour type, compression, filter, interlace;
    // its CRC at 29, made right again for a change there so that the change itself is what is refused.
    auto patched_in = [](Bytes b, size_t at, std::initializer_list<uint8_t> bytes) {
        std::copy(bytes.begin(), bytes.end(), b.begin() + static_cast<long>(at));
        // A change from offset 29 on lies outside what IHDR's CRC covers, so the file is returned
        // with its checksums as they were. That is how the damaged image data keeps a CRC that no
        // longer fits.
        if (at >= 29) return b;
        // The 17 bytes from 12 are the 4 of the chunk type and the 13 of IHDR's data, ending at
        // 28. PNG stores the CRC with its high byte first.
        const uint32_t crc = static_cast<uint32_t>(crc32(0, b.data() + 12, 17));
        b[29] = uint8_t(crc >> 24), b[30] = uint8_t(crc >> 16), b[31] = uint8_t(crc >> 8),
        b[32] = uint8_t(crc);
        return b;
    };
    auto patched = [&](size_t at, std::initializer_list<uint8_t> bytes) {
        return patched_in(good, at, bytes);
    };
    ASSERT_EQ(write_png("one.png", png_samples(1, 1, PNG_COLOR_TYPE_GRAY, 8, false)), 0);
    // A header that its few bytes of data could never fill.
    const Bytes wide = patched_in(read_file("one.png"), 16, {0, 0, 0xFF, 0xFF, 0, 0, 0xFF, 0xFF});
    // One flipped bit in the stored CRC spoils it while the header it covers remains valid, so the
    // checksum alone decides the refusal.
    Bytes badCrc = good;
    badCrc[29] ^= 1;
    // Code 4 is expected where the data ends too soon, and 6 where the contents are wrong. The
    // width bytes 0, 1, 0, 0 make 65536, one past the limit. IEND takes the last 12 bytes of a
    // PNG, so the cut 40 bytes before the end falls ahead of it, after rows have begun to arrive.
    const struct {
        const char* what;
        Bytes file;
        int rc;
        bool rotated; // the rows had begun: NEW is the new image, the old one is OLD
    } cases[] = {
        {"empty file", {}, 4, false},
        {"signature only", cut(8), 4, false},
        {"cut in IHDR", cut(20), 4, false},
        {"IHDR CRC wrong", badCrc, 6, false},
        {"width 0", patched(16, {0, 0, 0, 0}), 6, false},
        {"width above 65535", patched(16, {0, 1, 0, 0}), 6, false},
        {"depth 3", patched(24, {3}), 6, false},
        {"colour type 5", patched(25, {5}), 6, false},
        {"65535 x 65535 from a few bytes", wide, 4, false},
        {"cut in the image data", cut(good.size() - 40), 4, true},
        {"image data damaged", patched(good.size() - 60, {0xDE, 0xAD, 0xBE, 0xEF, 0x01}), 6, true},
        {"a GIF named .png", Bytes{'G', 'I', 'F', '8', '9', 'a', 1, 0, 1, 0, 0, 0, 0}, 6, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        expect_load("PNG", "IN.PNG", c.file, c.rc, c.rotated);
    }
}

// ---- writing ----

TEST_F(PngTest, SavedFilesReadBackAlikeInPillowImageMagickAndGradix) {
    if (!have_pillow()) GTEST_SKIP() << "Pillow is not installed";
    GX_REQUIRE_TOOL("convert");
    GX_REQUIRE_TOOL("pngcheck");
    // Rows go into the file in bands of about 256 KiB of filtered bytes, each band deflated on its own
    // after the 32 KiB before it: several bands, a window of many narrow rows, and every level's kind of
    // block.
    const struct {
        const char* what;
        int channels;
        int width;
        int height;
        const char* args;
    } cases[] = {
        {"grey", 1, 45, 13, ""},
        {"colour", 3, 45, 13, ""},
        {"colour, interlaced, level 9", 3, 45, 13, " INTERLACE 9"},
        {"grey, level 0", 1, 45, 13, " 0"},
        {"colour wider than a record", 3, 7001, 13, ""},
        {"colour in several bands", 3, 700, 400, ""},
        {"colour in several bands, level 0", 3, 700, 400, " 0"},
        {"colour in several bands, level 1", 3, 700, 400, " 1"},
        {"grey in several bands, level 9", 1, 1500, 500, " 9"},
        {"grey rows of 5 pixels in two bands", 1, 5, 60000, ""},
        {"rows so wide that a band holds one", 3, 65535, 3, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const Picture pic = test_picture(c.width, c.height, c.channels);
        load_picture(pic);
        // Searching backwards from position 0 can match only at the start, so a result of 0 means
        // the output begins with this text; whatever follows it is left open.
        EXPECT_EQ(run(std::string("SAVE OUT.PNG") + c.args).rfind("Writing OUT.PNG...\r\n", 0), 0u);
        ASSERT_EQ(rc_, 0);
        EXPECT_TRUE(shell("pngcheck -q out.png"));
        const char* mode = c.channels == 1 ? "L" : "RGB";
        EXPECT_EQ(pillow_picture("out.png", mode).samples, pic.samples);
        // ImageMagick's policy refuses a side of more than 16K pixels.
        if (c.width <= 16384 && c.height <= 16384) {
            EXPECT_EQ(
                decode_with(std::string("convert out.png ") + (c.channels == 1 ? "pgm:-" : "ppm:-")).samples,
                pic.samples);
        }
        // The program's own reader comes last because LOAD replaces NEW. The outside decoders have
        // judged the file by then, so an error shared by writer and reader would not go unseen.
        run("LOAD OUT.PNG");
        EXPECT_EQ(new_picture().samples, pic.samples);
    }
}

TEST_F(PngTest, MappedImagesAreWrittenWithAPaletteReachingEveryIndex) {
    if (!have_pillow()) GTEST_SKIP() << "Pillow is not installed";
    // A palette file may have 1, 2, 4 or 8 bits to a pixel. PALETTE 2 would need 1 bit, but an
    // index of 5 needs 3, so the file is widened to 4. It is not narrowed the other way: PALETTE
    // 256 keeps 8 bits though the indices stop at 6.
    const struct {
        const char* what;
        int palette;
        int levels; // the indices written
        int bits;
        int width;
        int height;
    } cases[] = {
        {"PALETTE 2, indices 0 and 1", 2, 2, 1, 23, 9},
        {"PALETTE 2, indices up to 5: widened", 2, 6, 4, 23, 9},
        {"PALETTE 16", 16, 16, 4, 23, 9},
        {"PALETTE 256", 256, 7, 8, 23, 9},
        {"PALETTE 2 in several bands", 2, 2, 1, 3001, 1500},
        {"PALETTE 4 in several bands", 4, 4, 2, 3001, 700},
        {"PALETTE 256 in several bands", 256, 200, 8, 1001, 700},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Picture pic = test_picture(c.width, c.height, 1);
        for (uint8_t& v : pic.samples)
            v = static_cast<uint8_t>(v % c.levels);
        load_picture(pic);
        // The picture is loaded as plain grey, and setting the flag afterwards turns its samples
        // into palette indices.
        img_new().flags |= kFlagMapped;
        // Green differs for each index, so no two entries share a colour and a wrong index shows
        // up in the decoded pixels. Red wraps at 256: entry 7 gets 280 - 256 = 24.
        for (int i = 0; i < 256; ++i) {
            g_palette.red[i] = static_cast<uint8_t>(i * 40);
            g_palette.green[i] = static_cast<uint8_t>(255 - i);
            g_palette.blue[i] = static_cast<uint8_t>(i * 3);
        }
        run(("SET PALETTE " + std::to_string(c.palette)).c_str());
        run("SAVE OUT.PNG");
        ASSERT_EQ(rc_, 0);
        const Bytes file = read_file("out.png");
        // Bytes 24 and 25 of a PNG are IHDR's depth and colour type.
        EXPECT_EQ(file[24], c.bits);
        EXPECT_EQ(file[25], PNG_COLOR_TYPE_PALETTE);
        const Picture expanded = new_picture(true);
        EXPECT_EQ(pillow_picture("out.png", "RGB").samples, expanded.samples);
        run("LOAD OUT.PNG");
        EXPECT_TRUE(img_new().flags & kFlagMapped);
        // Comparing the plane shows that the indices themselves survive the round trip, not just
        // the colours they lead to.
        EXPECT_EQ(new_plane(0), pic.samples);
    }
}

TEST_F(PngTest, BottomUpImagesAreWrittenTopRowFirst) {
    // The small image fits in one band, while 700 x 400 in colour spans several, so the reversed
    // row order must also hold from one band to the next.
    for (const auto& [width, height] : {std::pair{9, 6}, std::pair{700, 400}}) {
        SCOPED_TRACE(std::to_string(width) + "x" + std::to_string(height));
        const Picture pic = test_picture(width, height, 3);
        load_picture(pic);
        run("REVERSE");
        run("SAVE OUT.PNG");
        ASSERT_EQ(rc_, 0);
        // The reversed picture is taken from NEW before LOAD replaces it. The loaded image has the
        // bottom-up flag clear, yet its samples must still match.
        const Picture reversed = new_picture();
        EXPECT_TRUE(img_new().flags & kFlagBottomUp);
        run("LOAD OUT.PNG");
        EXPECT_FALSE(img_new().flags & kFlagBottomUp);
        EXPECT_EQ(new_picture().samples, reversed.samples);
    }
}

// The bands' memory is looked for before the file is made: without it an old file of the name stays as it
// was. An interlaced file goes through libpng row by row and needs none of it.
TEST_F(PngTest, SaveWithoutRoomForItsBandsWritesNothing) {
    // This arena is large enough to load the picture and to save it row by row, but not to hold
    // the bands of the plain save.
    arena_reset(1280 * 1024);
    load_picture(test_picture(700, 400, 3));
    write_file("out.png", Bytes{'o', 'l', 'd'});
    run("SAVE OUT.PNG");
    EXPECT_EQ(rc_, 2);
    EXPECT_EQ(read_file("out.png"), (Bytes{'o', 'l', 'd'}));
    run("SAVE OUT.PNG INTERLACE");
    EXPECT_EQ(rc_, 0);
    EXPECT_TRUE(shell("pngcheck -q out.png"));
    // The checks above are EXPECTs, which carry on after a failure, so this reset is reached and
    // later tests do not inherit the small arena.
    arena_reset();
}

TEST_F(PngTest, SaveArguments) {
    load_picture(test_picture(4, 3, 1));
    run("SET FILEFORMAT PNG");
    // The level is a whole number from 0 to 9, and the keyword may be shortened and may come
    // before or after it. A fraction, a sign, a value of 10 or an unknown word gives code 9.
    const struct {
        const char* line;
        int rc;
    } cases[] = {
        {"SAVE A INTERLACE", 0}, {"SAVE A 9 I", 0},  {"SAVE A 0", 0},  {"SAVE A 10", 9},
        {"SAVE A 3.5", 9},       {"SAVE A FAST", 9}, {"SAVE A -1", 9},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        run(c.line);
        EXPECT_EQ(rc_, c.rc);
    }
    EXPECT_EQ(run("SAVE"), "Syntax is SAVE <filename> [INTERLACE] [<level>]\r\n");
    // One argument too many draws the warning first and the error after it.
    EXPECT_EQ(run("SAVE A I 9 MORE"),
              "Warning: Command arguments ignored.\r\nError: Illegal parameter values.\r\n");
}

} // namespace
