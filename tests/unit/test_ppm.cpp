/*
 * Runs the image commands with the file format set to PPM and holds what they load and save
 * against expected planes, bytes, messages and result codes. A reading test puts a file in place
 * as in.ppm, runs LOAD IN, then looks at rc_ and at the current image through img_new(); a writing
 * test goes on with SAVE OUT and reads out.ppm back. Expected values are spelled out in tables or
 * come from netpbm and ImageMagick tools given the same picture. The commands share the current
 * and the old image, the settings and g_point, so the order of steps within a test matters.
 */
#include "formats/ppm.h"

#include "codec_support.h"

using namespace format_test;
using namespace std::string_literals;

namespace {

class PpmTest : public FormatTest {
  protected:
    // The base class has to be ready before a command can run. With the format set, commands take
    // bare names: LOAD IN reads in.ppm and reports it as IN.PPM.
    void SetUp() override {
        FormatTest::SetUp();
        run("SET FILEFORMAT PPM");
    }
    // Writes the text as in.ppm and loads it.
    std::string load(const std::string& text) {
        // Copied by range, so zero bytes reach the file as long as the caller passes a
        // std::string; a plain literal would end at its first zero byte.
        write_file("in.ppm", Bytes(text.begin(), text.end()));
        return run("LOAD IN");
    }
    // Gives a saved file as a std::string so that it compares directly with literals, zero bytes
    // included.
    static std::string text_of(const char* name) {
        const Bytes b = read_file(name);
        return std::string(b.begin(), b.end());
    }
};

// ---- the shared sample files ----

// Sample files recorded as refused that the reader now takes: bit maps and raw samples of other maxima.
const std::vector<std::string> kNowReadable = {
    "ppm/pillow-hopper_16bit.pgm", "ppm/pillow-hopper_1bit_plain.pbm", "ppm/made-netpbm-hippo-raw-16bit.pgm",
    "ppm/made-netpbm-hippo-raw-max15.ppm"};

// The manifest expects the files in kNowReadable to be refused, so its own check would fail on
// them. They are taken out here and compared with the output of pamdepth in a test of their own.
std::vector<std::string> manifest_files_as_recorded() {
    std::vector<std::string> files;
    for (const std::string& f : manifest_files("ppm"))
        if (std::find(kNowReadable.begin(), kNowReadable.end(), f) == kNowReadable.end()) files.push_back(f);
    return files;
}

class PpmManifest : public ManifestTest {};
TEST_P(PpmManifest, LoadsAsRecorded) {
    check_entry();
}
// The list is built when the tests are registered, before any of them runs, and entry_name turns
// each file into the name of its case.
INSTANTIATE_TEST_SUITE_P(SampleFiles, PpmManifest, ::testing::ValuesIn(manifest_files_as_recorded()),
                         entry_name);
GTEST_ALLOW_UNINSTANTIATED_PARAMETERIZED_TEST(PpmManifest); // no cases without the sample files

// netpbm's own widening of every sample to a byte is the measure.
TEST_F(PpmTest, SampleFilesOfOtherTypesLoadAsPamdepthWidensThem) {
    if (!samples_present()) GTEST_SKIP() << "the sample files are not here";
    GX_REQUIRE_TOOL("pamdepth");
    for (const std::string& file : kNowReadable) {
        SCOPED_TRACE(file);
        // The samples go in as in.ppm whatever their own extension, so the reader has to tell a
        // bit map from a grey or colour map by its content.
        write_file("in.ppm", read_file(testdata_dir() + "/" + file));
        run("LOAD IN");
        ASSERT_EQ(rc_, 0);
        const Picture peer = decode_with("pamdepth 255 in.ppm");
        // Without channels the peer has no samples, and comparing with it would prove nothing.
        ASSERT_GT(peer.channels, 0);
        EXPECT_EQ(img_new().planes, peer.channels);
        EXPECT_EQ(new_picture().samples, peer.samples);
    }
}

// ---- reading ----

TEST_F(PpmTest, CommentsAndWhiteSpaceWhereverTheHeaderAllowsThem) {
    // In raw data a single character separates the maximum from the samples. In "P5 2 1 255\n\n "
    // the first newline is that character, so the second is already a sample, 10, and the blank is
    // the next, 32. Where a comment follows the maximum, the newline that ends it takes that
    // place, and AB gives 65 and 66.
    const struct {
        const char* what;
        const char* text;
        Bytes plane;
    } cases[] = {
        {"comment line before the P", "# made by hand\nP2\n2 1\n255\n7 8\n", {7, 8}},
        {"comments between the numbers", "P2\n# size\n2 # width\n1\n# max\n255\n7 8", {7, 8}},
        {"comment between P and digit", "P#x\n2 2 1 255 7 8", {7, 8}},
        {"comment right after a number", "P2 2 1#size\n255 7#first\n8", {7, 8}},
        {"tabs, returns, vertical tabs and form feeds", "P2\t2\r\n1\v255\f7 \t8", {7, 8}},
        {"comments in the plain raster", "P2 2 1 255\n# row 0\n7\n# next\n8\n", {7, 8}},
        {"raw: one character after the maximum, then bytes", "P5 2 1 255\n\n ", {10, 32}},
        {"raw: comment after the maximum", "P5 2 1 255#end of header\nAB", {65, 66}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The output is compared whole, so a stray warning fails the case as well as a wrong plane
        // does.
        EXPECT_EQ(load(c.text), "Reading IN.PPM...\r\n\rDone.    \r\n");
        ASSERT_EQ(rc_, 0);
        EXPECT_EQ(new_plane(0), c.plane);
    }
}

TEST_F(PpmTest, PlainColourAndRawColourSpreadIntoThreePlanes) {
    // The same six samples in digits and in bytes. They are interleaved by pixel, (1,2,3) and
    // (4,5,6), while the image keeps a plane for each colour, so the first plane holds 1 and 4.
    for (const char* text : {"P3 2 1 255 1 2 3 4 5 6", "P6 2 1 255 \x01\x02\x03\x04\x05\x06"}) {
        SCOPED_TRACE(text);
        load(text);
        ASSERT_EQ(rc_, 0);
        EXPECT_EQ(img_new().planes, 3);
        EXPECT_EQ(new_plane(0), (Bytes{1, 4}));
        EXPECT_EQ(new_plane(1), (Bytes{2, 5}));
        EXPECT_EQ(new_plane(2), (Bytes{3, 6}));
    }
}

// A sample s of maximum m becomes s * 255 / m, rounded to the nearest byte with halves going up: 7
// of 15 gives 119, 3 of 10 gives 76.5 and so 77, and 32768 of 65535 gives 127.502 and so 128. A
// maximum of 255 is a case apart, where no scaling or clamping takes place: 300 keeps 300 - 256 =
// 44.
TEST_F(PpmTest, PlainSamplesScaleFromTheirMaximum) {
    const struct {
        const char* text;
        Bytes plane;
    } cases[] = {
        {"P2 3 1 15 15 0 7", {255, 0, 119}},
        {"P2 3 1 10 3 10 5", {77, 255, 128}}, // rounded to the nearest byte
        {"P2 2 1 1 0 1", {0, 255}},
        {"P2 2 1 65535 65535 32768", {255, 128}},
        {"P2 2 1 4000000000 4000000000 0", {255, 0}}, // beyond 32 bits, the numbers saturate alike
        {"P2 2 1 255 300 256", {44, 0}},              // a maximum of 255 keeps the low 8 bits
        {"P2 2 1 100 150 100", {255, 255}},           // a sample above the maximum is the brightest
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        load(c.text);
        ASSERT_EQ(rc_, 0);
        EXPECT_EQ(img_new().planes, 1);
        EXPECT_EQ(new_plane(0), c.plane);
    }
}

// Two result codes tell the kinds of failure apart: 4 when the file ends too early, 6 when
// something in it is not acceptable. The empty file counts as the second kind, because it has no P
// to begin with.
TEST_F(PpmTest, BadFilesAreRefused) {
    const struct {
        // More than a label: the loop searches this text for "data" or "row" to decide whether the
        // failure comes after the header. A new case must contain one of these words if its header
        // is good, and neither of them if it is not.
        const char* what;
        // A std::string, because some cases hold zero bytes. The raw bit map, for one, is 9 pixels
        // wide, so a row takes 2 bytes and two rows take 4, and the file has to offer exactly 3 of
        // them.
        std::string text;
        int rc;
    } cases[] = {
        {"empty file", "", 6},
        {"no P", "Q2 1 1 255 0", 6},
        {"blank before the P", " P2 1 1 255 0", 6},
        {"float map", "Pf 1 1 -1.0 ", 6},
        {"raw maximum above 65535", "P5 1 1 65536 \x01\x02", 6},
        {"raw maximum 0", "P6 1 1 0 \x01\x02\x03", 6},
        {"plain maximum 0", "P2 1 1 0 0", 6},
        {"PAM cut in the header", "P7\nWIDTH 1\n", 4},
        {"PAM without MAXVAL", "P7\nWIDTH 1\nHEIGHT 1\nDEPTH 1\nENDHDR\n\x01", 6},
        {"PAM keyword unknown", "P7\nWIDTH 1\nHEIGHT 1\nDEPTH 1\nMAXVAL 255\nCOLOUR 1\nENDHDR\n\x01", 6},
        {"PAM tuple type CMYK", "P7\nWIDTH 1\nHEIGHT 1\nDEPTH 4\nMAXVAL 255\nTUPLTYPE CMYK\nENDHDR\n1234", 6},
        {"PAM depth 5", "P7\nWIDTH 1\nHEIGHT 1\nDEPTH 5\nMAXVAL 255\nENDHDR\n12345", 6},
        {"PAM depth not its tuple type's",
         "P7\nWIDTH 1\nHEIGHT 1\nDEPTH 3\nMAXVAL 255\nTUPLTYPE GRAYSCALE\n"
         "ENDHDR\n123",
         6},
        {"PAM width 0", "P7\nWIDTH 0\nHEIGHT 1\nDEPTH 1\nMAXVAL 255\nENDHDR\n", 6},
        {"a 2 in plain bit map data", "P1 2 1 0 2", 6},
        {"end of file in plain bit map data", "P1 3 1 01", 4},
        {"raw bit map row cut short", "P4 9 2 \x80\x00\x01"s, 4},
        {"two-byte raw row cut short", "P5 2 1 65535 \x01\x02\x03", 4},
        {"PAM row cut short", "P7\nWIDTH 2\nHEIGHT 1\nDEPTH 2\nMAXVAL 255\nENDHDR\n\x01\x02\x03", 4},
        {"width 0", "P2 0 1 255 ", 6},
        {"height 0", "P5 1 0 255 ", 6},
        {"width above 65535", "P5 65536 1 255 ", 6},
        {"a sign in the header", "P2 +2 1 255 0 0", 6},
        {"a letter in the header", "P2 2 x 255 0 0", 6},
        {"end of file in the header", "P2 2 1", 4},
        {"end of file after the digit", "P6", 4},
        {"a sign in plain data", "P2 2 1 255 -1 0", 6},
        {"a letter in plain data", "P3 1 1 255 1 2 x", 6},
        {"end of file in plain data", "P3 2 1 255 1 2 3 4", 4},
        {"raw row cut short", "P6 2 2 255 abcdefghi", 4},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Clears what the case before left behind. An old image kept from there would make the
        // last check of this loop pass or fail for the wrong reason.
        images_reset();
        // A good image has to be current first, so that there is something for the failing load to
        // push into the old image.
        load("P2 2 2 255 1 2 3 4");
        ASSERT_EQ(rc_, 0);
        const std::string out = load(c.text);
        EXPECT_EQ(rc_, c.rc);
        // Finding the text at position 0 is a test of the beginning only; the error message after
        // it is left open.
        EXPECT_EQ(out.rfind("Reading IN.PPM...\r\n", 0), 0u);
        // A header that cannot be read leaves the current image current.
        const bool rotated = std::string(c.what).find("data") != std::string::npos ||
                             std::string(c.what).find("row") != std::string::npos;
        // Once the header is accepted, the good image moves from new to old to make room, and it
        // stays there though the data then fails. With a bad header the old image is still empty
        // and has no planes.
        EXPECT_EQ(img_old().planes != 0, rotated);
    }
}

// Bits, wide samples and alpha all end up as bytes. In the raw bit map 0xA0 begins with bits 101,
// and since 1 is black the row is 0, 255, 0; the five bits left over are padding. Of maximum 1000,
// the bytes 01 F4 make 500, which gives 127.5 and so 128, while 27 10 make 10000, above the
// maximum and so 255. Alpha is blended over white: black with alpha 128 leaves 255 - 128 = 127.
TEST_F(PpmTest, BitMapsWiderSamplesAndPamRead) {
    const struct {
        const char* what;
        std::string text;
        // Planes of the loaded image, without alpha: a PAM of depth 2 gives one plane and a PAM of
        // depth 4 gives three.
        uint8_t planes;
        // Only the first plane is compared, which for the colour cases is red.
        Bytes plane0;
    } cases[] = {
        {"plain bit map: 1 black, digits with or without blanks",
         "P1 5 1 1 0\n01# end\n1",
         1,
         {0, 255, 255, 0, 0}},
        {"raw bit map: most significant bit first, rows of whole bytes",
         "P4 3 2 \xA0\x5F",
         1,
         {0, 255, 0, 255, 0, 255}},
        {"raw grey of maximum 15", "P5 3 1 15 \x00\x0F\x07"s, 1, {0, 255, 119}},
        {"raw grey of two-byte samples, most significant first",
         "P5 3 1 65535 \x00\x00\xFF\xFF\x80\x00"s,
         1,
         {0, 255, 128}},
        {"raw grey of maximum 1000, a sample above it", "P5 2 1 1000 \x01\xF4\x27\x10", 1, {128, 255}},
        {"PAM grey",
         "P7\nWIDTH 2\nHEIGHT 1\nDEPTH 1\nMAXVAL 255\nTUPLTYPE GRAYSCALE\nENDHDR\n\x05\x06",
         1,
         {5, 6}},
        {"PAM black and white, comments, no blank line",
         "P7\n# made by hand\nWIDTH 2\nHEIGHT 1\nDEPTH 1\nMAXVAL 1"
         "\nTUPLTYPE BLACKANDWHITE\nENDHDR\n\x00\x01"s,
         1,
         {0, 255}},
        {"PAM grey and alpha over white",
         "P7\nWIDTH 3\nHEIGHT 1\nDEPTH 2\nMAXVAL 255\nTUPLTYPE GRAYSCALE_ALPHA"
         "\nENDHDR\n\x00\x00\x00\xFF\x00\x80"s,
         1,
         {255, 0, 127}},
        {"PAM without a tuple type, by its depth",
         "P7 WIDTH 1 HEIGHT 1 DEPTH 3 MAXVAL 255 ENDHDR\n\x01\x02\x03",
         3,
         {1}},
        {"PAM colour and alpha of two-byte samples",
         "P7\nWIDTH 1\nHEIGHT 1\nDEPTH 4\nMAXVAL 65535\nTUPLTYPE RGB_ALPHA\nENDHDR\n"s +
             "\x00\x00\xFF\xFF\x00\x00\x80\x00"s,
         3,
         {127}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        load(c.text);
        ASSERT_EQ(rc_, 0);
        EXPECT_EQ(img_new().planes, c.planes);
        EXPECT_EQ(new_plane(0), c.plane0);
    }
}

// The files are made by other programs from generated pictures, then loaded and compared with a
// second reading of the same file. Together the commands cover plain and raw bit maps, one-byte
// and two-byte samples, and PAM with and without alpha.
TEST_F(PpmTest, NetpbmFilesOfEveryTypeLoadAsTheyDecode) {
    GX_REQUIRE_TOOL("pamdepth");
    GX_REQUIRE_TOOL("pngtopam");
    GX_REQUIRE_TOOL("pamtopam");
    GX_REQUIRE_TOOL("convert");
    write_file("src.ppm", pnm_bytes(test_picture(41, 19, 3)));
    write_file("src.pgm", pnm_bytes(test_picture(41, 19, 1)));
    // Alpha has to come in through PNG, since PPM and PGM sources have none. One file is colour
    // with 16-bit samples, the other grey with 8-bit samples.
    ASSERT_EQ(codec_test::write_png("rgba.png", codec_test::png_samples(41, 19, 6, 16, false)), 0);
    ASSERT_EQ(codec_test::write_png("ga.png", codec_test::png_samples(41, 19, 4, 8, false)), 0);
    const struct {
        const char* make;
        const char* peer; // what the file holds, as netpbm samples with alpha (the file itself when empty)
    } cases[] = {
        {"convert src.pgm -threshold 50% pbm:in.ppm", "pamdepth 255 in.ppm"},
        {"convert src.pgm -threshold 50% pbm:- | pnmtoplainpnm > in.ppm", "pamdepth 255 in.ppm"},
        {"pamdepth 65535 src.ppm > in.ppm", ""},
        {"pamdepth 1000 src.pgm > in.ppm", ""},
        {"pamdepth 31 src.ppm > in.ppm", ""},
        {"pamtopam < src.ppm > in.ppm", ""},
        {"pamtopam < src.pgm > in.ppm", ""},
        {"pngtopam -alphapam rgba.png > in.ppm", ""},
        {"pngtopam -alphapam ga.png > in.ppm", ""},
        {"pngtopam -alphapam ga.png | pamdepth 4000 > in.ppm", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.make);
        // If the command failed, in.ppm could be cut short or still be the file of the case
        // before, and the comparison would say nothing about this one.
        ASSERT_TRUE(shell(c.make));
        run("LOAD IN");
        ASSERT_EQ(rc_, 0);
        // The bit maps are widened by pamdepth. The other files are parsed by the test's own PAM
        // reader, and expected_picture works out what a load should make of them, alpha included.
        const Picture peer = c.peer[0]
                                 ? decode_with(c.peer)
                                 : codec_test::expected_picture(codec_test::parse_pam(read_file("in.ppm")));
        ASSERT_GT(peer.channels, 0);
        EXPECT_EQ(img_new().planes, peer.channels);
        EXPECT_EQ(new_picture().samples, peer.samples);
    }
}

// LOAD without a name prints only its syntax. A missing file is reported after the Reading line
// and gives 10, and a surplus argument is dropped with a warning while the load still takes place.
TEST_F(PpmTest, LoadArgumentsAndState) {
    EXPECT_EQ(run("LOAD"), "Syntax is LOAD <filename>\n");
    EXPECT_EQ(run("LOAD NOSUCH"), "Reading NOSUCH.PPM...\r\nError: File not found.\r\n");
    EXPECT_EQ(rc_, 10);
    write_file("in.ppm", pnm_bytes(test_picture(2, 1, 1)));
    EXPECT_EQ(run("LOAD IN MORE"),
              "Warning: Command arguments ignored.\r\nReading IN.PPM...\r\n\rDone.    \r\n");
    // After a mapped bottom-up image the new one is neither.
    img_new().flags = kFlagMapped | kFlagBottomUp;
    run("LOAD IN");
    EXPECT_EQ(img_new().flags, 0);
    // A pending transform makes LOAD refuse with 8. This comes last because the loads above need
    // the flag to be clear.
    g_point.transformPending = 1;
    run("LOAD IN");
    EXPECT_EQ(rc_, 8);
}

// A row here is 7,000 bytes in grey and 21,000 in colour, far longer than in the tables above.
// Saving the image again must give the input file byte for byte, so a sample lost or repeated
// within a row shows up in both directions.
TEST_F(PpmTest, WideRawRowsLoadInPieces) {
    for (const int channels : {1, 3}) {
        SCOPED_TRACE(channels);
        const Picture pic = test_picture(7000, 3, channels);
        write_file("in.ppm", pnm_bytes(pic));
        run("LOAD IN");
        ASSERT_EQ(rc_, 0);
        EXPECT_EQ(new_picture().samples, pic.samples);
        run("SAVE OUT");
        EXPECT_EQ(read_file("out.ppm"), pnm_bytes(pic));
    }
}

// ---- writing ----

TEST_F(PpmTest, SavedFilesByteForByte) {
    const struct {
        const char* what;
        std::string source;
        // Appended directly to SAVE OUT, so a text that is not empty needs its leading blank. " A"
        // is enough for ASCII, while " RAW" writes the same raw form as no argument.
        const char* args;
        std::string file;
    } cases[] = {
        {"plain grey", "P5 2 1 255 \x00\xFF"s, " ASCII", "P2\n2 1\n255\n0 255\n\n"},
        {"raw grey", "P2 2 1 255 0 255", "", "P5\n2 1\n255\n\x00\xFF"s},
        {"plain colour", "P6 1 2 255 \x01\x02\x03\x04\x05\x06", " A", "P3\n1 2\n255\n1 2 3\n\n4 5 6\n\n"},
        {"raw colour", "P3 1 1 255 9 8 7", " RAW", "P6\n1 1\n255\n\x09\x08\x07"},
        {"a plain grey row breaks after the 18th of 30 samples",
         "P2 30 1 255" +
             [] {
                 // The row is longer than 18 samples on purpose, so that it has to be broken once.
                 std::string s;
                 for (int i = 0; i < 30; ++i)
                     s += " 100";
                 return s;
             }(),
         " ASCII",
         "P2\n30 1\n255\n" +
             [] {
                 std::string s;
                 // Sample 18 is followed by a newline in place of a blank. The 30th is added after
                 // the loop, because a row ends with two newlines: the end of its last line and an
                 // empty line.
                 for (int i = 1; i < 30; ++i)
                     s += i == 18 ? "100\n" : "100 ";
                 return s + "100\n\n";
             }()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        load(c.source);
        ASSERT_EQ(rc_, 0);
        EXPECT_EQ(run(std::string("SAVE OUT") + c.args), "Writing OUT.PPM...\r\n\rDone.    \r\n");
        EXPECT_EQ(text_of("out.ppm"), c.file);
    }
    // In colour the break comes after 6 pixels, which is again 18 samples. With 14 pixels it falls
    // after the 6th and the 12th, and the last pixel takes the two newlines that end the row.
    std::string white = "P3 14 1 255";
    std::string expected = "P3\n14 1\n255\n";
    for (int i = 1; i <= 14; ++i) {
        white += " 255 255 255";
        expected += i == 14 ? "255 255 255\n\n" : i % 6 == 0 ? "255 255 255\n" : "255 255 255 ";
    }
    load(white);
    run("SAVE OUT A");
    EXPECT_EQ(text_of("out.ppm"), expected);
}

TEST_F(PpmTest, ABottomUpImageIsWrittenTopRowFirst) {
    // The file cannot say that its rows go upwards, so a bottom-up buffer is written from its last stored
    // row. Stored rows are read back a block at a time: 40,000 pixels a row make blocks of three rows.
    const struct {
        int width;
        int height;
        int channels;
        const char* args;
    } cases[] = {{1, 2, 1, ""}, {3, 5, 3, " ASCII"}, {40000, 8, 3, ""}, {40000, 7, 1, ""}, {40000, 3, 1, ""}};
    // With blocks of three rows, heights of 8, 7 and 3 leave a last block of two rows, of one row
    // and a full one, so each way of ending is met.
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + " x " + std::to_string(c.height) + c.args);
        write_file("in.ppm", pnm_bytes(test_picture(c.width, c.height, c.channels)));
        run("LOAD IN");
        // Set after the load, which clears the flags. The stored bytes stay as they are; only
        // their meaning changes, the first stored row now being the bottom one.
        img_new().flags = kFlagBottomUp;
        EXPECT_EQ(run(std::string("SAVE OUT") + c.args).rfind("Writing OUT.PPM...\r\n", 0), 0u);
        ASSERT_EQ(rc_, 0);
        // This relies on new_picture() giving the rows from the top as well. The two-pixel image
        // after the loop needs no such help: stored as 1, 2 it has to come out as 2, 1.
        EXPECT_EQ(parse_pnm(read_file("out.ppm")).samples, new_picture().samples);
    }
    load("P5 1 2 255 \x01\x02");
    img_new().flags = kFlagBottomUp;
    run("SAVE OUT");
    EXPECT_EQ(text_of("out.ppm"), "P5\n1 2\n255\n\x02\x01");
}

TEST_F(PpmTest, SaveRefusals) {
    // Has to run before the first load, while there is no image.
    EXPECT_EQ(run("SAVE OUT"), "Error: Image buffer empty.\r\n");
    load("P2 1 1 255 0");
    EXPECT_EQ(run("SAVE"), "Syntax is SAVE <filename> [ASCII]\n");
    // A is taken as ASCII and only B is surplus, so the file is still written.
    EXPECT_EQ(run("SAVE OUT A B"),
              "Warning: Command arguments ignored.\r\nWriting OUT.PPM...\r\n\rDone.    \r\n");
    img_new().flags = kFlagMapped;
    // The refusal is a message and no error: the result stays 0, and only the absence of the file
    // shows that nothing was saved.
    EXPECT_EQ(run("SAVE MAPPED"), "PPM format does not support mapped images.\n");
    EXPECT_EQ(rc_, 0);
    EXPECT_FALSE(std::filesystem::exists("mapped.ppm"));
    // Cleared so that the next refusal can come only from the pending transform.
    img_new().flags = 0;
    g_point.transformPending = 1;
    run("SAVE PENDING");
    EXPECT_EQ(rc_, 8);
    EXPECT_FALSE(std::filesystem::exists("pending.ppm"));
}

// The raw samples alone take 200 * 100 * 3 = 60,000 bytes and the plain form takes more, so both
// saves run into the limit of 10,000 bytes and must return 3. The limit is set in a child process,
// which keeps it away from the tests that follow.
TEST_F(PpmTest, FullDiskFailsTheSave) {
    write_file("in.ppm", pnm_bytes(test_picture(200, 100, 3)));
    run("LOAD IN");
    for (const char* line : {"SAVE OUT", "SAVE OUT ASCII"}) {
        SCOPED_TRACE(line);
        const int rc =
            store_test::in_child_with_file_limit(10000, [&] { return store_test::run_line(line); });
        EXPECT_EQ(rc, 3);
    }
}

// ---- other programs ----

class PpmInterop : public PpmTest {};

// Two questions for each form: whether pamfile sees the intended type, size and maximum, and
// whether two independent decoders get back the samples that went in.
TEST_F(PpmInterop, FilesWeWriteReadElsewhere) {
    GX_REQUIRE_TOOL("pamfile");
    GX_REQUIRE_TOOL("pnmfile");
    GX_REQUIRE_TOOL("convert");
    const struct {
        int channels;
        const char* args;
        const char* description; // as pamfile says it
    } cases[] = {
        {1, "", "PGM raw, 53 by 29  maxval 255"},
        {3, "", "PPM raw, 53 by 29  maxval 255"},
        {1, " ASCII", "PGM plain, 53 by 29  maxval 255"},
        {3, " ASCII", "PPM plain, 53 by 29  maxval 255"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.channels) + c.args);
        const Picture pic = test_picture(53, 29, c.channels);
        write_file("in.ppm", pnm_bytes(pic));
        run("LOAD IN");
        run(std::string("SAVE OUT") + c.args);
        ASSERT_EQ(rc_, 0);
        ASSERT_TRUE(shell("pamfile out.ppm > described.txt"));
        // Only part of the line is looked for, since pamfile puts the file's name before it. The
        // whole text is shown when it does not match.
        EXPECT_NE(text_of("described.txt").find(c.description), std::string::npos)
            << text_of("described.txt");
        ASSERT_TRUE(shell("pnmfile out.ppm > described.txt"));
        // The type is named outright, so that convert writes grey as PGM and colour as PPM instead
        // of choosing for itself.
        const std::string format = c.channels == 1 ? " pgm:-" : " ppm:-";
        for (const std::string& decoder :
             {std::string("pamtopnm out.ppm"), "convert out.ppm -compress none" + format}) {
            SCOPED_TRACE(decoder);
            const Picture got = decode_with(decoder);
            EXPECT_EQ(got.channels, c.channels);
            EXPECT_EQ(got.samples, pic.samples);
        }
    }
}

// Here the writer may have reduced the samples to a smaller maximum, so the original picture comes
// back only to within that rounding.
TEST_F(PpmInterop, FilesOthersWriteLoadAsTheyDecode) {
    GX_REQUIRE_TOOL("pnmtoplainpnm");
    GX_REQUIRE_TOOL("pamdepth");
    GX_REQUIRE_TOOL("convert");
    const struct {
        int channels;
        // The \n in the last command is a real newline by the time the shell sees it, so convert
        // gets a comment of two lines to put in the header.
        const char* command;
        long maximum; // of the file written: samples are compared within their rounding
    } cases[] = {
        {3, "pnmtoplainpnm src.pnm", 255},
        {1, "pnmtoplainpnm src.pnm", 255},
        {3, "pamdepth 1000 src.pnm | pnmtoplainpnm", 1000},
        {1, "pamdepth 7 src.pnm | pnmtoplainpnm", 7},
        {3, "convert src.pnm -compress none ppm:-", 255},
        {1, "convert src.pnm -compress none pgm:-", 255},
        {3, "convert src.pnm -set comment 'from ImageMagick' ppm:-", 255},
        {1, "convert src.pnm -set comment 'two\nlines' -compress none pgm:-", 255},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.command);
        const Picture pic = test_picture(45, 17, c.channels);
        write_file("src.pnm", pnm_bytes(pic));
        ASSERT_TRUE(shell(std::string(c.command) + " > in.ppm"));
        run("LOAD IN");
        ASSERT_EQ(rc_, 0);
        EXPECT_EQ(img_new().planes, c.channels);
        const Picture got = new_picture();
        // Must hold before the loop, which indexes both lists by the length of one.
        ASSERT_EQ(got.samples.size(), pic.samples.size());
        for (size_t i = 0; i < pic.samples.size(); ++i) {
            // What the writer kept of each sample, and the bounds of its widening back to a byte.
            const long kept = (pic.samples[i] * c.maximum + 127) / 255;
            // With a maximum of 7, a sample of 100 is kept as (700 + 127) / 255 = 3. Widened again
            // that is 765 / 7, about 109.3, so 109 and 110 both pass. With a maximum of 255 both
            // bounds equal the sample and the match has to be exact.
            ASSERT_GE(got.samples[i], kept * 255 / c.maximum) << i;
            ASSERT_LE(got.samples[i], (kept * 255 + c.maximum - 1) / c.maximum) << i;
        }
    }
}

} // namespace
