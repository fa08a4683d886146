/*
 * Runs whole command lines that load and save headerless plane files, and the RIX256 and IP
 * loaders beside them, then checks console text, result code, image records and the files on disk.
 * A test writes its input under a relative name, a load command brings it into the NEW image, and
 * RSAVE often writes the planes back for a byte comparison, so those checks rest on both
 * directions. The helper run leaves the result code in rc_, which must be read before the next
 * command replaces it.
 */
#include "formats/raw.h"

#include <algorithm>
#include <string>
#include <vector>

#include "formats/registry.h"
#include "formats/rix.h"
#include "store_support.h"

using namespace store_test;

namespace {

class RawFormatTest : public StoreTest {
  protected:
    // Runs a command line and returns its console text; the result code goes to rc_.
    std::string run(const std::string& line) {
        return capture_output([&] { rc_ = run_line(line); });
    }
    // Stays -1 until a command has run, so a check for 0 cannot pass by accident.
    int rc_ = -1;
};

// A mono image fills only planes[0]. The others stay empty, and write_planes relies on that to
// write no file for them.
struct Image {
    uint16_t width;
    uint16_t height;
    Bytes planes[3];
};

Image make_image(uint16_t width, uint16_t height, int planes) {
    Image img{width, height, {}};
    for (int p = 0; p < planes; ++p)
        img.planes[p] = pattern_bytes(size_t{width} * height, static_cast<uint8_t>(p * 50));
    return img;
}

// The names on disk are lower case while the commands say CAT and OUT. The tests therefore also
// rely on loads finding a file whatever its case and on saves writing lower-case names.
constexpr const char* kPlaneFiles[3] = {".r8", ".g8", ".b8"};

void write_planes(const std::string& base, const Image& img) {
    for (int p = 0; p < 3; ++p)
        if (!img.planes[p].empty()) write_file(base + kPlaneFiles[p], img.planes[p]);
}

// A RIX256 file: signature, width, height, two unused bytes, 768 palette bytes, then the indexes.
Bytes rix_file(uint16_t width, uint16_t height, const Bytes& palette, const Bytes& pixels) {
    // Width and height are stored low byte first: 1025 becomes 1, 4.
    Bytes b = {'R',
               'I',
               'X',
               '3',
               static_cast<uint8_t>(width),
               static_cast<uint8_t>(width >> 8),
               static_cast<uint8_t>(height),
               static_cast<uint8_t>(height >> 8),
               0xAF,
               0};
// GCC 12 at -O2 takes the inlined growth of the vector for a copy past its first ten bytes, reported as
// -Warray-bounds and -Wstringop-overread (false positives).
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Warray-bounds"
#pragma GCC diagnostic ignored "-Wstringop-overread"
#endif
    b.insert(b.end(), palette.begin(), palette.end());
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic pop
#endif
    // Palette and pixels are appended at whatever length they have, which lets a caller build a
    // file that is cut short.
    b.insert(b.end(), pixels.begin(), pixels.end());
    return b;
}

TEST_F(RawFormatTest, LoadAndSaveRoundTripByteForByte) {
    struct Case {
        uint16_t width;
        uint16_t height;
        int planes;
        const char* option;
    };
    // The cases go from a single pixel through odd sizes to lines of 9000 bytes. Those with an
    // empty option expect three planes, so colour is the default when neither COLOR nor MONO is
    // given.
    for (const Case c :
         {Case{1, 1, 3, ""}, Case{7, 5, 1, " MONO"}, Case{13, 3, 3, " COLOR"}, Case{9000, 2, 3, ""}}) {
        const Image img = make_image(c.width, c.height, c.planes);
        write_planes("cat", img);
        const std::string size = std::to_string(c.width) + " " + std::to_string(c.height);
        EXPECT_EQ(run("RLOAD CAT " + size + c.option), "Reading CAT...\r\n");
        ASSERT_EQ(rc_, 0);
        EXPECT_EQ(img_new().planes, c.planes);
        EXPECT_EQ(img_new().width, c.width);
        EXPECT_EQ(img_new().height, c.height);
        EXPECT_EQ(img_new().flags, 0);
        EXPECT_EQ(run("RSAVE OUT"), "Writing OUT...\r\n");
        ASSERT_EQ(rc_, 0);
        for (int p = 0; p < 3; ++p) {
            const std::string file = std::string("out") + kPlaneFiles[p];
            // A mono image must write out.r8 alone, so the absence of the other two files is
            // checked as well.
            EXPECT_EQ(std::filesystem::exists(file), p < c.planes) << file;
            if (p < c.planes) {
                EXPECT_EQ(read_file(file), img.planes[p]) << c.width << " plane " << p;
            }
            // Without the removal, the mono case would find the out.g8 and out.b8 that the colour
            // case before it wrote.
            std::filesystem::remove(file);
        }
    }
}

TEST_F(RawFormatTest, ANameWithAnExtensionNamesOneFileForEveryPlane) {
    // RLOAD reads such a file into every plane; a colour image cannot be saved into it, as its planes would
    // overwrite each other.
    const struct {
        int planes;
        const char* name;
        int rc;
        std::vector<std::string> files;
    } cases[] = {
        {1, "X.DAT", 0, {"x.dat"}},
        {3, "X.DAT", 9, {}},
        {3, "X.", 9, {}},
        {3, "X", 0, {"x.r8", "x.g8", "x.b8"}},
    };
    // A bare trailing dot counts as an extension: X. is refused for three planes just like X.DAT,
    // while X gets one file per plane. A mono image has a single plane to store, so X.DAT works
    // for it.
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.planes) + " " + c.name);
        reset_state();
        write_planes("cat", make_image(4, 2, c.planes));
        run(std::string("RLOAD CAT 4 2") + (c.planes == 1 ? " MONO" : ""));
        const std::string out = run(std::string("RSAVE ") + c.name);
        EXPECT_EQ(rc_, c.rc);
        if (c.rc) {
            EXPECT_EQ(out,
                      "A color image needs a file for each plane: give the name without an extension.\r\n"
                      "Error: Illegal parameter values.\r\n");
        }
        // These are the names the cases could plausibly create, including x without an extension,
        // so a refused save that had already opened its output would be caught here.
        for (const char* f : {"x", "x.", "x.dat", "x.r8", "x.g8", "x.b8"}) {
            const bool written = std::find(c.files.begin(), c.files.end(), f) != c.files.end();
            EXPECT_EQ(std::filesystem::exists(f), written) << f;
            std::filesystem::remove(f);
        }
    }
}

