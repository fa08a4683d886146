/*
 * Exercises path building and the buffered file slots on real files in a scratch directory. A
 * reader calls fs_read and finds the record at fs_current; a writer fills fs_current first and
 * then commits the bytes with fs_write. Written bytes stay in the caller's buffer until a flush,
 * and a replaced file shows its new content only after a close or reopen. The buffers here are
 * tiny, so a few records are enough to cross those boundaries. Tests that need a full disk run in
 * a child process with a file size limit.
 */
#include "store/file_slot.h"

#include <sys/stat.h>

#include "store_support.h"

using namespace store_test;

namespace {

struct PathCase {
    const char* directory;
    const char* name;
    const char* extension;
    const char* expected;
};

// A slash is added unless the directory is empty or already ends in a colon, slash or backslash. A
// name with a drive of its own ignores the directory, and so does one with a subdirectory. The
// extension is added only when the name has no dot, and a trailing dot counts as one.
constexpr PathCase kPathCases[] = {
    {"D:\\PICS", "CAT", "GIF", "D:\\PICS/CAT.GIF"},
    {"D:", "CAT", "GIF", "D:CAT.GIF"},
    {"", "CAT", "GIF", "CAT.GIF"},
    {"PICS/", "CAT", "GIF", "PICS/CAT.GIF"},
    {"PICS\\", "CAT", nullptr, "PICS\\CAT"},
    {"D:\\PICS", "A:\\X.Y", "GIF", "A:\\X.Y"},
    {"D:\\PICS", "SUB/CAT", "GIF", "SUB/CAT.GIF"},
    {"D:\\PICS", "CAT.", "GIF", "D:\\PICS/CAT."},
    {"./PICS.D", "CAT", "R8", "./PICS.D/CAT.R8"}, // only the name's "." counts
};

TEST(BuildPath, JoinsDirectoryNameAndExtension) {
    for (const PathCase& c : kPathCases)
        EXPECT_STREQ(build_path(c.directory, c.name, c.extension), c.expected)
            << c.directory << " + " << c.name;
}

TEST(BuildPath, ResultThatDoesNotFitIsEmpty) {
    // "/CAT.GIF" adds 8 characters, which makes kPathMax in total and leaves no room for the
    // terminating zero. The directory below is one shorter and just fits.
    const std::string dir(kPathMax - 8, 'D');
    EXPECT_STREQ(build_path(dir.c_str(), "CAT", "GIF"), "");
    // The longest path that fits is kept whole.
    const std::string fits(kPathMax - 9, 'D');
    EXPECT_EQ(std::strlen(build_path(fits.c_str(), "CAT", "GIF")), size_t{kPathMax - 1});
}

class FileSlotTest : public StoreTest {
  protected:
    // Small buffers make every refill and flush boundary happen within a few bytes.
    uint8_t buffer_[64 + 16];
};

TEST_F(FileSlotTest, EmptyOrTooLongPathIsRefused) {
    EXPECT_EQ(fs_open("", buffer_, 64, 16, kWriteMode), -1);
    const std::string longPath(kPathMax, 'x');
    EXPECT_EQ(fs_open(longPath.c_str(), buffer_, 64, 16, kWriteMode), -1);
}

TEST_F(FileSlotTest, SeventhOpenFailsAndFreedSlotIsReused) {
    static uint8_t buffers[kSlotCount + 1][80];
// GCC 12 at -O2 takes the inlined string concatenation for an overlapping copy (a false positive).
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wrestrict"
#endif
    // Slots are handed out from the lowest free number, so the index returned equals the loop
    // counter.
    for (int i = 0; i < kSlotCount; ++i)
        EXPECT_EQ(fs_open(("f" + std::to_string(i)).c_str(), buffers[i], 64, 16, kWriteMode), i);
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic pop
#endif
    EXPECT_EQ(fs_open("f6", buffers[6], 64, 16, kWriteMode), -1);
    // The lack of a slot is noticed before the file is created.
    EXPECT_FALSE(std::filesystem::exists("f6"));
    fs_close(2);
    EXPECT_EQ(fs_open("f6", buffers[6], 64, 16, kWriteMode), 2);
    // Six slots were open, yet the result is 1: it tells whether anything was open, not how many.
    EXPECT_EQ(fs_close_all(), 1);
    EXPECT_EQ(fs_close_all(), 0);
}

TEST_F(FileSlotTest, FailedOpenLeavesSlotFree) {
    EXPECT_EQ(fs_open("missing", buffer_, 64, 16, kReadMode), -1);
    // A record size of 0 is refused, and the failed open must not keep its slot.
    EXPECT_EQ(fs_open("x", buffer_, 64, 0, kWriteMode), -1);
    EXPECT_EQ(fs_close_all(), 0);
}

TEST_F(FileSlotTest, ReadHandsOutRecordsAcrossRefills) {
    const Bytes data = pattern_bytes(1000, 3);
    write_file("data", data);
    // bufferSize 64 and records of 13 bytes: records straddle every refill.
    const int slot = fs_open("DATA", buffer_, 64, 13, kReadMode);
    ASSERT_EQ(slot, 0);
    Bytes got;
    long k;
    // A count of 0 asks for one full record. 1000 bytes are 76 records of 13 and a last one of 12,
    // so the returned length must be used, not the record size.
    while ((k = fs_read(slot, 0)) > 0)
        got.insert(got.end(), fs_current(slot), fs_current(slot) + k);
    EXPECT_EQ(got, data);
    EXPECT_EQ(fs_read(slot, 13), 0);
}

TEST_F(FileSlotTest, ReadNearEndReturnsFewerThenNothing) {
    write_file("ten", pattern_bytes(10, 0));
    const int slot = fs_open("ten", buffer_, 64, 4, kReadMode);
    EXPECT_EQ(fs_read(slot, 4), 4);
    EXPECT_EQ(fs_read(slot, 4), 4);
    // 10 bytes are 4 + 4 + 2. The short count is the only sign of the end before the next call
    // returns 0.
    EXPECT_EQ(fs_read(slot, 4), 2);
    EXPECT_EQ(fs_current(slot)[1], pattern_bytes(10, 0)[9]);
    EXPECT_EQ(fs_read(slot, 4), 0);
}

TEST_F(FileSlotTest, CountAboveRecordSizeOrWrongModeFails) {
    write_file("in", pattern_bytes(100, 0));
    const int in = fs_open("in", buffer_, 64, 8, kReadMode);
    // A refused count moves nothing and returns 0, the same value as the end of the file, so a
    // caller cannot tell the two apart by the result.
    EXPECT_EQ(fs_read(in, 9), 0);
    EXPECT_EQ(fs_read(in, -1), 0);
    EXPECT_EQ(fs_write(in, 1), 0);
    EXPECT_EQ(fs_read(in, 8), 8); // the slot is still usable
    uint8_t out[80];
    const int w = fs_open("out", out, 64, 8, kWriteMode);
    EXPECT_EQ(fs_write(w, 9), 0);
    EXPECT_EQ(fs_read(w, 1), 0);
    EXPECT_EQ(fs_getc(w), -1);
    char line[8];
    EXPECT_EQ(fs_gets(line, sizeof line, w), nullptr);
    // Below the range, just past it, and a valid number whose slot is free. Each call has to check
    // for all three before using the slot.
    for (int bad : {-1, kSlotCount, 5}) {
        EXPECT_EQ(fs_read(bad, 1), 0);
        EXPECT_EQ(fs_write(bad, 1), 0);
        EXPECT_EQ(fs_getc(bad), -1);
        EXPECT_EQ(fs_seek(bad, 0), -1);
        EXPECT_EQ(fs_reopen(bad, kReadMode), -1);
        EXPECT_EQ(fs_current(bad), nullptr);
    }
}

TEST_F(FileSlotTest, GetsKeepsCarriageReturnAndDropsUnfinishedLastLine) {
    const std::string text = "ONE\r\nTWO\nA LONGER LINE\nLAST";
    write_file("t", Bytes(text.begin(), text.end()));
    const int slot = fs_open("t", buffer_, 8, 8, kReadMode);
    char line[8];
    std::vector<std::string> lines;
    // The line buffer takes 7 characters and a terminator, so the 13 characters of the third line
    // arrive as two pieces. The line feed is dropped but the carriage return stays, and LAST is
    // read but not returned, since no line feed ends it.
    while (fs_gets(line, sizeof line, slot))
        lines.push_back(line);
    EXPECT_EQ(lines, (std::vector<std::string>{"ONE\r", "TWO", "A LONGE", "R LINE"}));
    EXPECT_EQ(fs_getc(slot), -1);
}

TEST_F(FileSlotTest, GetcReadsEveryByteThenEnd) {
    write_file("b", Bytes{0, 255, 10});
    // With a buffer of 2 the third byte needs a refill. The byte 255 must come back as 255 and not
    // be confused with the -1 for the end.
    const int slot = fs_open("b", buffer_, 2, 1, kReadMode);
    EXPECT_EQ(fs_getc(slot), 0);
    EXPECT_EQ(fs_getc(slot), 255);
    EXPECT_EQ(fs_getc(slot), 10);
    EXPECT_EQ(fs_getc(slot), -1);
}

TEST_F(FileSlotTest, WriteInPlaceReachesFileAtClose) {
    const Bytes data = pattern_bytes(1000, 9);
    const int slot = fs_open("OUT.BIN", buffer_, 64, 13, kWriteMode);
    for (size_t at = 0; at < data.size(); at += 13) {
        const long n = static_cast<long>(std::min<size_t>(13, data.size() - at));
        // fs_current moves on after each write, so it is asked for again for every record.
        std::memcpy(fs_current(slot), data.data() + at, static_cast<size_t>(n));
        EXPECT_EQ(fs_write(slot, n), n);
    }
    EXPECT_EQ(fs_close(slot), 0);
    EXPECT_EQ(read_file("out.bin"), data); // created with a lower-case name
}

// Writes text through a new write slot on path and ends it as `end` says.
enum class End { close, discard, reopen };
// Returns 0 when every step went as expected and -1 otherwise, closing included. The text is fed
// in records of 16 bytes, the last one possibly shorter.
int write_through_slot(const char* path, const std::string& text, End end, uint8_t* buffer) {
    const int slot = fs_open(path, buffer, 64, 16, kWriteMode);
    if (slot < 0) return -1;
    for (size_t at = 0; at < text.size(); at += 16) {
        const long n = static_cast<long>(std::min<size_t>(16, text.size() - at));
        std::memcpy(fs_current(slot), text.data() + at, static_cast<size_t>(n));
        if (fs_write(slot, n) != n) return -1;
    }
    // Discarding gives 1 when a slot was open, which is the one written here.
    if (end == End::discard) return fs_discard_all() == 1 ? 0 : -1;
    if (end == End::reopen) {
        // Reopening ends the writing and puts the new bytes in place, so the first record can be
        // compared with the text before the slot is closed.
        if (fs_reopen(slot, kReadMode) != slot) return -1;
        const long n = fs_read(slot, 16);
        const bool same = n == static_cast<long>(std::min<size_t>(16, text.size())) &&
                          std::memcmp(fs_current(slot), text.data(), static_cast<size_t>(n)) == 0;
        return fs_close(slot) == 0 && same ? 0 : -1;
    }
    return fs_close(slot);
}

std::string text_of(const char* path) {
    const Bytes b = read_file(path);
    return std::string(b.begin(), b.end());
}

// A file is replaced whole or not at all: the new bytes go beside it and take its place only when all of
// them are in. It keeps its name, its rights and its owner; a link to it stays a link.
TEST_F(FileSlotTest, WriteReplacesTheFileWholeOrNotAtAll) {
    const std::string big(1000, 'n');
    struct Case {
        const char* typed;
        End end;
        const char* expected; // what Out.Bin holds afterwards
    };
    const Case kCases[] = {
        {"OUT.BIN", End::close, "new"},  {"out.bin", End::discard, "old"},  {"OUT.BIN", End::reopen, "new"},
        {"LINK.BIN", End::close, "new"}, {"LINK.BIN", End::discard, "old"},
    };
    // Each round starts again from the old content, so the outcome of one case cannot carry over
    // to the next.
    for (const Case& c : kCases) {
        write_file("Out.Bin", Bytes{'o', 'l', 'd'});
        // A newly created file would not normally get these rights, so finding them afterwards
        // shows that they were copied from the old one.
        chmod("Out.Bin", 0640);
        // Creating a link fails if the name exists, so the one from the round before has to go
        // first.
        std::filesystem::remove("link.bin");
        std::filesystem::create_symlink("Out.Bin", "link.bin");
        EXPECT_EQ(write_through_slot(c.typed, "new", c.end, buffer_), 0) << c.typed;
        EXPECT_EQ(text_of("Out.Bin"), c.expected) << c.typed;
        EXPECT_EQ(std::filesystem::status("Out.Bin").permissions(), std::filesystem::perms::owner_read |
                                                                        std::filesystem::perms::owner_write |
                                                                        std::filesystem::perms::group_read)
            << c.typed;
        EXPECT_TRUE(std::filesystem::is_symlink("link.bin")) << c.typed;
        // Nothing else is left: no new file beside the old one.
        EXPECT_EQ(std::distance(std::filesystem::directory_iterator("."), {}), 2) << c.typed;
    }
    // A new file appears only once it is whole, under its lower-case name.
    EXPECT_EQ(write_through_slot("NEW.BIN", big, End::discard, buffer_), 0);
    EXPECT_FALSE(std::filesystem::exists("new.bin"));
    EXPECT_EQ(write_through_slot("NEW.BIN", big, End::close, buffer_), 0);
    EXPECT_EQ(text_of("new.bin"), big);
    // A device is written as it is.
    EXPECT_EQ(write_through_slot("/dev/null", big, End::close, buffer_), 0);
}

TEST_F(FileSlotTest, ReplacedFileKeepsItsOwnerWhereTheUserMayGiveItAway) {
    if (geteuid() != 0) GTEST_SKIP() << "only root may leave a file to another owner";
    write_file("theirs", Bytes{'o'});
    // The process runs as root here, so user and group 1 differ from its own, and a replacement
    // that did not hand the file over would show 0.
    ASSERT_EQ(chown("theirs", 1, 1), 0);
    EXPECT_EQ(write_through_slot("THEIRS", "new", End::close, buffer_), 0);
    struct stat st;
    ASSERT_EQ(stat("theirs", &st), 0);
    EXPECT_EQ(st.st_uid, 1u);
    EXPECT_EQ(st.st_gid, 1u);
    EXPECT_EQ(text_of("theirs"), "new");
}

TEST_F(FileSlotTest, CloseTwiceOrFreeSlotDoesNothing) {
    const int slot = fs_open("c", buffer_, 64, 4, kWriteMode);
    EXPECT_EQ(fs_close(slot), 0);
    // Closing is harmless on a slot already closed, one never opened and a number out of range;
    // each gives 0, not an error.
    EXPECT_EQ(fs_close(slot), 0);
    EXPECT_EQ(fs_close(4), 0);
    EXPECT_EQ(fs_close(-3), 0);
}

TEST_F(FileSlotTest, SeekFlushesPendingBytesFirst) {
    const int slot = fs_open("s", buffer_, 64, 4, kWriteMode);
    std::memcpy(fs_current(slot), "ABCD", 4);
    fs_write(slot, 4);
    // Success returns the slot number. ABCD must reach the file at offset 0 before the position
    // moves; then xy overwrites offsets 1 and 2, giving AxyD.
    EXPECT_EQ(fs_seek(slot, 1), slot);
    std::memcpy(fs_current(slot), "xy", 2);
    fs_write(slot, 2);
    fs_close(slot);
    EXPECT_EQ(read_file("s"), (Bytes{'A', 'x', 'y', 'D'}));
    const int in = fs_open("s", buffer_, 64, 4, kReadMode);
    fs_read(in, 4);
    // Seeking back has to drop what was read ahead. From offset 2 only two bytes remain, so a
    // request for 4 returns 2.
    EXPECT_EQ(fs_seek(in, 2), in);
    EXPECT_EQ(fs_read(in, 4), 2);
    EXPECT_EQ(fs_current(in)[0], 'y');
}

// Plane offsets are line x width, which passes 4 GiB in a 65535 x 65535 plane.
TEST_F(FileSlotTest, SeekBeyondFourGigabytes) {
    // The product is taken in 64 bits because it exceeds the range of int: the offset is
    // 4,294,770,693, about twice the largest signed 32-bit value.
    const int64_t offset = int64_t{65535} * 65534 + 3;
    const int slot = fs_open("big", buffer_, 64, 4, kWriteMode);
    ASSERT_EQ(fs_seek(slot, offset), slot);
    *fs_current(slot) = 'Z';
    fs_write(slot, 1);
    fs_close(slot);
    // One byte at the offset makes the file exactly offset + 1 long; the gap before it is never
    // written.
    EXPECT_EQ(std::filesystem::file_size("big"), static_cast<uintmax_t>(offset + 1));
    const int in = fs_open("big", buffer_, 64, 4, kReadMode);
    ASSERT_EQ(fs_seek(in, offset), in);
    EXPECT_EQ(fs_getc(in), 'Z');
}

TEST_F(FileSlotTest, ReopenTurnsWrittenFileIntoReadOne) {
    const int slot = fs_open("r", buffer_, 64, 4, kWriteMode);
    std::memcpy(fs_current(slot), "WXYZ", 4);
    fs_write(slot, 4);
    // The four bytes may still be in the buffer, so reopening must write them out before it reads
    // from the start.
    ASSERT_EQ(fs_reopen(slot, kReadMode), slot);
    EXPECT_EQ(fs_read(slot, 4), 4);
    EXPECT_EQ(std::memcmp(fs_current(slot), "WXYZ", 4), 0);
    std::filesystem::remove("r");
    // With the file gone, reopening fails and gives the slot up, so the caller must not use the
    // number again.
    EXPECT_EQ(fs_reopen(slot, kReadMode), -1);
    EXPECT_EQ(fs_close_all(), 0); // the slot became free
}

TEST_F(FileSlotTest, PrivateFileIsOwnerOnlyNamedExactlyAndNeverFollowsLink) {
    // Unlike fs_open, the private form keeps the capitals when it creates a file and does not look
    // for a name in another case, so p.r8 below is not found.
    const int slot = fs_open_private("P.R8", buffer_, 64, 4, kWriteMode);
    ASSERT_GE(slot, 0);
    fs_close(slot);
    EXPECT_EQ(std::filesystem::status("P.R8").permissions() & std::filesystem::perms::all,
              std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
    EXPECT_EQ(fs_open_private("p.r8", buffer_, 64, 4, kReadMode), -1);
    write_file("victim", Bytes{1, 2, 3});
    std::filesystem::create_symlink("victim", "q.r8");
    // Opening through the link would truncate or expose the target. Both modes refuse, and the
    // three bytes of the target stay as they were.
    EXPECT_EQ(fs_open_private("q.r8", buffer_, 64, 4, kWriteMode), -1);
    EXPECT_EQ(fs_open_private("q.r8", buffer_, 64, 4, kReadMode), -1);
    EXPECT_EQ(read_file("victim"), (Bytes{1, 2, 3}));
}

// A full disk: fs_write reports the shortfall, later writes never run past the buffer, and fs_close says that
// data was lost even when the loss happened at close. Nothing replaces the file that was there.
TEST_F(FileSlotTest, ShortWriteIsReportedByWriteAndClose) {
    write_file("full", Bytes{'o', 'l', 'd'});
    // The child may write 100 bytes to a file. The static buffer belongs to it alone, and exit
    // codes 10 to 14 each name one failed check, since assertions made there would not reach the
    // parent.
    const int rc = in_child_with_file_limit(100, [] {
        static uint8_t buffer[64 + 16];
        const int slot = fs_open("full", buffer, 64, 16, kWriteMode);
        int shortfalls = 0;
        // 40 records are 640 bytes, so the limit is hit early and the loop keeps writing after the
        // first failure. Each later fs_write must return 16 or -1 while fs_current still points at
        // room for a whole record.
        for (int i = 0; i < 40; ++i) {
            std::memset(fs_current(slot), 'a' + i % 26, 16);
            const long r = fs_write(slot, 16);
            if (r == -1)
                ++shortfalls;
            else if (r != 16)
                return 10;
        }
        if (shortfalls == 0) return 11;
        // The close reports the loss again, even though a write has already done so.
        if (fs_close(slot) != -1) return 12;
        // Pending bytes lost only at close are reported too.
        const int late = fs_open("late", buffer, 64, 16, kWriteMode);
        // Seven records are 112 bytes. The first 64 fit within the limit and the other 48 are
        // still buffered, so every write succeeds and only the close can find that they do not
        // fit.
        for (int i = 0; i < 7; ++i) {
            std::memset(fs_current(late), 'b', 16);
            if (fs_write(late, 16) != 16) return 13;
        }
        return fs_close(late) == -1 ? 0 : 14;
    });
    EXPECT_EQ(rc, 0);
    // The data went beside the old file and was dropped on failure, so the old bytes remain, and
    // the name that did not exist before still does not.
    EXPECT_EQ(read_file("full"), (Bytes{'o', 'l', 'd'}));
    EXPECT_FALSE(std::filesystem::exists("late"));
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator("."), {}), 1); // no new file left
}

} // namespace
