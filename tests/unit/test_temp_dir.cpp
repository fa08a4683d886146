// The directories of the temporary files: which one a process takes, what it refuses, what it clears away.
// Other processes are real ones (fork), since the rules are about what other processes hold.
#include "platform/dos.h"

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <string>
#include <sys/file.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

void write_file(const fs::path& path, const std::string& text) {
    std::ofstream(path, std::ios::binary) << text;
}

std::string read_file(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

mode_t mode_of(const fs::path& path) {
    struct stat st;
    return lstat(path.c_str(), &st) == 0 ? st.st_mode & 07777 : 0;
}

// A process that holds a directory's lock until it is told to end: another live instance.
class Holder {
  public:
    explicit Holder(const fs::path& dir) {
        int ready[2];
        if (pipe(ready) != 0) return;
        pid_ = fork();
        if (pid_ == 0) {
            const int fd = open(dir.c_str(), O_RDONLY | O_DIRECTORY);
            const char ok = fd >= 0 && flock(fd, LOCK_EX | LOCK_NB) == 0 ? 'y' : 'n';
            if (write(ready[1], &ok, 1) != 1) _exit(1);
            pause();
            _exit(0);
        }
        char ok = 'n';
        if (read(ready[0], &ok, 1) != 1) ok = 'n';
        close(ready[0]);
        close(ready[1]);
        holding_ = ok == 'y';
    }
    ~Holder() {
        if (pid_ <= 0) return;
        kill(pid_, SIGKILL);
        waitpid(pid_, nullptr, 0);
    }
    Holder(const Holder&) = delete;
    Holder& operator=(const Holder&) = delete;
    bool holding() const { return holding_; }

  private:
    pid_t pid_ = -1;
    bool holding_ = false;
};

class TempDirTest : public ::testing::Test {
  protected:
    void SetUp() override {
        char pattern[] = "/tmp/gx-tempdir-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        root_ = pattern;
    }
    void TearDown() override {
        for (int temp : claimed_)
            dos_temp_release(temp);
        fs::remove_all(root_);
    }
    int claim(const fs::path& dir) {
        const int temp = dos_temp_claim(dir.c_str());
        if (temp >= 0) claimed_.push_back(temp);
        return temp;
    }
    void release(int temp) {
        dos_temp_release(temp);
        std::erase(claimed_, temp);
    }
    fs::path root_;
    std::vector<int> claimed_;
};

TEST_F(TempDirTest, FirstTakesTheSharedNamesAndASecondGetsADirectoryOfItsOwn) {
    const int first = claim(root_);
    ASSERT_GE(first, 0);
    EXPECT_TRUE(dos_temp_shared(first));
    EXPECT_EQ(dos_temp_path(first), root_.string());

    // Held, it cannot be taken; let go, another instance takes it, and this one then works apart, in a
    // directory for it alone.
    {
        const Holder refused(root_);
        EXPECT_FALSE(refused.holding());
    }
    release(first);
    const Holder other(root_);
    ASSERT_TRUE(other.holding());
    const int second = claim(root_);
    ASSERT_GE(second, 0);
    EXPECT_FALSE(dos_temp_shared(second));
    const fs::path own = dos_temp_path(second);
    EXPECT_EQ(own.parent_path(), root_);
    EXPECT_EQ(own.filename().string().rfind(".gx" + std::to_string(getpid()) + "-", 0), 0u);
    EXPECT_EQ(mode_of(own), 0700u);
    const int handle = dos_create_private((own / "gxtemp1.r8").c_str());
    ASSERT_GT(handle, 0);
    dos_close(handle);
    release(second);
    EXPECT_FALSE(fs::exists(own)); // removed with its file
    EXPECT_TRUE(fs::is_empty(root_));
}

TEST_F(TempDirTest, TwoDirectoriesOfTheirOwnNeverShareAName) {
    const Holder other(root_);
    ASSERT_TRUE(other.holding());
    const int a = claim(root_);
    const int b = claim(root_);
    ASSERT_GE(a, 0);
    ASSERT_GE(b, 0);
    EXPECT_STRNE(dos_temp_path(a), dos_temp_path(b));
}

// A directory others may write gets the user's own private directory in it; a private directory of that name
// made by someone else, or planted as a link, is not used.
TEST_F(TempDirTest, DirectoryOthersMayWriteGetsAPrivateOneInside) {
    const fs::path shared = root_ / "shared";
    fs::create_directory(shared);
    chmod(shared.c_str(), 01777);
    const fs::path expected = shared / ("gradix-" + std::to_string(geteuid()));
    const int temp = claim(shared);
    ASSERT_GE(temp, 0);
    EXPECT_EQ(dos_temp_path(temp), expected.string());
    EXPECT_EQ(mode_of(expected), 0700u);
    EXPECT_TRUE(dos_temp_shared(temp));
    release(temp);
    EXPECT_TRUE(fs::is_directory(expected)); // kept for the next run, as the shared names are

    chmod(expected.c_str(), 0755); // widened by somebody: narrowed again
    const int again = claim(shared);
    ASSERT_GE(again, 0);
    EXPECT_EQ(mode_of(expected), 0700u);
    release(again);

    fs::remove(expected);
    fs::create_directory_symlink(root_, expected);
    EXPECT_EQ(claim(shared), kTempUnusable);
    fs::remove(expected);
    if (geteuid() != 0) GTEST_SKIP() << "a directory of another user needs root to make";
    fs::create_directory(expected);
    ASSERT_EQ(chown(expected.c_str(), 1, 1), 0);
    EXPECT_EQ(claim(shared), kTempUnusable);
}

TEST_F(TempDirTest, NamedExactlyAndOnlyWhereFilesCanBeMade) {
    fs::create_directory(root_ / "name");
    EXPECT_EQ(claim(root_ / "NAME"), kTempUnusable); // no case folding
    write_file(root_ / "file", "");
    EXPECT_EQ(claim(root_ / "file"), kTempUnusable);
    EXPECT_EQ(claim(root_ / "missing"), kTempUnusable);
    const int slashes = claim((root_ / "name").string() + "\\");
    ASSERT_GE(slashes, 0);
    EXPECT_EQ(dos_temp_path(slashes), (root_ / "name").string());
    if (geteuid() != 0) GTEST_SKIP() << "mounting a read-only file system needs root";
    const fs::path readOnly = root_ / "ro";
    fs::create_directory(readOnly);
    if (mount("tmpfs", readOnly.c_str(), "tmpfs", MS_RDONLY, "size=64k,mode=0700") != 0)
        GTEST_SKIP() << "tmpfs cannot be mounted here";
    EXPECT_EQ(claim(readOnly), kTempUnusable);
    umount(readOnly.c_str());
}

// A directory of a process's own that nobody holds any more was left by one that is gone: the next claim
// removes it and its files. One still held, or one that merely looks alike, stays.
TEST_F(TempDirTest, DirectoriesOfProcessesThatAreGoneAreRemoved) {
    const fs::path gone = root_ / ".gx4242-abcdef";
    const fs::path alive = root_ / ".gx4343-ghijkl";
    const fs::path lookalike = root_ / ".gx4444-mine";
    for (const fs::path& dir : {gone, alive, lookalike}) {
        fs::create_directory(dir);
        write_file(dir / "gxtemp1.r8", "pixels");
    }
    write_file(gone / "intpass0.tmp", "rows");
    const Holder holder(alive);
    ASSERT_TRUE(holder.holding());
    const int temp = claim(root_);
    ASSERT_GE(temp, 0);
    EXPECT_FALSE(fs::exists(gone));
    EXPECT_EQ(read_file(alive / "gxtemp1.r8"), "pixels");
    EXPECT_EQ(read_file(lookalike / "gxtemp1.r8"), "pixels");
}

TEST_F(TempDirTest, FilesMoveBetweenHeldDirectories) {
    fs::create_directory(root_ / "a");
    fs::create_directory(root_ / "b");
    const int a = claim(root_ / "a");
    const int b = claim(root_ / "b");
    ASSERT_GE(a, 0);
    ASSERT_GE(b, 0);
    write_file(root_ / "a" / "gxtemp1.r8", "pixels");
    EXPECT_EQ(dos_temp_move(a, b, "gxtemp1.r8"), 0);
    EXPECT_EQ(read_file(root_ / "b" / "gxtemp1.r8"), "pixels");
    EXPECT_FALSE(fs::exists(root_ / "a" / "gxtemp1.r8"));
    EXPECT_EQ(dos_temp_move(a, b, "gxtemp2.r8"), 0); // nothing to move
    EXPECT_EQ(dos_temp_move(a, 7, "gxtemp1.r8"), -1);
}

// The held directory is used through its descriptor: renamed away and replaced by another of the same name,
// the files still go where the claim was made.
TEST_F(TempDirTest, ReplacedDirectoryIsNotUsedInItsPlace) {
    const fs::path dir = root_ / "work";
    fs::create_directory(dir);
    const int temp = claim(dir);
    ASSERT_GE(temp, 0);
    fs::rename(dir, root_ / "moved");
    fs::create_directory(dir);
    const int handle = dos_create_private((dir / "gxtemp1.r8").c_str());
    ASSERT_GT(handle, 0);
    dos_close(handle);
    EXPECT_TRUE(fs::exists(root_ / "moved" / "gxtemp1.r8"));
    EXPECT_TRUE(fs::is_empty(dir));
}

} // namespace
