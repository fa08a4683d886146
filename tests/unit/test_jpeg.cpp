/*
 * Checks the JPEG codec by loading and saving files through the interpreter's commands and
 * comparing the outcome with independent programs. For reading, a test picture is encoded by an
 * outside tool or by libjpeg, loaded with LOAD, and its samples matched against another decoder's.
 * For writing, a picture is put in memory, saved with SAVE, and the file compared byte for byte
 * with cjpeg's output or decoded again and measured. Damaged files and bad arguments are checked
 * by their return codes. Each run() leaves its result in rc_, so that must be looked at before the
 * next command.
 */
#include "formats/jpeg_codec.h"

#include <jpeglib.h>

#include "codec_support.h"

using namespace format_test;
using namespace codec_test;

namespace {

// Selects JPEG before each test, so a bare name stands for a .JPG file: LOAD IN reads in.jpg and
// SAVE A writes A.JPG.
class JpegTest : public CodecTest {
  protected:
    void SetUp() override {
        CodecTest::SetUp();
        run("SET FILEFORMAT JPEG");
    }
};

// CMYK samples written as a YCCK file by libjpeg itself, which marks it with Adobe's APP14.
int write_ycck(const std::string& path, int width, int height) {
    // Returns 0 when the file was written and closed; a failed open gives 1, and a failed final
    // flush shows up in the result of fclose.
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return 1;
    jpeg_compress_struct cinfo{};
    jpeg_error_mgr errors{};
    // The error manager must be in place before jpeg_create_compress, which can already report
    // errors through it. This default one ends the process on a fatal error, so no error return
    // follows the calls below.
    cinfo.err = jpeg_std_error(&errors);
    jpeg_create_compress(&cinfo);
    jpeg_stdio_dest(&cinfo, f);
    cinfo.image_width = width;
    cinfo.image_height = height;
    cinfo.input_components = 4;
    cinfo.in_color_space = JCS_CMYK;
    // The defaults are derived from in_color_space, so that is set first. For CMYK input they
    // would keep CMYK in the file; the YCCK choice has to come afterwards to override it.
    jpeg_set_defaults(&cinfo);
    jpeg_set_colorspace(&cinfo, JCS_YCCK);
    jpeg_set_quality(&cinfo, 85, TRUE);
    jpeg_start_compress(&cinfo, TRUE);
    const Picture pic = test_picture(width, height, 4);
    for (int y = 0; y < height; ++y) {
        // Rows are packed without padding, four bytes a pixel: at width 29, row 1 starts at byte
        // 116. The cast is needed because libjpeg's row type is not const, though the compressor
        // only reads the row.
        JSAMPROW row = const_cast<uint8_t*>(&pic.samples[size_t(y) * width * 4]);
        jpeg_write_scanlines(&cinfo, &row, 1);
    }
    jpeg_finish_compress(&cinfo);
    jpeg_destroy_compress(&cinfo);
    return std::fclose(f);
}

// ---- reading ----

TEST_F(JpegTest, FilesOfEveryCodingLoadAsDjpegDecodesThem) {
    GX_REQUIRE_TOOL("cjpeg");
    GX_REQUIRE_TOOL("djpeg");
    const struct {
        const char* what;
        const char* options;
        int channels;
        int width;
        int planes;
    } cases[] = {
        {"baseline 4:2:0", "-quality 75", 3, 37, 3},
        {"grey", "-grayscale", 3, 37, 1},
        {"grey source", "", 1, 37, 1},
        {"progressive", "-progressive", 3, 37, 3},
        {"progressive grey", "-progressive -grayscale", 3, 37, 1},
        {"4:4:4", "-sample 1x1", 3, 37, 3},
        {"restart markers", "-restart 1", 3, 37, 3},
        {"arithmetic coding", "-arithmetic", 3, 37, 3},
        {"arithmetic, progressive", "-arithmetic -progressive", 3, 37, 3},
        {"optimised tables", "-optimize", 3, 37, 3},
        {"wider than a record", "", 3, 7001, 3},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Neither 37 nor 23 is a multiple of the 16-pixel units of 4:2:0 coding (37 = 2 * 16 + 5,
        // 23 = 16 + 7), so the right and bottom edges also test the cropping of partly used
        // blocks.
        write_file("src.pnm", pnm_bytes(test_picture(c.width, 23, c.channels)));
        ASSERT_TRUE(shell(std::string("cjpeg ") + c.options + " src.pnm > in.jpg"));
        run("LOAD IN");
        ASSERT_EQ(rc_, 0);
        EXPECT_EQ(img_new().planes, c.planes);
        // No flag means the samples are direct values, not palette indices, and the top row comes
        // first.
        EXPECT_EQ(img_new().flags, 0);
        const Picture peer = decode_with("djpeg -pnm in.jpg");
        // Stops here when the peer decoder produced no picture, so that a tool failure isn't taken
        // for a difference in samples.
        ASSERT_GT(peer.channels, 0);
        EXPECT_EQ(new_picture().samples, peer.samples);
    }
}

TEST_F(JpegTest, CmykAndYcckBecomeInksOnWhiteAsPillowHasThem) {
    if (!have_pillow()) GTEST_SKIP() << "Pillow is not installed";
    GX_REQUIRE_TOOL("convert");
    write_file("src.ppm", pnm_bytes(test_picture(29, 17, 3)));
    const struct {
        const char* what;
        const char* make;
    } cases[] = {
        {"ImageMagick's Adobe CMYK", "convert src.ppm -colorspace CMYK -quality 90 in.jpg"},
        {"Pillow's CMYK", "/usr/bin/python3 -c \"from PIL import Image; Image.open('src.ppm').convert('CMYK')"
                          ".save('in.jpg', quality=90)\""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(shell(c.make));
        run("LOAD IN");
        ASSERT_EQ(rc_, 0);
        // Four ink channels in the file become three colour planes in memory.
        EXPECT_EQ(img_new().planes, 3);
        EXPECT_EQ(new_picture().samples, pillow_picture("in.jpg", "RGB").samples);
    }
    SCOPED_TRACE("libjpeg's YCCK");
    ASSERT_EQ(write_ycck("in.jpg", 29, 17), 0);
    run("LOAD IN");
    ASSERT_EQ(rc_, 0);
    EXPECT_EQ(new_picture().samples, pillow_picture("in.jpg", "RGB").samples);
}

TEST_F(JpegTest, BadFilesAreRefusedAndLoseNothing) {
    GX_REQUIRE_TOOL("cjpeg");
    write_file("src.ppm", pnm_bytes(test_picture(64, 48, 3)));
    ASSERT_TRUE(shell("cjpeg -quality 95 src.ppm > base.jpg && cjpeg -progressive src.ppm > prog.jpg"));
    const Bytes base = read_file("base.jpg");
    const Bytes prog = read_file("prog.jpg");
    auto cut = [](const Bytes& b, size_t n) { return Bytes(b.begin(), b.begin() + static_cast<long>(n)); };
    // The frame header (SOF0 or SOF2) and its fields: length, precision, height, width.
    auto frame = [](const Bytes& b) {
        // A plain byte search from behind the two-byte start marker. For a header at i, the length
        // is at i + 2, precision at i + 4, height at i + 5 and width at i + 7; the loop bound
        // keeps these inside the file. As the search starts at 2, a result of 0 can only mean that
        // none was found.
        for (size_t i = 2; i + 9 < b.size(); ++i)
            if (b[i] == 0xFF && (b[i + 1] == 0xC0 || b[i + 1] == 0xC2)) return i;
        return size_t{0};
    };
    // Overwrites bytes in a copy, so the file keeps its size, its segment lengths stay valid and
    // the source serves the next case. The new bytes must fit before the end.
    auto patched = [&](const Bytes& b, size_t at, std::initializer_list<uint8_t> bytes) {
        Bytes out = b;
        std::copy(bytes.begin(), bytes.end(), out.begin() + static_cast<long>(at));
        return out;
    };
    const size_t f = frame(base);
    const size_t p = frame(prog);
    ASSERT_GT(f, 0u);
    // 30000 x 30000 behind 2.6 MB of comments, as much as the data of so many blocks needs at the least:
    // its coefficients would take 2.7 GB.
    const Bytes huge = [&] {
        // 0x7530 is 30000, for height and then width. This is patched before the comments go in,
        // since they move the frame header away from p.
        Bytes b = patched(prog, p + 5, {0x75, 0x30, 0x75, 0x30});
        // A comment segment of the greatest length: 65535 counts the two length bytes but not the
        // marker, hence 65537 bytes in all.
        Bytes comment = {0xFF, 0xFE, 0xFF, 0xFF};
        comment.resize(2 + 65535, ' ');
        // With 4:2:0 sampling the picture has 3750 * 3750 * 1.5 = 21,093,750 blocks, or about
        // 2,637,000 bytes at one bit each. 41 comments give 2,687,017 bytes; 40 would fall short.
        for (int i = 0; i < 41; ++i)
            b.insert(b.begin() + 2, comment.begin(), comment.end());
        return b;
    }();
    // The last field is true just for the two baseline files damaged inside the scan. 0xFFDC is
    // 65500, the largest side libjpeg itself accepts, so its own dimension check does not refuse
    // those files.
    const struct {
        const char* what;
        Bytes file;
        int rc;
        bool rotated;
    } cases[] = {
        {"empty file", {}, 4, false},
        {"start of image only", cut(base, 2), 4, false},
        {"cut in the tables", cut(base, f - 20), 4, false},
        {"height 0", patched(base, f + 5, {0, 0}), 6, false},
        {"precision 12", patched(base, f + 4, {12}), 6, false},
        {"65500 x 65500 from a few kilobytes", patched(base, f + 5, {0xFF, 0xDC, 0xFF, 0xDC}), 4, false},
        {"cut in the scan", cut(base, base.size() - 500), 4, true},
        // The Huffman decoder meets a marker where data should be: the rest would be grey blocks.
        {"a marker inside the scan", patched(base, base.size() - 400, {0xFF, 0xD3}), 6, true},
        {"progressive, cut in a later scan", cut(prog, prog.size() - 200), 4, false},
        {"progressive, far too large for its coefficients", patched(prog, p + 5, {0xFF, 0xDC, 0xFF, 0xDC}), 4,
         false},
        {"progressive, coefficients beyond the memory limit", huge, 2, false},
        {"a PNG signature under .JPG: read as PNG, cut short",
         Bytes{0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'}, 4, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        expect_load("JPEG", "IN.JPG", c.file, c.rc, c.rotated);
    }
}

// ---- writing ----

// libjpeg-turbo is the encoder on both sides: at the same quality gradix's file is cjpeg's, byte for byte.
TEST_F(JpegTest, SavedFilesAreCjpegsAtTheirQuality) {
    GX_REQUIRE_TOOL("cjpeg");
    // At quality 1 the scaled quantisers would exceed 255, and cjpeg needs -baseline to hold them
    // to eight bits as the saved file does.
    const struct {
        const char* what;
        int channels;
        const char* args;
        const char* cjpeg;
    } cases[] = {
        {"colour at the default 90", 3, "", "-quality 90"}, {"grey at the default 90", 1, "", "-quality 90"},
        {"colour at 50", 3, " 50", "-quality 50"},          {"colour at 100", 3, " 100", "-quality 100"},
        {"grey at 1", 1, " 1", "-quality 1 -baseline"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const Picture pic = test_picture(45, 31, c.channels);
        load_picture(pic);
        // Progress is shown after every eighth row: 31 rows give 8, 16 and 24, then the closing
        // text.
        EXPECT_EQ(run(std::string("SAVE OUT.JPG") + c.args),
                  "Writing OUT.JPG...\r\n\rLine    8\rLine   16\rLine   24\rDone.    \r\n");
        ASSERT_EQ(rc_, 0);
        write_file("src.pnm", pnm_bytes(pic));
        ASSERT_TRUE(shell(std::string("cjpeg ") + c.cjpeg + " src.pnm > peer.jpg"));
        EXPECT_EQ(read_file("out.jpg"), read_file("peer.jpg"));
    }
}

TEST_F(JpegTest, SavedFilesReadBackWithinTheQualitysError) {
    if (!have_pillow()) GTEST_SKIP() << "Pillow is not installed";
    GX_REQUIRE_TOOL("convert");
    const struct {
        int quality;
        double meanError; // per sample, at most
    } cases[] = {{95, 2.0}, {90, 3.0}, {50, 7.0}};
    // A smooth picture, as photographs are between their edges.
    Picture pic{96, 64, 3, {}};
    // The factors keep each ramp within a byte: the first reaches 95 * 2 + 63 = 253, the second
    // 189, and the third falls to 97. A wrap would put a hard edge into the smooth picture and
    // raise the error.
    for (int y = 0; y < pic.height; ++y)
        for (int x = 0; x < pic.width; ++x)
            pic.samples.insert(pic.samples.end(),
                               {static_cast<uint8_t>(x * 2 + y), static_cast<uint8_t>(y * 3),
                                static_cast<uint8_t>(255 - x - y)});
    load_picture(pic);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.quality);
        run(("SAVE OUT.JPG " + std::to_string(c.quality)).c_str());
        ASSERT_EQ(rc_, 0);
        for (const Picture& back : {pillow_picture("out.jpg", "RGB"), decode_with("convert out.jpg ppm:-")}) {
            // The sizes must agree before the loop below indexes both pictures by the same
            // position.
            ASSERT_EQ(back.samples.size(), pic.samples.size());
            double total = 0;
            for (size_t i = 0; i < pic.samples.size(); ++i)
                total += std::abs(int(back.samples[i]) - int(pic.samples[i]));
            // The mean runs over 96 * 64 * 3 = 18432 samples, so at quality 95 the summed
            // difference may be at most 36864.
            EXPECT_LE(total / pic.samples.size(), c.meanError);
        }
    }
}

TEST_F(JpegTest, MappedImagesGoThroughTheirPaletteAndBottomUpOnesTopRowFirst) {
    GX_REQUIRE_TOOL("cjpeg");
    Picture pic = test_picture(21, 11, 1);
    load_picture(pic);
    // The flags change only how the loaded plane is read: its bytes become palette indices and its
    // first row the bottom one.
    img_new().flags = kFlagMapped | kFlagBottomUp;
    // Three different ramps make swapped channels visible. Green wraps on purpose of the cast:
    // entry 52 gives 260, stored as 4.
    for (int i = 0; i < 256; ++i) {
        g_palette.red[i] = static_cast<uint8_t>(i);
        g_palette.green[i] = static_cast<uint8_t>(i * 5);
        g_palette.blue[i] = static_cast<uint8_t>(255 - i);
    }
    run("SAVE OUT.JPG");
    ASSERT_EQ(rc_, 0);
    write_file("src.ppm", pnm_bytes(new_picture(true)));
    ASSERT_TRUE(shell("cjpeg -quality 90 src.ppm > peer.jpg"));
    EXPECT_EQ(read_file("out.jpg"), read_file("peer.jpg"));
}

TEST_F(JpegTest, SaveArguments) {
    load_picture(test_picture(4, 3, 3));
    run("SET FILEFORMAT JPEG");
    // Quality must be a whole number from 1 to 100; both ends are accepted, while their outer
    // neighbours, a fraction and a word give 9.
    const struct {
        const char* line;
        int rc;
    } cases[] = {
        {"SAVE A 1", 0},   {"SAVE A 100", 0}, {"SAVE A 0", 9},
        {"SAVE A 101", 9}, {"SAVE A 5.5", 9}, {"SAVE A GOOD", 9},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        run(c.line);
        EXPECT_EQ(rc_, c.rc);
    }
    EXPECT_EQ(run("SAVE"), "Syntax is SAVE <filename> [<quality>]\r\n");
    // A surplus argument brings a warning but does not stop the save. The picture has three rows,
    // too few for a progress line.
    EXPECT_EQ(run("SAVE A 80 MORE"),
              "Warning: Command arguments ignored.\r\nWriting A.JPG...\r\n\rDone.    \r\n");
}

} // namespace