TEST_F(RawFormatTest, PlanesAreReadFromPicDir) {
    std::filesystem::create_directory("pics");
    write_planes("pics/cat", make_image(4, 2, 3));
    // The setting is in upper case, as SET would store it, while the directory is pics: the
    // directory part is matched without regard to case too.
    std::strcpy(g_settings.picDir, "PICS");
    EXPECT_EQ(run("RL CAT 4 2"), "Reading CAT...\r\n");
    EXPECT_EQ(rc_, 0);
    EXPECT_EQ(img_new().planes, 3);
}

TEST_F(RawFormatTest, NameWithExtensionReadsOneFileForEveryPlane) {
    const Bytes plane = pattern_bytes(6, 1);
    write_file("cat.dat", plane);
    run("RLOAD CAT.DAT 3 2");
    ASSERT_EQ(rc_, 0);
    run("RSAVE OUT");
    // The file holds exactly one plane of 3 x 2 bytes. Blue is the last plane read, so it matches
    // only if the reading starts again at the beginning of the file for each plane.
    EXPECT_EQ(read_file("out.b8"), plane);
}

TEST_F(RawFormatTest, SyntaxLineAndArgumentChecks) {
    // Set by hand so that the incomplete command below has something to clear.
    g_histogram.histogramValid = 1;
    EXPECT_EQ(run("RLOAD CAT 320"), "Syntax is [R]LOAD <filename> <width> <height> [COLOR | MONO].\r\n");
    // A command that only prints its syntax line still counts as successful: the result is 0, not
    // an error code.
    EXPECT_EQ(rc_, 0);
    EXPECT_EQ(g_histogram.histogramValid, 0); // cleared whatever follows
    EXPECT_EQ(run("RSAVE"), "Syntax is [R]SAVE <filename>.\r\n");
    write_planes("cat", make_image(2, 2, 1));
    // A surplus argument brings a warning ahead of the reading message, and the load goes on.
    EXPECT_EQ(run("RLOAD CAT 2 2 MONO X"), "Warning: Command arguments ignored.\r\nReading CAT...\r\n");
    EXPECT_EQ(run("RSAVE OUT X"), "Warning: Command arguments ignored.\r\nWriting OUT...\r\n");
}

