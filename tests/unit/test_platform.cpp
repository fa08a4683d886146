/*
 * Checks a DOS-style layer over POSIX: files by handle, wildcard search, buffered standard output,
 * line and key input, ticks, memory pages, child programs and termination by signal. The file
 * tests work in a new tree under /tmp, and results are compared with the real names and contents
 * through std::filesystem rather than through the layer itself. Several tests change state of the
 * whole process, such as the umask, a standard descriptor or GX_KEYS, and it has to be put back
 * before the next test runs. Where a signal must end the process, EXPECT_EXIT does it in a child.
 */
#include "platform/dos.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <string>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>
#include <vector>

#include "platform/dos_stdout.h"
#include "platform/wildcard.h"

namespace {

namespace fs = std::filesystem;

std::string read_file(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void write_file(const fs::path& path, const std::string& text) {
    std::ofstream out(path, std::ios::binary);
    out << text;
}

// The iterator gives no fixed order and leaves out "." and ".." but not other names with a leading
// dot, so a forgotten temporary file would show up here. The sort is by byte, capitals first.
std::vector<std::string> names_in(const fs::path& dir) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(dir))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// lstat looks at a link itself and not at its target. The mask drops the file type and keeps the
// permission, set-id and sticky bits; 0 stands for a failed lookup.
mode_t mode_of(const fs::path& path) {
    struct stat st;
    if (lstat(path.c_str(), &st) != 0) return 0;
    return st.st_mode & 07777;
}

// A fresh directory under /tmp with a small tree of mixed-case names:
//   Pics/Sub/Cat.Gif   "meow"
//   Pics/Dog.TGA       "woof"
class PlatformFiles : public ::testing::Test {
  protected:
    void SetUp() override {
        // mkdtemp writes the final name into this array, so it cannot be a string literal. The
        // directory it makes is open to its owner alone, as the private-file tests need.
        char pattern[] = "/tmp/gx-platform-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        root_ = pattern;
        fs::create_directories(root_ / "Pics" / "Sub");
        write_file(root_ / "Pics" / "Sub" / "Cat.Gif", "meow");
        write_file(root_ / "Pics" / "Dog.TGA", "woof");
        // A fixed mask makes the expected modes independent of the shell that started the tests.
        oldMask_ = umask(022);
    }
    void TearDown() override {
        umask(oldMask_);
        fs::remove_all(root_);
    }
    // The temporary root joined to a DOS-style tail such as "PICS\\SUB\\CAT.GIF".
    std::string at(const char* tail) const { return root_.string() + "/" + tail; }

