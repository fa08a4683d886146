/*
 * Exercises the image buffers and the plane files behind them. Three fixed records each own a set
 * of files while the roles OLD, NEW and TEMP move between them, so a test that follows an image
 * keeps the record's address, not its role. A step that makes an image rotates first, then
 * describes and writes NEW; UNDO swaps OLD and NEW back. Pixels pass line by line through a
 * stream's own buffer, and the tests compare the files with generated patterns. Cases that need a
 * full disk or a second process run in a child, which reports through its exit code and a captured
 * console file.
 */
#include "store/image.h"

#include "store/plane_stream.h"
#include "store_support.h"

using namespace store_test;

namespace {

class ImageStoreTest : public StoreTest {};

void set_header(ImageBuffer& b, uint8_t planes, uint16_t width, uint16_t height, uint8_t flags) {
    b.planes = planes;
    b.width = width;
    b.height = height;
    b.flags = flags;
}

// What a loader does to the buffers: rotate, then describe the new image.
int fake_load(uint8_t planes, uint16_t width, uint16_t height, uint8_t flags = 0) {
    const int rc = rotate_buffers();
    // The header is set only after a successful rotation, because img_new() then returns another
    // record; setting it earlier would overwrite the image that is about to become OLD.
    if (rc == 0) set_header(img_new(), planes, width, height, flags);
    return rc;
}

std::string buffers_text() {
    return capture_output([] { list_buffers(); });
}

TEST_F(ImageStoreTest, StartUpListsThreeEmptyBuffers) {
    EXPECT_EQ(buffers_text(), "Buffer      Size           Type     Raster\r\n"
                              "OLD         <EMPTY>\r\n"
                              "NEW         <EMPTY>\r\n"
                              "TEMP        <EMPTY>\r\n");
}

TEST_F(ImageStoreTest, ListingFollowsStorageOrderAsRolesMove) {
    // The rotation exchanges the roles of the first two records, so the first row now reads NEW
    // while the rows keep their storage order.
    ASSERT_EQ(fake_load(3, 320, 200), 0);
    EXPECT_EQ(buffers_text(), "Buffer      Size           Type     Raster\r\n"
                              "NEW         320  x 200     Color    Top-down\r\n"
                              "OLD         <EMPTY>\r\n"
                              "TEMP        <EMPTY>\r\n");
    ASSERT_EQ(fake_load(1, 40000, 7, kFlagMapped | kFlagBottomUp), 0);
    // The second load put the mapped image into the second record. Swapping NEW with TEMP gives
    // that record the role TEMP and makes the third one NEW, so the header set next appears in the
    // last row.
    ASSERT_EQ(swap_new_temp(), 0);
    set_header(img_new(), 1, 65535, 12, 0);
    EXPECT_EQ(buffers_text(), "Buffer      Size           Type     Raster\r\n"
                              "OLD         320  x 200     Color    Top-down\r\n"
                              "TEMP        40000 x 7       Mapped   Bottom-up\r\n"
                              "NEW         65535 x 12      Mono     Top-down\r\n");
}

TEST_F(ImageStoreTest, RotationCopiesCurrentHeaderAndClearsHistogram) {
    ASSERT_EQ(fake_load(3, 64, 48, kFlagBottomUp), 0);
    ImageBuffer* first = &img_new();
    g_histogram.histogramValid = 1;
    // No header is set after this rotation: NEW must already carry the 3 planes, 64 x 48 and
    // raster flag of the image that became OLD, so a command that keeps the geometry has nothing
    // to describe.
    ASSERT_EQ(rotate_buffers(), 0);
    EXPECT_EQ(&img_old(), first);
    EXPECT_STREQ(img_old().roleName, "OLD");
    EXPECT_STREQ(img_new().roleName, "NEW");
    EXPECT_EQ(img_new().planes, 3);
    EXPECT_EQ(img_new().width, 64);
    EXPECT_EQ(img_new().height, 48);
    EXPECT_EQ(img_new().flags, kFlagBottomUp);
    EXPECT_EQ(g_histogram.histogramValid, 0);
    EXPECT_STREQ(img_new().fileBase, "GXTEMP2"); // files stay with their records
}

TEST_F(ImageStoreTest, PendingTransformStopsRotation) {
    ASSERT_EQ(fake_load(1, 10, 10), 0);
    ImageBuffer* current = &img_new();
    g_point.transformPending = 1;
    g_histogram.histogramValid = 1;
    // The refusal comes before any change. The roles stay put, and the histogram counts, which
    // still belong to the current image, stay valid.
    EXPECT_EQ(rotate_buffers(), 8);
    EXPECT_EQ(&img_new(), current);
    EXPECT_EQ(g_histogram.histogramValid, 1);
}

TEST_F(ImageStoreTest, UndoTwiceLeavesBuffersAsTheyWere) {
    ASSERT_EQ(fake_load(1, 10, 20), 0);
    ASSERT_EQ(fake_load(3, 30, 40), 0);
    const std::string before = buffers_text();
    swap_old_new();
    EXPECT_EQ(img_new().width, 10); // headers stay with their records
    EXPECT_EQ(img_old().width, 30);
    // The exchange is its own inverse, so a second UNDO works as a redo.
    swap_old_new();
    EXPECT_EQ(buffers_text(), before);
}

TEST_F(ImageStoreTest, TwoImageStepsLeaveInputsInOldAndTemp) {
    ASSERT_EQ(fake_load(1, 5, 5), 0); // image A
    ASSERT_EQ(fake_load(1, 5, 5), 0); // image B, A is now OLD
    ImageBuffer* a = &img_old();
    ImageBuffer* b = &img_new();
    ASSERT_EQ(same_geometry(), 1);
    // After the rotation alone, NEW is the record that holds A, and writing the result there would
    // destroy an input. The swap with TEMP moves A out of the way and gives the result the third
    // record, so both inputs can still be read.
    ASSERT_EQ(rotate_buffers(), 0);
    ASSERT_EQ(swap_new_temp(), 0);
    EXPECT_EQ(&img_old(), b);
    EXPECT_EQ(&img_temp(), a);
    EXPECT_STREQ(img_temp().roleName, "TEMP");
    EXPECT_EQ(img_new().width, 5); // the result's record took TEMP's header
}

TEST_F(ImageStoreTest, SameGeometryIgnoresMappedBitOnly) {
    set_header(img_old(), 1, 8, 9, kFlagMapped);
    set_header(img_new(), 1, 8, 9, 0);
    EXPECT_EQ(same_geometry(), 1);
    set_header(img_new(), 1, 8, 9, kFlagBottomUp);
    std::string text = capture_output([] { EXPECT_EQ(same_geometry(), 0); });
    EXPECT_EQ(text, "To perform this operation, images in both buffers must be of same\r\n"
                    "size, depth, and raster direction.  Use CLIP, RESCALE, REVERSE, GRAY\r\n"
                    "and/or COLOR as necessary to accomplish this.\r\n");
    // Both images are mapped here, so it is the plane count alone, 3 against 1, that makes them
    // differ.
    set_header(img_new(), 3, 8, 9, kFlagMapped);
    EXPECT_EQ(same_geometry(), 0);
}

TEST_F(ImageStoreTest, PaletteStartsAsGreyRamp) {
    // One entry is spoilt first; otherwise a reset that did nothing would pass on the ramp set at
    // start-up.
    g_palette.red[7] = 0;
    palette_reset();
    for (int i = 0; i < 256; ++i) {
        EXPECT_EQ(g_palette.red[i], i);
        EXPECT_EQ(g_palette.green[i], i);
        EXPECT_EQ(g_palette.blue[i], i);
    }
}

TEST_F(ImageStoreTest, PlanePathsLiveInTempDir) {
    std::strcpy(g_settings.tempDir, "T");
    EXPECT_STREQ(plane_path(img_new(), 0), "T/gxtemp2.r8");
    EXPECT_STREQ(plane_path(img_temp(), 2), "T/gxtemp3.b8");
    // Planes are numbered 0 to 2; a number beyond them gives an empty path, not a null pointer.
    EXPECT_STREQ(plane_path(img_old(), 3), "");
}

// Writes a plane through a stream, line by line, and reads it back; the contents are checked against the
// file.
void write_plane(const ImageBuffer& b, int plane, uint8_t seed) {
    PlaneStream* s = ps_open(plane, b, kWriteMode);
    // A fatal assertion leaves only this helper, so the calling test goes on and meets the failure
    // again when it compares the file.
    ASSERT_NE(s, nullptr);
    for (uint32_t line = 0; line < b.height; ++line) {
        // The seed grows by one with each line and wraps at 256, so a line written twice or in the
        // wrong place shows up in the comparison.
        const Bytes row = pattern_bytes(b.width, static_cast<uint8_t>(seed + line));
        std::memcpy(s->data, row.data(), row.size());
        ASSERT_EQ(ps_write_line(s), static_cast<long>(b.width));
    }
    ps_close(s);
}

struct StreamCase {
    uint16_t width;
    uint16_t height;
};

TEST_F(ImageStoreTest, LinesOfAnyWidthStream) {
    // The widths cover a single byte, both sides of 8192 and the largest value a uint16_t holds.
    for (const StreamCase c :
         {StreamCase{1, 3}, StreamCase{8192, 2}, StreamCase{8193, 3}, StreamCase{65535, 3}}) {
        set_header(img_new(), 1, c.width, c.height, 0);
        write_plane(img_new(), 0, 5);
        mem_reset();
        Bytes expected;
        for (uint32_t line = 0; line < c.height; ++line) {
            const Bytes row = pattern_bytes(c.width, static_cast<uint8_t>(5 + line));
            expected.insert(expected.end(), row.begin(), row.end());
        }
        EXPECT_EQ(read_file("gxtemp2.r8"), expected) << c.width;
        PlaneStream* s = ps_open(0, img_new(), kReadMode);
        ASSERT_NE(s, nullptr);
        for (uint32_t line = 0; line < c.height; ++line) {
            ASSERT_EQ(ps_read_line(s), c.width);
            EXPECT_EQ(std::memcmp(s->data, expected.data() + size_t{line} * c.width, c.width), 0);
        }
        // Reading has reached the end of the plane, so this seek goes backwards. With three lines
        // of 8193 bytes the last one starts at offset 16386, and the next read must deliver it
        // again.
        ASSERT_EQ(ps_seek_line(s, c.height - 1), s->slot);
        ps_read_line(s);
        EXPECT_EQ(std::memcmp(s->data, expected.data() + (size_t{c.height} - 1) * c.width, c.width), 0);
        ps_close(s);
        // The reset follows the close because an open stream still uses its block in the arena;
        // each width then starts with the whole arena.
        mem_reset();
    }
}

// The file write_plane makes.
Bytes plane_of(uint16_t width, uint16_t height, uint8_t seed) {
    Bytes all;
    for (uint32_t line = 0; line < height; ++line) {
        const Bytes row = pattern_bytes(width, static_cast<uint8_t>(seed + line));
        all.insert(all.end(), row.begin(), row.end());
    }
    return all;
}

// A command that fails after the rotation leaves in NEW what it wrote and nothing older: planes it wrote
// keep their rows, planes it did not write read as zeros, and a NEW it wrote nothing into is empty. A
// command that succeeds, or fails before rotating, changes nothing. UNDO always finds the previous image.
TEST_F(ImageStoreTest, FailureAfterTheRotationLeavesOnlyWhatWasWritten) {
    struct Case {
        bool rotates;
        uint8_t writes; // planes the command writes, a bit each
        bool fails;
        uint8_t planes; // what NEW then holds
    };
    // Bit p of the mask stands for plane p: 0b101 writes planes 0 and 2 and leaves a gap at plane
    // 1. The last two rows are the controls, a command that succeeds and one that fails before it
    // rotates.
    const Case kCases[] = {
        {true, 0, true, 0},     {true, 0b001, true, 3},  {true, 0b101, true, 3},
        {true, 0b111, true, 3}, {true, 0b001, false, 3}, {false, 0, true, 3},
    };
    for (const Case& c : kCases) {
        reset_state();
        ASSERT_EQ(fake_load(3, 4, 2), 0); // the older image, into the record that NEW will take
        for (int p = 0; p < 3; ++p)
            write_plane(img_new(), p, 10);
        ASSERT_EQ(fake_load(3, 4, 2), 0); // the previous image
        for (int p = 0; p < 3; ++p)
            write_plane(img_new(), p, 20);
        // The value returned here must be handed back to images_command_end, which settles what
        // NEW may keep once the outcome is known.
        const bool enclosing = images_command_begin();
        if (c.rotates) {
            ASSERT_EQ(fake_load(3, 4, 2), 0);
        }
        for (int p = 0; p < 3; ++p)
            if (c.writes & (1u << p)) write_plane(img_new(), p, 30);
        images_command_end(enclosing, c.fails);
        const ImageBuffer& made = img_new();
        EXPECT_EQ(made.planes, c.planes);
        for (int p = 0; p < made.planes; ++p) {
            // Written: the command's rows. Not written: zeros after a failure, else what the files held.
            const Bytes expected = !c.rotates             ? plane_of(4, 2, 20)
                                   : c.writes & (1u << p) ? plane_of(4, 2, 30)
                                   : c.fails              ? Bytes{}
                                                          : plane_of(4, 2, 10);
            // The three seeds tell where a row came from: 10 is the older image, 20 the previous
            // one, 30 the command. After a failure an unwritten plane must have no bytes left from
            // seed 10, while after a success those bytes stay.
            EXPECT_EQ(read_file(plane_path(made, p)), expected) << int{c.writes} << " plane " << p;
        }
        // Without a rotation OLD still holds the older image, so a swap would not bring back the
        // one with seed 20.
        if (!c.rotates) continue;
        swap_old_new(); // UNDO
        EXPECT_EQ(img_new().planes, 3);
        for (int p = 0; p < 3; ++p)
            EXPECT_EQ(read_file(plane_path(img_new(), p)), plane_of(4, 2, 20));
    }
}

TEST_F(ImageStoreTest, PlaneFileIsOwnerOnly) {
    set_header(img_old(), 1, 4, 1, 0);
    write_plane(img_old(), 0, 0);
    // The mask drops the bits above the nine permission bits; what remains must be read and write
    // for the owner, octal 600.
    EXPECT_EQ(std::filesystem::status("gxtemp1.r8").permissions() & std::filesystem::perms::all,
              std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
}

TEST_F(ImageStoreTest, ShortPlaneFileReadsOnAsZeros) {
    // The header below asks for 4 x 3 = 12 bytes but the file has 6, so it ends in the middle of
    // the second line. Each read still reports a full line of 4.
    write_file("gxtemp1.g8", Bytes{1, 2, 3, 4, 5, 6});
    set_header(img_old(), 3, 4, 3, 0);
    PlaneStream* s = ps_open(1, img_old(), kReadMode);
    ASSERT_NE(s, nullptr);
    ASSERT_EQ(ps_read_line(s), 4);
    EXPECT_EQ(std::memcmp(s->data, "\1\2\3\4", 4), 0);
    ASSERT_EQ(ps_read_line(s), 4);
    EXPECT_EQ(std::memcmp(s->data, "\5\6\0\0", 4), 0);
    ASSERT_EQ(ps_read_line(s), 4);
    EXPECT_EQ(std::memcmp(s->data, "\0\0\0\0", 4), 0);
}

TEST_F(ImageStoreTest, FailedOpenGivesArenaBlockBack) {
    set_header(img_old(), 1, 100, 1, 0);
    // The free space is taken before the open so that a block kept by the failed call would show
    // as a difference.
    const uint32_t free = mem_free_bytes();
    EXPECT_EQ(ps_open(0, img_old(), kReadMode), nullptr); // no plane file yet
    EXPECT_EQ(mem_free_bytes(), free);
    // A header without planes or size is refused even for writing, where a missing file would be
    // no obstacle.
    set_header(img_old(), 0, 0, 0, 0);
    EXPECT_EQ(ps_open(0, img_old(), kWriteMode), nullptr);
}

// The disk runs full in the middle of a plane: one warning, and that line and every later one fail, so the
// command stops with a file error instead of ending with a cut image.
TEST_F(ImageStoreTest, OutOfSpaceWarnsOnceAndFailsEveryLineFromThere) {
    const std::string out = (dir_ / "console").string();
    // The plane needs 1000 x 200 = 200000 bytes and the limit is 50000, so writing has to fail
    // part of the way. Each non-zero result names the check that failed, since the child's outcome
    // reaches the parent only as this number.
    const int rc = in_child_with_file_limit(50000, [&out] {
        const int fd = open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        dup2(fd, STDOUT_FILENO);
        std::strcpy(g_settings.tempDir, ".");
        set_header(img_new(), 1, 1000, 200, 0);
        PlaneStream* s = ps_open(0, img_new(), kWriteMode);
        if (!s) return 10;
        int written = 0;
        for (int line = 0; line < 200; ++line) {
            std::memset(s->data, line, 1000);
            const long r = ps_write_line(s);
            if (r == 1000 && written == line)
                ++written;
            else if (r != 0)
                return 11;
        }
        ps_close(s);
        if (!fs_take_write_loss()) return 13;
        return written > 0 && written < 200 ? 0 : 12;
    });
    EXPECT_EQ(rc, 0);
    // The whole console text is compared, so a second warning from one of the many failed lines
    // would break the test.
    const Bytes text = read_file(out);
    EXPECT_EQ(std::string(text.begin(), text.end()),
              "\rWARNING: Out of space on .\r\nImage data will be lost.\r\n");
}

// Data that reaches the file only at close is lost there; the stream says so as well.
TEST_F(ImageStoreTest, OutOfSpaceAtCloseWarns) {
    const std::string out = (dir_ / "console").string();
    const int rc = in_child_with_file_limit(1000, [&out] {
        const int fd = open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        dup2(fd, STDOUT_FILENO);
        set_header(img_new(), 1, 100, 20, 0);
        PlaneStream* s = ps_open(0, img_new(), kWriteMode);
        if (!s) return 10;
        // The plane has 100 x 20 = 2000 bytes against a limit of 1000, yet every line must report
        // success: the stream still holds the data, and the loss comes to light only in ps_close.
        for (int line = 0; line < 20; ++line)
            if (ps_write_line(s) != 100) return 11;
        ps_close(s);
        return 0;
    });
    EXPECT_EQ(rc, 0);
    const Bytes text = read_file(out);
    EXPECT_EQ(std::string(text.begin(), text.end()),
              "\rWARNING: Out of space on \r\nImage data will be lost.\r\n");
}

// The child is a second instance: the parent holds the directory, so the child works in one of its own inside
// it, says where, and leaves nothing behind; the parent's files are untouched.
TEST_F(ImageStoreTest, SecondProcessWorksInADirectoryOfItsOwn) {
    // The parent claims the directory before the child starts; the child must find the claim held,
    // or it would use the same file names.
    images_claim_files();
    EXPECT_STREQ(plane_path(img_new(), 0), "gxtemp2.r8");
    set_header(img_new(), 1, 3, 1, 0);
    write_plane(img_new(), 0, 7);
    const Bytes ours = read_file("gxtemp2.r8");
    const std::string out = (dir_ / "console").string();
    // The limit of 1048576 bytes is far above the 3 written, so it plays no part; the helper
    // serves here only to run a second process.
    const int rc = in_child_with_file_limit(1 << 20, [&out] {
        const int fd = open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        dup2(fd, STDOUT_FILENO);
        // The child begins with a copy of the parent's state, including its claim. The reset drops
        // that copy so that the next call claims as a new instance would.
        images_reset();
        images_claim_files();
        const std::string own = ".gx" + std::to_string(getpid()) + "-";
        const std::string path = plane_path(img_new(), 0);
        // Only the start and the end of the path are fixed: the process number and a dash in
        // front, the usual file name behind. What lies between is left open.
        if (path.rfind(own, 0) != 0 || !path.ends_with("/gxtemp2.r8")) return 10;
        set_header(img_new(), 1, 3, 1, 0);
        write_plane(img_new(), 0, 1);
        if (read_file(path).size() != 3) return 11;
        const std::string dir = path.substr(0, path.find('/'));
        images_delete_files();
        return std::filesystem::exists(dir) ? 12 : 0;
    });
    EXPECT_EQ(rc, 0);
    const Bytes bytes = read_file(out);
    const std::string text(bytes.begin(), bytes.end());
    EXPECT_EQ(text.rfind("Temporary files GXTEMP1..3 are in use; using new ones in .gx", 0), 0u) << text;
    EXPECT_TRUE(text.ends_with(" instead.\r\n")) << text;
    // The child wrote the same plane of the same size with seed 1 instead of 7, so equal bytes
    // prove that it used another file.
    EXPECT_EQ(read_file("gxtemp2.r8"), ours);
    images_delete_files();
    // The captured console file lies in the same directory and has to go before the check that
    // nothing is left.
    std::filesystem::remove(out);
    EXPECT_TRUE(std::filesystem::is_empty(dir_));
}

TEST_F(ImageStoreTest, DeleteFilesRemovesEveryPlane) {
    images_claim_files();
    set_header(img_old(), 3, 2, 2, 0);
    set_header(img_temp(), 1, 2, 2, 0);
    for (int p = 0; p < 3; ++p)
        write_plane(img_old(), p, 0);
    write_plane(img_temp(), 0, 0);
    // Seeing a plane file here gives the final check its meaning: an empty directory then proves
    // removal, not that nothing was written.
    EXPECT_TRUE(std::filesystem::exists("gxtemp1.b8"));
    images_delete_files();
    EXPECT_TRUE(std::filesystem::is_empty(dir_));
}

} // namespace