TEST_F(RawFormatTest, BadSizesAreRefusedBeforeAnythingChanges) {
    // Some of these would look usable after narrowing to 16 bits: 70000 would become 4464 and -5
    // would become 65531. The range must be checked on the full value. 0.9 is refused as well,
    // since no whole pixel is left of it.
    for (const char* size : {"0 200", "320 0", "0.9 5", "-5 5", "5 -1", "65536 5", "5 70000", "X Y"}) {
        EXPECT_EQ(run(std::string("RLOAD CAT ") + size), "Error: Illegal parameter values.\r\n") << size;
        EXPECT_EQ(rc_, 9);
        EXPECT_EQ(img_new().planes, 0);
        EXPECT_STREQ(img_new().roleName, "NEW");
        // NEW starts out as records[1]. A rotation of the buffers would move it to another record,
        // so the unchanged address shows that none took place.
        EXPECT_EQ(&img_new(), &g_images.records[1]);
    }
}

TEST_F(RawFormatTest, MissingPlaneFileLeavesTheBuffersAlone) {
    const Image img = make_image(3, 3, 1);
    write_planes("cat", img);
    run("RLOAD CAT 3 3 M");
    ASSERT_EQ(rc_, 0);
    // CAT.G8 is missing: every plane file is opened before the buffers rotate, so nothing changes.
    EXPECT_EQ(run("RLOAD CAT 3 2"), "Reading CAT...\r\nError: File not found.\r\n");
    EXPECT_EQ(rc_, 10);
    // The height is still 3 from the first load, not the 2 of the failed one, and OLD is still
    // empty, which it would not be had the mono image been rotated into it.
    EXPECT_EQ(img_new().height, 3);
    EXPECT_EQ(img_new().planes, 1);
    EXPECT_EQ(img_old().planes, 0);
    run("RSAVE OUT");
    EXPECT_EQ(read_file("out.r8"), img.planes[0]);
}

TEST_F(RawFormatTest, ShortFilesEndEarlyOrReadAsZeros) {
    // Two whole lines and one byte of the third: the third line is taken, padded with zeros.
    write_file("cat.r8", Bytes{1, 2, 3, 4, 5, 6, 7});
    run("RLOAD CAT 3 3 MONO");
    ASSERT_EQ(rc_, 0);
    run("RSAVE OUT");
    EXPECT_EQ(read_file("out.r8"), (Bytes{1, 2, 3, 4, 5, 6, 7, 0, 0}));
    // A fourth line of which nothing can be read ends the load.
    EXPECT_EQ(run("RLOAD CAT 3 4 MONO"),
              "Reading CAT...\r\nError: Unexpected end of file.\r\nWarning: Open files were closed.\r\n");
    // Unlike a missing file, this fails when the planes are already open and being read, hence the
    // extra warning about closed files and a different code, 4 instead of 10.
    EXPECT_EQ(rc_, 4);
}

TEST_F(RawFormatTest, SaveRefusesEmptyOrPendingImage) {
    EXPECT_EQ(run("RSAVE OUT"), "Error: Image buffer empty.\r\n");
    EXPECT_EQ(rc_, 7);
    write_planes("cat", make_image(2, 2, 1));
    run("RLOAD CAT 2 2 MONO");
    // The flag is raised on a loaded image, so the refusal can only come from the pending
    // transform and not from an empty buffer.
    g_point.transformPending = 1;
    EXPECT_EQ(run("RSAVE OUT"), "Error: Point transform pending; issue TRANSFORM command.\r\n");
    EXPECT_FALSE(std::filesystem::exists("out.r8"));
}

TEST_F(RawFormatTest, MappedImageSavesItsIndexPlane) {
    const Bytes pixels = pattern_bytes(12, 3);
    // All palette bytes are 1, so every index stands for the same colour. Had the save turned
    // indexes into colours, the output would be uniform and could not equal the pixels.
    write_file("pic.vmg", rix_file(4, 3, Bytes(768, 1), pixels));
    std::strcpy(g_settings.fileFormat, "RIX");
    run("LOAD PIC");
    ASSERT_EQ(rc_, 0);
    run("RSAVE OUT");
    EXPECT_EQ(read_file("out.r8"), pixels);
    EXPECT_FALSE(std::filesystem::exists("out.g8"));
}