    fs::path root_;
    mode_t oldMask_ = 0;
};

// Reads in chunks until dos_read gives 0 or less, so a read error ends the text just as the end of
// the file does.
std::string read_all(int handle) {
    std::string text;
    char chunk[256];
    long n;
    while ((n = dos_read(handle, chunk, sizeof chunk)) > 0)
        text.append(chunk, static_cast<size_t>(n));
    return text;
}

TEST_F(PlatformFiles, OpensExistingFilesWhateverTheCaseOfEachComponent) {
    // Each component is looked up by itself, so one path may mix cases and both separators, and
    // "." and ".." keep their usual meaning between them.
    constexpr const char* kSpellings[] = {
        "Pics/Sub/Cat.Gif",   "PICS/SUB/CAT.GIF",  "pics/sub/cat.gif",
        "PICS\\SUB\\CAT.GIF", "pIcS\\sub/CAT.gif", "PICS\\.\\SUB\\..\\SUB\\CAT.GIF",
    };
    for (const char* spelling : kSpellings) {
        const int handle = dos_open_read(at(spelling).c_str());
        ASSERT_GT(handle, 0) << spelling;
        EXPECT_EQ(read_all(handle), "meow") << spelling;
        dos_close(handle);
    }
}

TEST_F(PlatformFiles, MissingComponentOrDirectoryIsNotOpened) {
    // The third name uses a file as a directory. The last one exists but is a directory, which
    // does not open as a file.
    constexpr const char* kMissing[] = {"PICS/NONE/CAT.GIF", "PICS/SUB/CAT.TGA", "PICS/SUB/CAT.GIF/X",
                                        "PICS/SUB"};
    for (const char* name : kMissing)
        EXPECT_EQ(dos_open_read(at(name).c_str()), -1) << name;
    EXPECT_EQ(dos_create(at("NONE\\OUT.GIF").c_str()), -1);
    EXPECT_EQ(dos_open_read(""), -1);
}

TEST_F(PlatformFiles, NewFileGetsLowerCaseNameInExistingDirectory) {
    // No entry matches OUT.GIF in any case, so the new name is put in lower case, while the
    // directories keep the spelling they have on disk. 0644 is what the mask 022 leaves of 0666.
    const int handle = dos_create(at("PICS\\SUB\\OUT.GIF").c_str());
    ASSERT_GT(handle, 0);
    EXPECT_EQ(dos_write(handle, "gif", 3), 3);
    dos_close(handle);
    EXPECT_EQ(names_in(root_ / "Pics" / "Sub"), (std::vector<std::string>{"Cat.Gif", "out.gif"}));
    EXPECT_EQ(read_file(root_ / "Pics" / "Sub" / "out.gif"), "gif");
    EXPECT_EQ(mode_of(root_ / "Pics" / "Sub" / "out.gif"), 0644u);
}

TEST_F(PlatformFiles, ExistingFileIsReplacedInPlaceAndKeepsItsName) {
    // The given spelling differs from the one on disk, so a second entry in the listing would mean
    // that the lookup before the create had failed.
    const int handle = dos_create(at("pics/sub/CAT.GIF").c_str());
    ASSERT_GT(handle, 0);
    EXPECT_EQ(dos_write(handle, "purr!", 5), 5);
    dos_close(handle);
    EXPECT_EQ(names_in(root_ / "Pics" / "Sub"), (std::vector<std::string>{"Cat.Gif"}));
    EXPECT_EQ(read_file(root_ / "Pics" / "Sub" / "Cat.Gif"), "purr!");
}

TEST_F(PlatformFiles, CaseVariantsResolveToTheFirstInByteOrder) {
    // The request below spells neither name exactly, so byte order decides: 'D' is 0x44 and 'd' is
    // 0x64.
    write_file(root_ / "Pics" / "dog.tga", "second");
    const int handle = dos_open_read(at("PICS/DOG.tga").c_str());
    ASSERT_GT(handle, 0);
    EXPECT_EQ(read_all(handle), "woof"); // "Dog.TGA" sorts before "dog.tga"
    dos_close(handle);
}

TEST_F(PlatformFiles, PrivateFileIsForTheUserAlone) {
    const int fresh = dos_create_private(at("gxtemp1.r8").c_str());
    ASSERT_GT(fresh, 0);
    dos_close(fresh);
    EXPECT_EQ(mode_of(root_ / "gxtemp1.r8"), 0600u);

    // A file left by an earlier run with wider rights is narrowed and emptied.
    write_file(root_ / "gxtemp2.r8", "old data");
    // The mode is set explicitly, so the file is certain to start wider than 0600.
    chmod((root_ / "gxtemp2.r8").c_str(), 0644);
    const int reused = dos_create_private(at("gxtemp2.r8").c_str());
    ASSERT_GT(reused, 0);
    dos_close(reused);
    EXPECT_EQ(mode_of(root_ / "gxtemp2.r8"), 0600u);
    EXPECT_EQ(fs::file_size(root_ / "gxtemp2.r8"), 0u);

    const int back = dos_open_private(at("gxtemp2.r8").c_str());
    EXPECT_GT(back, 0);
    dos_close(back);
    EXPECT_EQ(dos_delete_private(at("gxtemp2.r8").c_str()), 0);
    EXPECT_FALSE(fs::exists(root_ / "gxtemp2.r8"));
}

// Names are taken as they are: another spelling is another file, in the file system as here.
TEST_F(PlatformFiles, PrivateFilesAreNamedExactly) {
    write_file(root_ / "GXTEMP1.R8", "somebody's");
    const int handle = dos_create_private(at("gxtemp1.r8").c_str());
    ASSERT_GT(handle, 0);
    dos_close(handle);
    EXPECT_EQ(read_file(root_ / "GXTEMP1.R8"), "somebody's");
    EXPECT_EQ(fs::file_size(root_ / "gxtemp1.r8"), 0u);
    EXPECT_EQ(dos_open_private(at("Pics/dog.tga").c_str()), -1);  // Dog.TGA
    EXPECT_EQ(dos_create_private(at("PICS/new.r8").c_str()), -1); // the directory is Pics
    EXPECT_EQ(dos_delete_private(at("pics/Dog.TGA").c_str()), -1);
    EXPECT_TRUE(fs::exists(root_ / "Pics" / "Dog.TGA"));
}

TEST_F(PlatformFiles, PrivateFileIsNeverReachedThroughALinkOrInAnotherDirectory) {
    write_file(root_ / "victim", "precious");
    // Both calls must refuse the link itself; following it would empty or open the victim.
    fs::create_symlink(root_ / "victim", root_ / "gxtemp1.r8");
    EXPECT_EQ(dos_create_private(at("gxtemp1.r8").c_str()), -1);
    EXPECT_EQ(dos_open_private(at("gxtemp1.r8").c_str()), -1);
    // A hard link is a plain file to open, so refusing symbolic links does not cover it; what
    // gives it away is a link count of 2. The victim's text is checked afterwards because a
    // refusal that came after truncation would already have destroyed it.
    fs::create_hard_link(root_ / "victim", root_ / "gxtemp2.r8");
    EXPECT_EQ(dos_create_private(at("gxtemp2.r8").c_str()), -1);
    EXPECT_EQ(read_file(root_ / "victim"), "precious");
    // A directory that others may write, or that is reached through a link, is nobody's private place.
    fs::create_directory(root_ / "shared");
    // 01777 is the mode usual for /tmp. The sticky bit keeps users from deleting each other's
    // files but not from creating names, so such a directory is still refused.
    chmod((root_ / "shared").c_str(), 01777);
    EXPECT_EQ(dos_create_private(at("shared/gxtemp1.r8").c_str()), -1);
    fs::create_directory_symlink(root_ / "shared", root_ / "link");
    EXPECT_EQ(dos_create_private(at("link/gxtemp1.r8").c_str()), -1);
    EXPECT_TRUE(fs::is_empty(root_ / "shared"));
    // An ordinary create follows the link, as any program's would.
    const int handle = dos_create(at("GXTEMP1.R8").c_str());
    EXPECT_GT(handle, 0);
    dos_close(handle);
}

TEST_F(PlatformFiles, ReadSeekWriteAndSize) {
    // 100000 bytes do not fit a 16-bit count. Since 7 is odd, i * 7 runs through all 256 byte
    // values before it repeats, so data read from a wrong offset is noticed unless the error is a
    // multiple of 256.
    std::string data(100000, '\0');
    for (size_t i = 0; i < data.size(); ++i)
        data[i] = static_cast<char>(i * 7);
    const int out = dos_create(at("DATA.BIN").c_str());
    ASSERT_GT(out, 0);
    EXPECT_EQ(dos_write(out, data.data(), data.size()), 100000);
    EXPECT_EQ(dos_file_size(out), 100000);
    dos_close(out);

    const int in = dos_open_read(at("data.bin").c_str());
    ASSERT_GT(in, 0);
    char part[16];
    // dos_seek answers 0 for success, not the new position. From 99990 there are 10 bytes left, so
    // a request for 16 gives 10 and the next one gives 0.
    EXPECT_EQ(dos_seek(in, 99990), 0);
    EXPECT_EQ(dos_read(in, part, sizeof part), 10); // fewer only at the end
    EXPECT_EQ(std::string(part, 10), data.substr(99990));
    EXPECT_EQ(dos_read(in, part, sizeof part), 0);
    EXPECT_EQ(dos_seek(in, 5), 0);
    EXPECT_EQ(dos_read(in, part, 4), 4);
    EXPECT_EQ(std::string(part, 4), data.substr(5, 4));
    EXPECT_EQ(dos_seek(in, -1), -1);
    dos_close(in);
}

TEST_F(PlatformFiles, OffsetsBeyondFourGigabytes) {
    const int handle = dos_create(at("SPARSE").c_str());
    ASSERT_GT(handle, 0);
    // 5 * 2^30 is 5368709120, above 2^32; an offset cut to 32 bits would land at 1073741824
    // instead. The single byte written there leaves a hole before it, so the file takes little
    // room where the file system supports holes.
    const int64_t far = int64_t{5} << 30;
    ASSERT_EQ(dos_seek(handle, far), 0);
    EXPECT_EQ(dos_write(handle, "x", 1), 1);
    EXPECT_EQ(dos_file_size(handle), far + 1);
    dos_close(handle);
}

TEST_F(PlatformFiles, FullDiskWritesFewerBytes) {
    // On Linux, writes to /dev/full fail with "no space left". The caller sees this as a count
    // below the one it asked for, here 0, and not as a negative number.
    const int handle = dos_create("/dev/full");
    ASSERT_GT(handle, 0);
    EXPECT_EQ(dos_write(handle, "abc", 3), 0);
    EXPECT_EQ(dos_file_size(handle), -1); // a device has no size
    dos_close(handle);
}

TEST_F(PlatformFiles, HandleIsNeverAStandardOneEvenWhenTheyAreClosed) {
    // POSIX open gives the lowest free descriptor, which is 0 once standard input is closed, so
    // the layer has to move the handle above 2. Otherwise a later read of standard input would
    // take bytes from the picture. Standard input is put back before the checks, so a failed one
    // leaves it usable.
    const int savedIn = dup(STDIN_FILENO);
    close(STDIN_FILENO);
    const int handle = dos_open_read(at("PICS/DOG.TGA").c_str());
    dup2(savedIn, STDIN_FILENO);
    close(savedIn);
    EXPECT_GT(handle, 2);
    EXPECT_EQ(read_all(handle), "woof");
    dos_close(handle);
}

TEST_F(PlatformFiles, DeleteFindsTheFileWhateverItsCase) {
    // The second delete finds nothing and fails, so a repeated call can be told from a successful
    // one.
    EXPECT_EQ(dos_delete(at("PICS\\DOG.TGA").c_str()), 0);
    EXPECT_FALSE(fs::exists(root_ / "Pics" / "Dog.TGA"));
    EXPECT_EQ(dos_delete(at("PICS\\DOG.TGA").c_str()), -1);
    EXPECT_EQ(dos_delete(at("PICS\\SUB").c_str()), -1); // not a file
}

// ---- directory search ----

struct FindCase {
    const char* pattern; // below the test root
    bool directoriesToo;
    // In the order in which the search gives them, which disregards case: B.tga stands between
    // a.TGA and c.gif, where byte order would put it first.
    std::vector<std::string> expected;
};

class PlatformFind : public PlatformFiles {
  protected:
    void SetUp() override {
        PlatformFiles::SetUp();
        const fs::path d = root_ / "Pics";
        write_file(d / "a.TGA", "12345");
        write_file(d / "B.tga", "");
        write_file(d / "c.gif", "");
        write_file(d / "README", "");
        write_file(d / "x.tga.bak", "");
        mkfifo((d / "pipe.tga").c_str(), 0600);      // never listed: opening it would hang a listing
        fs::create_symlink(d / "gone", d / "z.tga"); // dangling: names nothing
        write_file(d / ".hidden.tga", "");           // hidden, as a DOS file with the hidden attribute
        // Has to stay out of the listing even when directories are asked for.
        fs::create_directory(d / ".gx77-abcdef");
    }
    // Each name is copied out before dos_find_next fills the record again. The loop runs until the
    // search ends by itself, so no dos_find_end is needed. The path string is gone once
    // dos_find_first has returned, so the search cannot lean on it later.
    std::vector<std::string> find(const char* pattern, bool directoriesToo) {
        std::vector<std::string> names;
        DosFindRecord rec;
        for (int rc = dos_find_first(at(pattern).c_str(), directoriesToo, &rec); rc == 0;
             rc = dos_find_next(&rec))
            names.push_back(rec.name);
        return names;
    }
};

TEST_F(PlatformFind, WildcardsMatchWithoutRegardToCase) {
    const FindCase kCases[] = {
        {"PICS/*.TGA", false, {"a.TGA", "B.tga", "Dog.TGA"}},
        {"pics\\*.tga", false, {"a.TGA", "B.tga", "Dog.TGA"}},
        {"PICS/*.*", false, {"a.TGA", "B.tga", "c.gif", "Dog.TGA", "README", "x.tga.bak"}},
        {"PICS/*.*", true, {".", "..", "a.TGA", "B.tga", "c.gif", "Dog.TGA", "README", "Sub", "x.tga.bak"}},
        {"PICS/*", false, {"a.TGA", "B.tga", "c.gif", "Dog.TGA", "README", "x.tga.bak"}},
        {"PICS/?.GIF", false, {"c.gif"}},
        {"PICS/???.TGA", false, {"Dog.TGA"}},
        {"PICS/README.*", false, {"README"}},
        {"PICS/SUB", true, {"Sub"}},
        {"PICS/SUB", false, {}},
        {"PICS/.", true, {"."}},
        {"PICS/.*", true, {".", ".."}},
        {"PICS/*.PPM", true, {}},
        {"NOPE/*.*", true, {}},
        {"PICS/", true, {}},
        {"PICS\\SUB\\*.*", false, {"Cat.Gif"}},
    };
    for (const FindCase& c : kCases)
        EXPECT_EQ(find(c.pattern, c.directoriesToo), c.expected) << c.pattern;
}

TEST_F(PlatformFind, RecordCarriesSizeAndAttributes) {
    DosFindRecord rec;
    // The loop below is a do-while because the first record is already filled when dos_find_first
    // succeeds.
    ASSERT_EQ(dos_find_first(at("PICS/*.*").c_str(), true, &rec), 0);
    do {
        const std::string name = rec.name;
        if (name == "a.TGA") {
            EXPECT_EQ(rec.size, 5u);
        }
        const bool directory = name == "." || name == ".." || name == "Sub";
        EXPECT_EQ(rec.attributes, directory ? kDosAttrDirectory : 0) << name;
    } while (dos_find_next(&rec) == 0);
    EXPECT_EQ(rec.search, nullptr); // the finished search released itself
    EXPECT_EQ(dos_find_next(&rec), -1);
}

TEST_F(PlatformFind, UnfinishedSearchCanBeEndedTwice) {
    DosFindRecord rec;
    ASSERT_EQ(dos_find_first(at("PICS/*.*").c_str(), false, &rec), 0);
    dos_find_end(&rec);
    // The first end has released the search, so this one must find nothing to release. A search
    // that has been ended then answers like one that has run out.
    dos_find_end(&rec);
    EXPECT_EQ(dos_find_next(&rec), -1);
}

struct WildcardCase {
    const char* pattern;
    const char* name;
    bool matches;
};

TEST(PlatformWildcard, DosRules) {
    // A final ".*" may match nothing, so "CAT.*" takes "cat" but not "cats", while "*.TGA" insists
    // on its dot. "?" stands for exactly one character. "*A*B" fails on "xaxxbx" because the last
    // x is left over. ".profile" matches here; leaving out hidden names is the work of the
    // directory search and not of the matcher.
    constexpr WildcardCase kCases[] = {
        {"*.*", "README", true},    {"*.*", ".profile", true},
        {"*.TGA", "x.tga", true},   {"*.TGA", "x.tga.bak", false},
        {"*.TGA", "tga", false},    {"CAT.*", "cat", true},
        {"CAT.*", "cat.gif", true}, {"CAT.*", "cats", false},
        {"?AT", "cat", true},       {"?AT", "at", false},
        {"*A*B*", "xaxxbx", true},  {"*A*B", "xaxxbx", false},
        {"A", "a", true},           {"", "a", false},
    };
    for (const WildcardCase& c : kCases)
        EXPECT_EQ(dos_wildcard_match(c.pattern, c.name), c.matches) << c.pattern << " vs " << c.name;
}

// ---- standard input and output ----

// Puts a file in place of a standard descriptor while it lives.
class StandardRedirect {
  public:
    // The old descriptor is duplicated before dup2 closes it, which lets the destructor bring it
    // back. After dup2 fd itself refers to the file, so the extra descriptor is closed. The mode
    // 0600 counts only when flags contain O_CREAT.
    StandardRedirect(int fd, const fs::path& file, int flags) : fd_(fd), saved_(dup(fd)) {
        const int opened = open(file.c_str(), flags, 0600);
        dup2(opened, fd);
        close(opened);
    }
    ~StandardRedirect() {
        dup2(saved_, fd_);
        close(saved_);
    }
    // A copy would restore the descriptor twice and close saved_ twice, and by then that number
    // might belong to another file.
    StandardRedirect(const StandardRedirect&) = delete;
    StandardRedirect& operator=(const StandardRedirect&) = delete;

