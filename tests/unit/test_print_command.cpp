/*
 * Prints generated images with the PRINT command and checks the bytes that reach the print file or
 * the parallel port. A test loads an image, chooses printer and file with set commands, runs
 * print, and looks at the messages, at lastResult_ and at the job. split() takes a job apart into
 * header, raster transfers and tail, which are compared with the header builders, expect_lines()
 * and kTrailer. Settings such as the origin and the print position outlast a command, so tests
 * that change them depend on the order of their steps.
 */
#include "print/print_command.h"

#include <cstdlib>
#include <string>
#include <vector>

#include "ops_fixture.h"
#include "platform/printer_port.h"
#include "print/print_state.h"

namespace {

using ops_test::Bytes;
using ops_test::Picture;
using ops_test::random_picture;
using ops_test::read_file;

const std::string kTrailer = "\033*r0B\n\r\n";

// An octal escape takes at most three digits, so \0339 is the escape character followed by a 9.
// The closing \033*r1A is where split() starts to look for transfers.
std::string laserjet_header(int dpi) {
    return "\033E\033&l0e0O\033&s1C\0339\033*t" + std::to_string(dpi) + "R\033*r1A";
}

// The header itself holds \033*b0M, which begins just as a transfer does, so a search for the
// first \033*b in the whole job would stop too early.
std::string paintjet_header(int dots, int position) {
    return "\033&k0W\033*t180R\033*r" + std::to_string(dots) + "s3U\033*b0M\033&a0y" +
           std::to_string(position) + "X\033*r1A";
}

// One raster command: V sends a colour plane with more to follow for the same dot row, W sends the
// last or only plane and ends the row.
struct Transfer {
    char kind; // 'V' or 'W'
    Bytes data;
};

// A job taken apart: its header (everything before the first transfer), the transfers and what follows.
struct Job {
    std::string header;
    std::vector<Transfer> transfers;
    std::string tail;
};

// A transfer is \033*b, a count in digits, the kind, then that many bytes. For \033*b25W the
// digits give 25, W is the kind and the data starts right after it. Without any transfer the whole
// text becomes the header and the tail stays empty.
Job split(const Bytes& bytes) {
    Job job;
    const std::string all(bytes.begin(), bytes.end());
    size_t pos = all.find("\033*b", all.find("\033*r1A"));
    job.header = all.substr(0, pos);
    while (pos != std::string::npos && all.compare(pos, 3, "\033*b") == 0) {
        size_t end = pos + 3;
        while (end < all.size() && std::isdigit(static_cast<unsigned char>(all[end])))
            ++end;
        const size_t n = std::stoul(all.substr(pos + 3, end - pos - 3));
        job.transfers.push_back({all[end], Bytes(bytes.begin() + static_cast<long>(end) + 1,
                                                 bytes.begin() + static_cast<long>(end + 1 + n))});
        // Steps over the data by its count. Searching for the next \033*b could stop at raster
        // bytes that happen to look like one.
        pos = end + 1 + n;
    }
    job.tail = pos < all.size() ? all.substr(pos) : "";
    return job;
}

class PrintTest : public ops_test::OpsTest {
  protected:
    void SetUp() override {
        // GX_LPT1 is read at the first print, after the records were reset.
        unsetenv("GX_LPT1");
        OpsTest::SetUp();
    }
    void TearDown() override {
        // The port stays in use from one job to the next, so it is dropped here; otherwise a later
        // test could still print to this test's port.
        printer_port_reset();
        unsetenv("GX_LPT1");
        OpsTest::TearDown();
    }
    void printer(const char* name, const char* file = "job.prn") {
        run((std::string("set printer ") + name).c_str());
        run((std::string("set printfile ") + file).c_str());
    }
    // The LaserJet's dot rows and the PaintJet's plane rows alike: every transfer's size and kind checked.
    void expect_lines(const Job& job, int lines, const std::string& kinds, size_t n) {
        // The kinds describe one image line, which is printed as two dot rows: WW for the
        // LaserJet, VVWVVW for the three planes of the PaintJet. Fifty LaserJet lines therefore
        // make 100 transfers.
        ASSERT_EQ(job.transfers.size(), lines * kinds.size());
        for (size_t i = 0; i < job.transfers.size(); ++i) {
            EXPECT_EQ(job.transfers[i].kind, kinds[i % kinds.size()]) << i;
            EXPECT_EQ(job.transfers[i].data.size(), n) << i;
        }
        EXPECT_EQ(job.tail, kTrailer);
    }
};

// Each pixel is two dots wide, so 100 pixels make 200 dots, or 25 bytes. The line counter appears
// after each eighth line, so it stops at 48 of 50.
TEST_F(PrintTest, LaserJetJob) {
    load(random_picture(100, 50, 1, 1));
    printer("LASERJET");
    EXPECT_EQ(run("print"),
              "Printing...\r\n\rLine    8\rLine   16\rLine   24\rLine   32\rLine   40\rLine   48"
              "\rDone.    \r\n");
    EXPECT_EQ(lastResult_, 0);
    const Job job = split(read_file("job.prn"));
    EXPECT_EQ(job.header, laserjet_header(300));
    expect_lines(job, 50, "WW", 25);
}

TEST_F(PrintTest, LaserJetResolution) {
    load(random_picture(10, 2, 1, 1));
    printer("LASERJET");
    run("set dpi 150");
    run("print");
    EXPECT_EQ(split(read_file("job.prn")).header, laserjet_header(150));
}

TEST_F(PrintTest, PaintJetJob) {
    load(random_picture(100, 3, 3, 5));
    printer("PAINTJET");
    run("print");
    EXPECT_EQ(lastResult_, 0);
    const Job job = split(read_file("job.prn"));
    EXPECT_EQ(job.header, paintjet_header(200, 0));
    expect_lines(job, 3, "VVWVVW", 25);
}

// Wide images are cut at the printer's limit: 1440 dots or 180 bytes on the PaintJet, which is 720
// pixels, and 300 bytes or 1200 pixels on the LaserJet. An origin of 20 leaves 80 pixels of 100,
// so 160 dots in 20 bytes. A single pixel still takes a whole byte, though the header says 2 dots.
TEST_F(PrintTest, WidthLimitsAndOrigin) {
    const struct {
        const char* printer;
        int width, planes, xorigin;
        size_t n;
        int headerDots; // PaintJet only
    } cases[] = {
        {"PAINTJET", 1000, 3, 0, 180, 1440}, {"PAINTJET", 100, 3, 20, 20, 160}, {"PAINTJET", 1, 3, 0, 1, 2},
        {"LASERJET", 1300, 1, 0, 300, 0},    {"LASERJET", 100, 1, 20, 20, 0},   {"LASERJET", 1, 1, 0, 1, 0},
    };
    for (const auto& c : cases) {
        load(random_picture(static_cast<uint16_t>(c.width), 2, c.planes, 9));
        printer(c.printer);
        run(("set xorigin " + std::to_string(c.xorigin)).c_str());
        run("print");
        ASSERT_EQ(lastResult_, 0) << c.printer << " " << c.width;
        const Job job = split(read_file("job.prn"));
        // The LaserJet header carries no width, so there the size of the transfers is the only
        // check.
        if (c.planes == 3) {
            EXPECT_EQ(job.header, paintjet_header(c.headerDots, 0)) << c.width;
        }
        expect_lines(job, 2, c.planes == 3 ? "VVWVVW" : "WW", c.n);
    }
}

// Printing from XORIGIN is printing the image that starts at that column, past 32767 too.
TEST_F(PrintTest, OriginPrintsFromItsColumn) {
    // The second case starts at column 39990, which does not fit a signed 16-bit number, and
    // leaves 20 pixels to print.
    const struct { int width, origin; } cases[] = {{100, 20}, {40010, 39990}};
    for (const auto& c : cases)
        for (const int planes : {1, 3}) {
            const Picture full = random_picture(c.width, 6, planes, 21);
            const int rest = c.width - c.origin;
            Picture cut{static_cast<uint16_t>(rest), 6, 0, {}};
            for (const Bytes& plane : full.planes) {
                // Keeps the columns from the origin to the end of each row, which makes an image
                // that needs no origin.
                Bytes part;
                for (int y = 0; y < 6; ++y)
                    part.insert(part.end(), plane.begin() + y * c.width + c.origin,
                                plane.begin() + (y + 1) * c.width);
                cut.planes.push_back(part);
            }
            printer(planes == 3 ? "PAINTJET" : "LASERJET", "cut.prn");
            load(cut);
            run("print");
            printer(planes == 3 ? "PAINTJET" : "LASERJET", "full.prn");
            load(full);
            run(("set xorigin " + std::to_string(c.origin)).c_str());
            run("print");
            EXPECT_EQ(lastResult_, 0) << c.origin;
            // The setting would otherwise still hold when the next round prints its cut image from
            // column 0.
            run("set xorigin 0");
            EXPECT_EQ(read_file("full.prn"), read_file("cut.prn")) << planes << " " << c.origin;
        }
}

// A print without a number uses the position given last. A number is cut towards zero and kept
// within 16 bits: -12.9 becomes -12 and 99999.7 becomes 32767. Four pixels account for the 8 dots
// in the header.
TEST_F(PrintTest, PositionIsKept) {
    load(random_picture(4, 1, 3, 2));
    printer("PAINTJET");
    run("print 150");
    EXPECT_EQ(split(read_file("job.prn")).header, paintjet_header(8, 150));
    run("print");
    EXPECT_EQ(split(read_file("job.prn")).header, paintjet_header(8, 150));
    run("print 99999.7");
    EXPECT_EQ(split(read_file("job.prn")).header, paintjet_header(8, 32767));
    run("print -12.9");
    EXPECT_EQ(split(read_file("job.prn")).header, paintjet_header(8, -12));
}

// A second argument is accepted without a word; the warning starts with the third.
TEST_F(PrintTest, SurplusArgumentsWarn) {
    load(random_picture(4, 1, 3, 2));
    printer("PAINTJET");
    EXPECT_EQ(run("print 5 6"), "Printing...\r\n\rDone.    \r\n");
    EXPECT_EQ(run("print 5 6 7"), "Warning: Command arguments ignored.\r\nPrinting...\r\n\rDone.    \r\n");
}

// A bottom-up image goes out line by line in storage order, each line mirrored: the LaserJet dot by dot, the
// PaintJet pixel by pixel, each pixel's pattern kept.
TEST_F(PrintTest, BottomUpLinesAreMirrored) {
    for (const int planes : {1, 3}) {
        const char* name = planes == 3 ? "PAINTJET" : "LASERJET";
        Picture pic = random_picture(13, 4, planes, 31);
        printer(name, "ahead.prn");
        load(pic);
        run("print");
        pic.flags = kFlagBottomUp;
        printer(name, "mirrored.prn");
        load(pic);
        run("print");
        const Job ahead = split(read_file("ahead.prn"));
        const Job mirrored = split(read_file("mirrored.prn"));
        // Transfers are compared at the same index, so this also proves that the lines keep their
        // storage order and only their dots change places.
        ASSERT_EQ(ahead.transfers.size(), mirrored.transfers.size());
        // Thirteen pixels of two dots. The rows are 4 bytes long, and the 6 bits of padding at
        // their end are left out of the comparison.
        const int dots = 26;
        for (size_t t = 0; t < ahead.transfers.size(); ++t) {
            const Bytes& a = ahead.transfers[t].data;
            const Bytes& m = mirrored.transfers[t].data;
            // The leftmost dot is the highest bit of the first byte.
            auto bit = [](const Bytes& b, int i) { return (b[i / 8] >> (7 - i % 8)) & 1; };
            for (int i = 0; i < dots; ++i) {
                // On the LaserJet dot 0 comes from dot 25, a plain reversal. On the PaintJet dots
                // 0 and 1 come from 24 and 25, and dots 2 and 3 from 22 and 23: the pixels change
                // places, but the two dots of a pixel stay in order.
                const int from = planes == 1 ? dots - 1 - i : dots - 2 - (i & ~1) + (i & 1);
                ASSERT_EQ(bit(m, i), bit(a, from)) << name << " transfer " << t << " dot " << i;
            }
        }
    }
}

// A refusal counts as no error, so the result is 0 and the missing file is the proof that nothing
// was sent. PAINT stands for a name that is only the beginning of a known one.
TEST_F(PrintTest, RefusalsSendNothing) {
    const struct {
        const char* printer;
        int planes;
        uint8_t flags;
        const char* said;
    } cases[] = {
        {"PAINTJET", 1, 0,
         "Printing...\r\nImage must be in full color format for printing on the\r\nHP PaintJet.  Issue COLOR "
         "and/or UNMAP commands as\r\nneeded and print again.\r\n\rDone.    \r\n"},
        {"LASERJET", 3, 0,
         "Printing...\r\nImage must be grayscale to print on LaserJet.  Issue GRAY command,\r\nthen PRINT "
         "again.\r\n\rDone.    \r\n"},
        {"LASERJET", 1, kFlagMapped,
         "Printing...\r\nImage must be grayscale to print on LaserJet.  Issue GRAY command,\r\nthen PRINT "
         "again.\r\n\rDone.    \r\n"},
        {"PAINT", 3, 0, "Unrecognized printer type.\r\n"},
    };
    for (const auto& c : cases) {
        Picture pic = random_picture(100, 50, c.planes, 3);
        pic.flags = c.flags;
        load(pic);
        printer(c.printer);
        EXPECT_EQ(run("print"), c.said) << c.printer;
        EXPECT_EQ(lastResult_, 0);
        EXPECT_FALSE(std::filesystem::exists("job.prn")) << c.printer;
    }
}

// Printer names are matched whole and with their case.
TEST_F(PrintTest, PrinterNameMatchesExactly) {
    load(random_picture(4, 1, 1, 3));
    printer("LASERJET");
    // Written straight into the setting, so the small letters are there whatever the set command
    // does with case.
    std::strcpy(g_settings.printer, "laserjet");
    EXPECT_EQ(run("print"), "Unrecognized printer type.\r\n");
}

// The codes differ by cause: 7 for no image, 3 for a file that cannot be made, 9 for an origin
// outside the image.
TEST_F(PrintTest, Failures) {
    EXPECT_EQ(run("print"), "Error: Image buffer empty.\r\n");
    EXPECT_EQ(lastResult_, 7);
    load(random_picture(10, 2, 1, 3));
    printer("LASERJET", "nodir/job.prn");
    run("print");
    EXPECT_EQ(lastResult_, 3);
    // An origin outside the image is refused before the file is made.
    printer("LASERJET");
    // The image is 10 pixels wide, so its columns run from 0 to 9, and these are the nearest
    // values on either side.
    for (const char* origin : {"-1", "10"}) {
        run((std::string("set xorigin ") + origin).c_str());
        run("print");
        EXPECT_EQ(lastResult_, 9) << origin;
        EXPECT_FALSE(std::filesystem::exists("job.prn")) << origin;
    }
}

// A full disk ends the job with 3, whether it is met on the way or only when the file is closed.
TEST_F(PrintTest, FullDiskIsAFailure) {
    // Two lines make about a hundred bytes of raster, few enough to wait in a buffer until the
    // file is closed. Two hundred lines make 400 rows of 25 bytes, enough to meet the error while
    // printing.
    for (const int height : {2, 200}) {
        load(random_picture(100, static_cast<uint16_t>(height), 1, 3));
        printer("LASERJET", "/dev/full");
        run("print");
        EXPECT_EQ(lastResult_, 3) << height;
    }
}

TEST_F(PrintTest, ParallelPort) {
    load(random_picture(30, 5, 1, 8));
    printer("LASERJET");
    run("print");
    const Bytes expected = read_file("job.prn");
    run("set printfile");
    // With no print file the job goes to the port, and with GX_LPT1 unset there is none. This
    // failure must not stick: once the variable is set, the next print has to find the port.
    EXPECT_EQ(run("print"), "Printing...\r\nError: Miscellaneous file I/O.\r\n");
    EXPECT_EQ(lastResult_, 3);
    setenv("GX_LPT1", "lpt1.out", 1);
    run("print");
    EXPECT_EQ(lastResult_, 0);
    run("print");
    // The port is appended to, unlike a print file, which starts afresh with each job.
    Bytes twice = expected;
    twice.insert(twice.end(), expected.begin(), expected.end());
    EXPECT_EQ(read_file("lpt1.out"), twice) << "the port collects every job";
}

// Opening /dev/full succeeds and writing to it fails, so the error comes from sending the job and
// not from finding the port.
TEST_F(PrintTest, ParallelPortOutOfPaper) {
    load(random_picture(30, 5, 1, 8));
    printer("LASERJET");
    run("set printfile");
    setenv("GX_LPT1", "/dev/full", 1);
    run("print");
    EXPECT_EQ(lastResult_, 3);
}

} // namespace