// A full disk while saving is a failed save, also when the loss shows only as the file is closed.
TEST_F(RawFormatTest, SaveOnFullDiskReturnsFileError) {
    struct Case {
        uint16_t width;
        uint16_t height;
        long limit;
    };
    // The first image has 4000 bytes, few enough to wait in a stream buffer until the file is
    // closed. The second has 40000 and passes its limit of 20000 halfway through. Both ways of
    // losing data must end in the same code, 3.
    for (const Case c : {Case{100, 40, 1000}, Case{1000, 40, 20000}}) {
        write_planes("cat", make_image(c.width, c.height, 1));
        run("RLOAD CAT " + std::to_string(c.width) + " " + std::to_string(c.height) + " MONO");
        ASSERT_EQ(rc_, 0);
        // The save runs in a child process, so neither the file size limit nor the redirected
        // standard output affects the tests that follow.
        const int rc = in_child_with_file_limit(c.limit, [] {
            const int devnull = open("/dev/null", O_WRONLY);
            dup2(devnull, STDOUT_FILENO);
            return run_line("RSAVE OUT");
        });
        EXPECT_EQ(rc, 3) << c.width;
    }
}

TEST_F(RawFormatTest, RixLoadsPaletteAndIndexes) {
    Bytes palette(768);
    // The values run from 0 to 64, one more than the largest 6-bit palette level, 63.
    for (int i = 0; i < 768; ++i)
        palette[i] = static_cast<uint8_t>(i % 65);
    palette[0] = 63;
    palette[1] = 64;
    palette[2] = 255;
    const Bytes pixels = pattern_bytes(5 * 2, 0);
    write_file("pic.vmg", rix_file(5, 2, palette, pixels));
    std::strcpy(g_settings.fileFormat, "R"); // the first format beginning with R is RIX256
    EXPECT_EQ(run("LOAD PIC"), "Reading PIC.VMG...\r\n");
    ASSERT_EQ(rc_, 0);
    // Each level is shifted left by two and cut to a byte: 63 gives 252, 64 gives 256 and so 0,
    // and 255 gives 1020 and so 252.
    EXPECT_EQ(g_palette.red[0], 252);
    EXPECT_EQ(g_palette.green[0], 0);
    EXPECT_EQ(g_palette.blue[0], 252);
    // Byte 765 is 3 x 255, the red of the last entry, as the palette is stored in triples. 765 %
    // 65 is 50, which becomes 200.
    EXPECT_EQ(g_palette.red[255], static_cast<uint8_t>((765 % 65) << 2));
    EXPECT_EQ(img_new().flags, kFlagMapped);
    EXPECT_EQ(img_new().planes, 1);
    EXPECT_EQ(read_file("gxtemp1.r8"), pixels); // NEW's record after one rotation is the first
}

TEST_F(RawFormatTest, RixRejectsBadFiles) {
    struct Case {
        const char* what;
        Bytes file;
        const char* output;
        int rc;
    };
    const Bytes palette(768, 0);
    // The 700 bytes of 1 read as a header of 257 by 257 followed by 690 palette bytes, 78 too few.
    // The short line case has 7 of its 8 pixels: RIX256 refuses a line that is partly there, where
    // RLOAD would pad it with zeros.
    const Case cases[] = {
        {"too wide", rix_file(1025, 1, palette, Bytes(1025)), "Error: Image buffer empty.\r\n", 7},
        {"no width", rix_file(0, 1, palette, Bytes{}), "Error: Image buffer empty.\r\n", 7},
        {"short header", Bytes{'R', 'I', 'X', '3', 1}, "Error: Unexpected end of file.\r\n", 4},
        {"short palette", Bytes(700, 1), "Error: Unexpected end of file.\r\n", 4},
        {"short line", rix_file(4, 2, palette, Bytes(7)), "Error: Unexpected end of file.\r\n", 4},
    };
    std::strcpy(g_settings.fileFormat, "RIX256");
    for (const Case& c : cases) {
        write_file("bad.vmg", c.file);
        EXPECT_EQ(run("LOAD BAD"),
                  std::string("Reading BAD.VMG...\r\n") + c.output + "Warning: Open files were closed.\r\n")
            << c.what;
        EXPECT_EQ(rc_, c.rc) << c.what;
    }
    // No reading message comes first here, whereas RLOAD prints its own before it finds a file
    // missing.
    EXPECT_EQ(run("LOAD NONE"), "Error: File not found.\r\n");
    EXPECT_EQ(run("LOAD"), "Syntax is LOAD <filename>\r\n");
}