  private:
    int fd_;
    int saved_;
};

TEST_F(PlatformFiles, StandardOutputWaitsForFlushAndKeepsOrder) {
    const fs::path file = root_ / "stdout.txt";
    const std::string big(70000, 'b');
    {
        // Text still pending from earlier tests would otherwise end up in the redirected file.
        dos_flush_stdout();
        StandardRedirect redirect(STDOUT_FILENO, file, O_WRONLY | O_CREAT | O_TRUNC);
        EXPECT_EQ(dos_write(kStdoutHandle, "a\r\n", 3), 3);
        // The file is still empty, so the three bytes are waiting in the buffer. They have to
        // leave it before the large write goes out, or the order in the file would be wrong.
        EXPECT_EQ(read_file(file), "");
        EXPECT_EQ(dos_write(kStdoutHandle, big.data(), big.size()), 70000); // larger than the buffer
        EXPECT_EQ(dos_write(kStdoutHandle, "c", 1), 1);
        // Must come before the closing brace: the destructor puts the real standard output back,
        // and a "c" still pending would go there.
        dos_flush_stdout();
    }
    EXPECT_EQ(read_file(file), "a\r\n" + big + "c");
}

TEST_F(PlatformFiles, OpenLineOfStandardOutputBecomesThePrompt) {
    const fs::path file = root_ / "stdout.txt";
    char prompt[16];
    {
        dos_flush_stdout();
        StandardRedirect redirect(STDOUT_FILENO, file, O_WRONLY | O_CREAT | O_TRUNC);
        // The 12 bytes are "Done." with two line ends (9) and the open line "GX>" (3). Taking the
        // open line writes out what stands before it and removes the prompt from the output, so
        // the file does not contain it and the caller has to show it.
        dos_write(kStdoutHandle, "Done.\r\n\r\nGX>", 12);
        EXPECT_EQ(stdout_take_open_line(prompt, sizeof prompt), 3u);
        EXPECT_STREQ(prompt, "GX>");
        EXPECT_EQ(read_file(file), "Done.\r\n\r\n");
        dos_write(kStdoutHandle, "a prompt much too long\r\n", 24);
        EXPECT_EQ(stdout_take_open_line(prompt, sizeof prompt), 0u); // nothing open after the line end
        // 22 characters and a terminator do not fit the 16 bytes of prompt, so the text stays
        // ordinary output.
        dos_write(kStdoutHandle, "a prompt much too long", 22);
        EXPECT_EQ(stdout_take_open_line(prompt, sizeof prompt), 0u); // delivered as it is
    }
    EXPECT_EQ(read_file(file), "Done.\r\n\r\na prompt much too long\r\na prompt much too long");
}

TEST_F(PlatformFiles, LinesFromInputThatIsNotATerminal) {
    const fs::path file = root_ / "input.txt";
    // The longest line that fits: 124 characters and the terminator fill the 125 bytes of buf.
    const std::string exact(124, 'e');
    // Covers CR LF, a bare LF, a CR inside a line, which is kept, and a last line that ends in CR
    // without LF. Of the 130 characters 124 are kept and the other 6 thrown away, so the next read
    // starts at "in" and not in the tail of the long line.
    write_file(file, "hello\r\n\nworld\n" + exact + "\r\n" + std::string(130, 'l') + "\nin\rside\nlast\r");
    StandardRedirect redirect(STDIN_FILENO, file, O_RDONLY);
    struct Expected {
        int count;
        std::string text;
        bool truncated;
    };
    const Expected kLines[] = {
        {5, "hello", false},
        {0, "", false},
        {5, "world", false},
        {124, exact, false},
        {124, std::string(124, 'l'), true},
        {7, "in\rside", false},
        {4, "last", false},
    };
    char buf[125];
    for (const Expected& e : kLines) {
        // Starts as the opposite of the expected value, so the call has to set the flag in both
        // cases to pass.
        bool truncated = !e.truncated;
        EXPECT_EQ(dos_read_line(buf, sizeof buf, &truncated), e.count) << e.text;
        EXPECT_EQ(buf, e.text);
        EXPECT_EQ(truncated, e.truncated) << e.text;
    }
    bool truncated = false;
    // The end of the input is -1, which sets it apart from an empty line with its count of 0.
    EXPECT_EQ(dos_read_line(buf, sizeof buf, &truncated), -1);
}

TEST_F(PlatformFiles, LineInputTakesNothingBeyondItsLine) {
    const fs::path file = root_ / "input.txt";
    write_file(file, "RUN X\nrest for a child\n");
    StandardRedirect redirect(STDIN_FILENO, file, O_RDONLY);
    char buf[125];
    bool truncated = false;
    EXPECT_EQ(dos_read_line(buf, sizeof buf, &truncated), 5);
    // "RUN X" and its line end are 6 bytes. A child shares this file offset, so reading ahead to
    // the end at 23 would leave it nothing to read.
    EXPECT_EQ(lseek(STDIN_FILENO, 0, SEEK_CUR), 6);
}

// ---- keyboard ----

// Scripted keys with no terminal: standard input is /dev/null, as for a script run by the test runner.
class PlatformKeys : public ::testing::Test {
  protected:
    void SetUp() override {
        saved_ = dup(STDIN_FILENO);
        const int null = open("/dev/null", O_RDONLY);
        dup2(null, STDIN_FILENO);
        close(null);
    }
    // GX_KEYS goes before the reset, so that the reset cannot lead back to the old script. The
    // keyboard state and the descriptor are shared by the whole process, and later tests need them
    // as they were.
    void TearDown() override {
        unsetenv("GX_KEYS");
        keyboard_reset();
        dup2(saved_, STDIN_FILENO);
        close(saved_);
    }
    // Setting the variable is not enough: a script already taken up stays in use until
    // keyboard_reset.
    void script(const char* keys) {
        setenv("GX_KEYS", keys, 1);
        keyboard_reset();
    }
    std::vector<int> read_keys(size_t n) {
        std::vector<int> keys;
        for (size_t i = 0; i < n; ++i)
            keys.push_back(bios_read_key());
        return keys;
    }
    int saved_ = -1;
};

TEST_F(PlatformKeys, ScriptedKeysAreParsed) {
    struct KeysCase {
        const char* keys;
        std::vector<int> expected; // followed by ESC once the script has run out
    };
    // Arrow keys come back as negative numbers, so they cannot be confused with a character: UP is
    // -72, while 'H' would be 72. Blanks around a name are dropped, and names are read without
    // regard to case, but single letters keep theirs.
    const KeysCase kCases[] = {
        {"UP,DOWN,LEFT,RIGHT,ENTER,ESC,SPACE", {-72, -80, -75, -77, 13, 27, 32}},
        {"up, Esc ,sPaCe", {-72, 27, 32}},
        {"a,Z,1,;", {'a', 'Z', '1', ';'}},
        {" ,x", {' ', 'x'}},   // a lone blank is the space bar
        {"x,,y,", {'x', 'y'}}, // empty tokens press nothing
        {"HOME,q", {'q'}},     // an unknown name is skipped
        {"", {}},
    };
    for (const KeysCase& c : kCases) {
        script(c.keys);
        std::vector<int> expected = c.expected;
        // Two, because an exhausted script answers ESC again and again, not once.
        expected.push_back(27);
        expected.push_back(27);
        EXPECT_EQ(read_keys(expected.size()), expected) << c.keys;
    }
}

TEST_F(PlatformKeys, ScriptedKeysAreNeverWaitingAndOnlyAReadTakesThem) {
    script("A,B");
    // Asking three times before the first read shows that the question does not use up the A.
    for (int i = 0; i < 3; ++i)
        EXPECT_FALSE(bios_key_waiting());
    EXPECT_EQ(bios_read_key(), 'A');
    EXPECT_FALSE(bios_key_waiting());
    EXPECT_EQ(bios_read_key(), 'B');
}

TEST_F(PlatformKeys, WithoutScriptOrTerminalAReadAnswersEscAtOnce) {
    unsetenv("GX_KEYS");
    keyboard_reset();
    EXPECT_FALSE(bios_key_waiting());
    // /dev/null is at its end at once, so a read that waited for a key would hang here instead of
    // giving 27.
    EXPECT_EQ(read_keys(3), (std::vector<int>{27, 27, 27}));
}

TEST_F(PlatformKeys, ScriptIsReadOnceUntilReset) {
    script("A,B");
    EXPECT_EQ(bios_read_key(), 'A');
    setenv("GX_KEYS", "X", 1); // a change of the environment does not disturb a running script
    EXPECT_EQ(bios_read_key(), 'B');
    keyboard_reset();
    EXPECT_EQ(bios_read_key(), 'X');
}

// ---- timer, memory, child programs, signals ----

TEST(PlatformTimer, TicksAdvanceAboutEighteenTimesASecond) {
    // The bound of 4 lies below the expected 5.45 because start may fall anywhere within a tick.
    // There is no upper bound, since a busy machine may sleep longer. The unsigned difference
    // stays right even if the counter wraps at 2^32.
    const uint32_t start = bios_ticks();
    const timespec pause{0, 300 * 1000 * 1000};
    nanosleep(&pause, nullptr);
    const uint32_t elapsed = bios_ticks() - start;
    EXPECT_GE(elapsed, 4u); // 0.3 s is 5.45 ticks
}

TEST(PlatformMemory, DiscardedRangeReadsAsZerosAndTheRestIsKept) {
    // 64 MiB are reserved, but the fill below covers 12 pages, enough for the discarded range and
    // its neighbours.
    constexpr size_t kBytes = size_t{1} << 26;
    uint8_t* block = static_cast<uint8_t*>(dos_reserve_block(kBytes));
    ASSERT_NE(block, nullptr);
    const size_t page = static_cast<size_t>(sysconf(_SC_PAGESIZE));
    // With pages of 4096 bytes the range runs from 12388 to 36881. Pages 4 to 8 lie wholly inside
    // it; pages 3 and 9 are shared with bytes that must survive, so dropping whole pages cannot be
    // the complete answer at either end.
    const size_t from = 3 * page + 100;
    const size_t to = 9 * page + 17; // both ends inside pages
    memset(block, 0xAB, 12 * page);
    dos_discard_pages(block + from, to - from);
    EXPECT_EQ(block[from - 1], 0xAB);
    EXPECT_EQ(block[to], 0xAB);
    EXPECT_TRUE(std::all_of(block + from, block + to, [](uint8_t b) { return b == 0; }));
    // No whole page lies in this range, so bytes 5 to 14 have to be cleared one by one, with 4 and
    // 15 left alone.
    dos_discard_pages(block + 5, 10); // within one page
    EXPECT_EQ(block[4], 0xAB);
    EXPECT_EQ(block[5], 0);
    EXPECT_EQ(block[14], 0);
    EXPECT_EQ(block[15], 0xAB);
    block[kBytes - 1] = 1; // the far end is usable
}

// The argument list must end in a null pointer, as for the exec functions. argv is taken by value,
// so the addition does not reach the caller, and data() is read after push_back because that may
// move the array.
int spawn(const char* program, std::vector<const char*> argv) {
    argv.push_back(nullptr);
    return dos_spawn(program, argv.data());
}

TEST(PlatformSpawn, ExitCodesAndStartFailures) {
    // Three kinds of result share one int: the exit code of the child, 128 plus the signal number
    // when a signal ended it (137 for signal 9), as shells report it, and a negative errno when it
    // could not be started. /etc/passwd exists but is not executable, hence EACCES and not ENOENT.
    EXPECT_EQ(spawn("sh", {"sh", "-c", "exit 3"}), 3);
    EXPECT_EQ(spawn("SH", {"SH", "-c", "exit 0"}),
              0); // found whatever the case, as the tokenizer upper-cases
    EXPECT_EQ(spawn("/BIN/SH", {"/BIN/SH", "-c", "exit 4"}), 4);
    EXPECT_EQ(spawn("sh", {"sh", "-c", "kill -9 $$"}), 128 + 9);
    EXPECT_EQ(spawn("gx-no-such-program", {"gx-no-such-program"}), -ENOENT);
    EXPECT_EQ(spawn("/etc/passwd", {"passwd"}), -EACCES);
}

TEST_F(PlatformFiles, ChildInheritsEnvironmentAndFollowsPendingOutput) {
    ASSERT_EQ(dos_setenv("GX_PLATFORM_TEST", "set by us"), 0);
    EXPECT_STREQ(dos_getenv("GX_PLATFORM_TEST"), "set by us");
    const fs::path file = root_ / "stdout.txt";
    {
        dos_flush_stdout();
        StandardRedirect redirect(STDOUT_FILENO, file, O_WRONLY | O_CREAT | O_TRUNC);
        // These six bytes are still in our buffer when the child starts. dos_spawn has to write
        // them out first, or the child's text would come before them in the file.
        dos_write(kStdoutHandle, "ours, ", 6);
        EXPECT_EQ(spawn("sh", {"sh", "-c", "printf \"$GX_PLATFORM_TEST\""}), 0);
        dos_flush_stdout();
    }
    unsetenv("GX_PLATFORM_TEST");
    EXPECT_EQ(read_file(file), "ours, set by us");
}

// The end routine takes no arguments, so the path reaches it through this global. It has to be set
// before EXPECT_EXIT, whose child starts from the values the test has set up.
std::string g_markerPath;
void delete_marker() {
    dos_delete_private(g_markerPath.c_str());
}

TEST_F(PlatformFiles, TerminationSignalRunsTheEndRoutine) {
    write_file(root_ / "gxtemp1.r8", "");
    g_markerPath = at("gxtemp1.r8");
    // The signal ends the child and the parent then looks at the disk. The expected status is an
    // ordinary exit with 128 + 15 = 143; a child killed by the signal itself would not satisfy
    // ExitedWithCode, and the end routine would not have run.
    EXPECT_EXIT(
        {
            platform_init(delete_marker);
            raise(SIGTERM);
        },
        ::testing::ExitedWithCode(128 + SIGTERM), "");
    EXPECT_FALSE(fs::exists(root_ / "gxtemp1.r8"));
}

} // namespace

namespace {

// A save that a signal ends leaves the file it was replacing as it was, and nothing beside it.
TEST_F(PlatformFiles, TerminationDuringAReplacementKeepsTheOldFile) {
    write_file(root_ / "Pics" / "Dog.TGA", "woof");
    const std::string path = at("PICS/DOG.TGA");
    // With no end routine registered, removing the unfinished file is left to the platform layer.
    // A failed create or write leaves by _exit(1), which differs from 143 and so cannot pass for a
    // good run.
    EXPECT_EXIT(
        {
            platform_init(nullptr);
            const int handle = dos_create_replacing(path.c_str());
            if (handle < 0 || dos_write(handle, "miaow", 5) != 5) _exit(1);
            raise(SIGTERM);
        },
        ::testing::ExitedWithCode(128 + SIGTERM), "");
    EXPECT_EQ(read_file(root_ / "Pics" / "Dog.TGA"), "woof");
    // names_in also lists names with a leading dot, so a leftover of the unfinished save could not
    // hide behind one.
    EXPECT_EQ(names_in(root_ / "Pics"), (std::vector<std::string>{"Dog.TGA", "Sub"}));
}

// The old file is replaced only at the commit, and not at all when the handle is discarded; one that may
// not be written is not replaced either.
TEST_F(PlatformFiles, ReplacementTakesThePlaceOfTheOldFileAtTheCommit) {
    const std::string path = at("PICS/DOG.TGA");
    const int discarded = dos_create_replacing(path.c_str());
    ASSERT_GT(discarded, 0);
    EXPECT_EQ(dos_write(discarded, "grr", 3), 3);
    // Takes the place of dos_close for a replacement that is given up. The three bytes were
    // accepted by then, so an unchanged "woof" shows that they went somewhere other than the old
    // file.
    dos_discard(discarded);
    EXPECT_EQ(read_file(root_ / "Pics" / "Dog.TGA"), "woof");
    const int committed = dos_create_replacing(path.c_str());
    ASSERT_GT(committed, 0);
    EXPECT_EQ(dos_write(committed, "grr", 3), 3);
    // Checked between write and commit, because a save that wrote straight into the old file would
    // give the same final result.
    EXPECT_EQ(read_file(root_ / "Pics" / "Dog.TGA"), "woof");
    EXPECT_EQ(dos_commit(committed), 0);
    EXPECT_EQ(read_file(root_ / "Pics" / "Dog.TGA"), "grr");
    EXPECT_EQ(names_in(root_ / "Pics"), (std::vector<std::string>{"Dog.TGA", "Sub"}));
    EXPECT_EQ(dos_create_replacing(at("PICS/SUB").c_str()), -1); // a directory
    if (geteuid() == 0) return;                                  // root may write any file
    // Putting a new file in place of an old one needs write permission for the directory, which
    // the test has, so the 0444 of the file itself must be looked at separately. Root passes such
    // permission checks, hence the early return above.
    chmod((root_ / "Pics" / "Dog.TGA").c_str(), 0444);
    EXPECT_EQ(dos_create_replacing(path.c_str()), -1);
}

} // namespace