TEST_F(RawFormatTest, IpReadsAllPlanesFromOneFile) {
    const Image img = make_image(6, 4, 3);
    Bytes file;
    // The planes follow each other whole, red, green, then blue, with no header. The size must
    // therefore come from the command line.
    for (const Bytes& p : img.planes)
        file.insert(file.end(), p.begin(), p.end());
    write_file("pic.ip", file);
    std::strcpy(g_settings.fileFormat, "IP");
    EXPECT_EQ(run("LOAD PIC 6 4"), "Reading PIC.IP...\r\n");
    ASSERT_EQ(rc_, 0);
    run("RSAVE OUT");
    for (int p = 0; p < 3; ++p)
        EXPECT_EQ(read_file(std::string("out") + kPlaneFiles[p]), img.planes[p]);
    // With MONO one plane is taken, although the file holds three.
    run("LOAD PIC 6 4 MONO");
    EXPECT_EQ(img_new().planes, 1);
    EXPECT_EQ(run("LOAD PIC 6 4 EXTRA WORDS"),
              "Warning: Command arguments ignored.\r\nReading PIC.IP...\r\n");
}

TEST_F(RawFormatTest, IpMissingFileLeavesBuffersAlone) {
    std::strcpy(g_settings.fileFormat, "IP");
    EXPECT_EQ(run("LOAD NONE 6 4"), "Error: File not found.\r\n");
    // NEW is still the record it was at the start, so the file was looked for before the buffers
    // were rotated.
    EXPECT_EQ(&img_new(), &g_images.records[1]);
    EXPECT_EQ(run("LOAD PIC 6"), "Syntax is LOAD <filename> <width> <height> [COLOR | MONO].\r\n");
}

TEST_F(RawFormatTest, ReadOnlyFormatsSayTheyCannotSave) {
    struct Case {
        const char* format;
        bool pending;
        bool loaded;
        int rc;
    };
    write_planes("cat", make_image(2, 2, 1));
    // The notice is printed in every case, but the result code still depends on the state of the
    // image: 7 for an empty buffer, 0 with an image loaded. The pending case has no image either
    // and yet gives 8, so a pending transform is reported ahead of an empty buffer.
    for (const Case c :
         {Case{"RIX256", false, false, 7}, Case{"IP", true, false, 8}, Case{"IP", false, true, 0}}) {
        reset_state();
        if (c.loaded) run("RLOAD CAT 2 2 M");
        g_point.transformPending = c.pending;
        std::strcpy(g_settings.fileFormat, c.format);
        const std::string text = run("SAVE X");
        // rfind with position 0 matches only at the start of the text, so whatever the command
        // prints after the notice is ignored.
        EXPECT_EQ(text.rfind("Sorry, this file operation is not implemented.\n", 0), 0u) << text;
        EXPECT_EQ(rc_, c.rc) << c.format;
        EXPECT_FALSE(std::filesystem::exists("x.r8"));
    }
}

TEST_F(RawFormatTest, FileFormatChoosesByPrefix) {
    struct Case {
        const char* value;
        int index;
    };
    // The first entry that begins with the value wins. An empty value begins every name and so
    // picks entry 0, R stops at RIX256 and RA is needed to reach RAW. GIFS is longer than GIF and
    // matches nothing.
    for (const Case c : {Case{"", 0}, Case{"G", 2}, Case{"R", 3}, Case{"RA", 4}, Case{"IP", 5},
                         Case{"GIFS", -1}, Case{"X", -1}}) {
        std::strcpy(g_settings.fileFormat, c.value);
        // The pointer difference is the index in the table, and -1 stands for no match.
        EXPECT_EQ(current_format() ? current_format() - kFormatTable : -1, c.index) << c.value;
    }
    std::strcpy(g_settings.fileFormat, "X");
    EXPECT_EQ(run("LOAD CAT"), "Error: Unrecognized file format or bad file.\r\n");
    EXPECT_EQ(run("SAVE CAT"), "Error: Unrecognized file format or bad file.\r\n");
    // With RAW chosen, LOAD takes the same arguments and prints the same message as RLOAD.
    std::strcpy(g_settings.fileFormat, "RAW");
    write_planes("cat", make_image(2, 2, 1));
    EXPECT_EQ(run("LOAD CAT 2 2 MONO"), "Reading CAT...\r\n");
    EXPECT_EQ(img_new().planes, 1);
}

} // namespace
