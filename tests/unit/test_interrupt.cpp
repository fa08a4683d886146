// Ctrl-C and SIGTERM against the real program: gradix runs at the prompt on a pseudo-terminal, the test types
// at it (Ctrl-C as the byte the terminal turns into SIGINT) and reads what the screen would show.
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <map>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <termios.h>
#include <thread>
#include <unistd.h>

#include "interp_fixture.h"
#include "platform/dos.h"
#include "platform/interrupt.h"
#include "pty_session.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr auto kPatience = std::chrono::seconds(60);
constexpr int kPictureSide = 200;
constexpr const char* kCtrlC = "\x03";

std::string read_file(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::string printable(const std::string& text) {
    std::string out;
    for (char c : text) {
        if (c == '\r')
            out += "\\r";
        else if (c == '\n')
            out += "\\n\n";
        else if (static_cast<unsigned char>(c) < 32)
            out += "^" + std::string(1, static_cast<char>(c + 64));
        else
            out += c;
    }
    return out;
}

// The sizes of the plane files, by name. The program replaces a plane file it rewrites by a new one, so a
// name listed a moment ago may be gone: such a file is left out.
std::map<std::string, uintmax_t> plane_sizes(const fs::path& dir) {
    std::map<std::string, uintmax_t> sizes;
    for (const auto& entry : fs::directory_iterator(dir)) {
        const std::string name = entry.path().filename().string();
        if (name.rfind("gxtemp", 0) != 0 || entry.path().extension() != ".r8") continue;
        std::error_code missing;
        const uintmax_t size = fs::file_size(entry.path(), missing);
        if (!missing) sizes[name] = size;
    }
    return sizes;
}

// gradix on a pseudo-terminal, started at its prompt in a directory of its own holding a grey picture PIC.
class InterruptTest : public ::testing::Test {
  protected:
    void SetUp() override {
        char pattern[] = "/tmp/gx-interrupt-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        dir_ = pattern;
        std::ofstream picture(dir_ / "pic.r8", std::ios::binary);
        for (int i = 0; i < kPictureSide * kPictureSide; ++i)
            picture.put(static_cast<char>(i * 7 % 251));
    }

    void TearDown() override {
        pty_.stop();
        fs::remove_all(dir_);
    }

    void start(const char* option = nullptr) {
        ASSERT_TRUE(pty_.start(nullptr, [&] {
            // The program's own line ends reach the screen unchanged, so the test sees its bytes.
            termios mode{};
            tcgetattr(STDIN_FILENO, &mode);
            mode.c_oflag &= static_cast<tcflag_t>(~ONLCR);
            tcsetattr(STDIN_FILENO, TCSANOW, &mode);
            if (chdir(dir_.c_str()) != 0) _exit(126);
            unsetenv("TMP");
            unsetenv("TMPDIR");
            setenv("INIT", dir_.c_str(), 1); // no initialisation file is found
            setenv("TERM", "dumb", 1);
            setenv("GX_VIDEO", "none", 1);
            execl(GX_GRADIX_BINARY, "gradix", "-S", option, static_cast<char*>(nullptr));
        }));
        ASSERT_TRUE(expect("GX>"));
    }

    // Reads until text has appeared since the last expect.
    bool expect(const std::string& text) {
        const auto end = Clock::now() + kPatience;
        while (pty_.screen.find(text, seen_) == std::string::npos) {
            if (Clock::now() > end || !pty_.read_some(100)) {
                ADD_FAILURE() << "waited for \"" << printable(text) << "\" after:\n"
                              << printable(pty_.screen.substr(seen_));
                return false;
            }
        }
        seen_ = pty_.screen.find(text, seen_) + text.size();
        return true;
    }

    void type(const std::string& keys) { ASSERT_TRUE(pty_.type(keys)); }

    // Types a command line and waits for the next prompt.
    void command(const std::string& line) {
        type(line + "\r");
        ASSERT_TRUE(expect(line));
        ASSERT_TRUE(expect("GX>")) << line << " gave:\n" << pty_.screen.substr(seen_);
    }

    int wait_for_end() { return pty_.wait_for_end(kPatience); }

    // The line discipline's flags, as the program left them: editing and echo are back on after a clean end.
    bool terminal_restored() const {
        termios mode{};
        if (tcgetattr(pty_.master(), &mode) != 0) return false;
        return (mode.c_lflag & ICANON) && (mode.c_lflag & ECHO);
    }

    // Starts a command and returns once it is writing its first plane file: its console text is not shown
    // before it ends, so the files tell how far it got.
    void start_writing(const std::string& line) {
        const auto before = plane_sizes(dir_);
        type(line + "\r");
        const auto end = Clock::now() + kPatience;
        while (plane_sizes(dir_) == before && Clock::now() < end)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }

    fs::path dir_;
    PtySession pty_;
    size_t seen_ = 0;
};

// The long command loads from a pipe whose writer stops after a quarter of the rows and stays: it lasts until
// Ctrl-C however fast the machine and however many threads (a pass over plane files can end before the key).
TEST_F(InterruptTest, LongCommandFailsAndUndoBringsThePreviousImageBack) {
    constexpr int kSide = 4000;
    const fs::path pipe = dir_ / "slow.r8";
    ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);
    const int writer = open(pipe.c_str(), O_RDWR | O_NONBLOCK); // open at once, without a reader
    ASSERT_GE(writer, 0);
    start();
    command("RLOAD PIC 200 200 MONO");
    command("EXPAND 4000 4000");
    command("RSAVE BEFORE");
    // The rows go in as the program takes them; a program that stops taking them ends the writing in time.
    std::thread rows([writer] {
        const std::string quarter(size_t{kSide} * kSide / 4, '\x55');
        const auto end = Clock::now() + kPatience;
        for (size_t done = 0; done < quarter.size() && Clock::now() < end;) {
            const ssize_t n = write(writer, quarter.data() + done, quarter.size() - done);
            if (n > 0)
                done += static_cast<size_t>(n);
            else
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    });
    start_writing("RLOAD SLOW 4000 4000 MONO");
    rows.join();
    type(kCtrlC);
    ASSERT_TRUE(expect("\rInterrupted.\r\n"));
    ASSERT_TRUE(expect("Warning: Open files were closed.\r\n"));
    ASSERT_TRUE(expect("GX>"));
    close(writer);
    // The expanded picture is whole; the interrupted one stopped short.
    const auto sizes = plane_sizes(dir_);
    ASSERT_EQ(sizes.size(), 2u);
    EXPECT_EQ(std::max(sizes.begin()->second, sizes.rbegin()->second), 4000u * 4000u);
    EXPECT_LT(std::min(sizes.begin()->second, sizes.rbegin()->second), 4000u * 4000u);
    command("UNDO");
    command("RSAVE AFTER");
    EXPECT_EQ(read_file(dir_ / "before.r8"), read_file(dir_ / "after.r8"));
    type("EXIT\r");
    EXPECT_EQ(wait_for_end(), 0);
}

TEST_F(InterruptTest, WaitEndsAndTheCommandFails) {
    start();
    type("PAUSE 100\r");
    // The line end after the command comes out when PAUSE starts to look at the keyboard.
    ASSERT_TRUE(expect("PAUSE 100"));
    ASSERT_TRUE(expect("\n"));
    const auto started = Clock::now();
    type(kCtrlC);
    ASSERT_TRUE(expect("\rInterrupted.\r\n"));
    EXPECT_LT(Clock::now() - started, std::chrono::seconds(50));
    ASSERT_TRUE(expect("GX>"));
}

// A help file without end (a device, or a pipe whose writer never writes) is read only until the first
// Ctrl-C, as every long command is; the program goes on.
TEST_F(InterruptTest, EndlessHelpFileStopsAtTheFirstCtrlC) {
    const fs::path pipe = dir_ / "pipe";
    ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);
    const int writer = open(pipe.c_str(), O_RDWR | O_NONBLOCK); // a writer that stays silent
    ASSERT_GE(writer, 0);
    start();
    // Whether the program has the file open: its console text shows only when the command ends.
    auto reading = [this](const std::string& file) {
        for (const auto& fd : fs::directory_iterator("/proc/" + std::to_string(pty_.pid()) + "/fd")) {
            std::error_code gone;
            if (fs::read_symlink(fd.path(), gone) == file) return true;
        }
        return false;
    };
    for (const std::string& file : {std::string("/dev/zero"), pipe.string()}) {
        command("SET HELPFILE " + file);
        type("HELP LOAD\r");
        ASSERT_TRUE(expect("HELP LOAD"));
        const auto end = Clock::now() + kPatience;
        while (!reading(file) && Clock::now() < end)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        type(kCtrlC);
        ASSERT_TRUE(expect("\rInterrupted.\r\n")) << file;
        ASSERT_TRUE(expect("GX>")) << file;
    }
    close(writer);
    type("EXIT\r");
    EXPECT_EQ(wait_for_end(), 0);
}

TEST_F(InterruptTest, AtThePromptTheLineIsDroppedForAFreshPrompt) {
    start();
    type("LIST");
    ASSERT_TRUE(expect("LIST"));
    type(kCtrlC);
    ASSERT_TRUE(expect("GX>"));
    EXPECT_EQ(pty_.screen.find("Listable items"), std::string::npos);
    // A key typed since the last Ctrl-C makes the next one a first one again. (The key must have been read:
    // the terminal throws away what is typed ahead of a Ctrl-C.)
    type(" ");
    ASSERT_TRUE(expect(" "));
    type(kCtrlC);
    ASSERT_TRUE(expect("GX>"));
    command("LIST BUFFERS");
    EXPECT_NE(pty_.screen.find("Buffer      Size"), std::string::npos);
    EXPECT_EQ(pty_.screen.find("Unrecognized command"), std::string::npos);
}

TEST_F(InterruptTest, TwiceInARowEndsTheProgramCleanly) {
    start();
    command("RLOAD PIC 200 200 MONO");
    ASSERT_FALSE(plane_sizes(dir_).empty());
    type(kCtrlC);
    ASSERT_TRUE(expect("GX>"));
    type(kCtrlC);
    EXPECT_EQ(wait_for_end(), 128 + SIGINT);
    EXPECT_TRUE(plane_sizes(dir_).empty());
    EXPECT_TRUE(terminal_restored());
}

TEST_F(InterruptTest, TerminationDuringACommandRemovesThePlaneFiles) {
    start();
    command("RLOAD PIC 200 200 MONO");
    command("EXPAND 3000 3000");
    start_writing("MEDIAN");
    pty_.signal(SIGTERM);
    EXPECT_EQ(wait_for_end(), 128 + SIGTERM);
    EXPECT_TRUE(plane_sizes(dir_).empty());
    EXPECT_TRUE(terminal_restored());
}

TEST_F(InterruptTest, TerminationAtThePromptRestoresTheTerminalAndKeepsFilesWhenAsked) {
    start("-L");
    command("RLOAD PIC 200 200 MONO");
    pty_.signal(SIGTERM);
    EXPECT_EQ(wait_for_end(), 128 + SIGTERM);
    EXPECT_TRUE(terminal_restored());
    EXPECT_EQ(plane_sizes(dir_).size(), 1u); // LEAVETEMPS
}

// Runs body in a child process with the program's signal handling, which the signals there may end; the
// end routine runs before such an end. Returns the child's exit status.
template <class Body> int run_in_child(Body body) {
    const pid_t pid = fork();
    if (pid == 0) {
        platform_init([] { _exit(90); });
        _exit(body());
    }
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// The rule for a second Ctrl-C, on the platform's own state.
TEST(InterruptState, SecondCtrlCWhileTheFirstIsPendingEnds) {
    EXPECT_EQ(run_in_child([] {
                  raise(SIGINT);
                  if (!dos_break_pending()) return 1;
                  raise(SIGINT);
                  return 2;
              }),
              90);
}

TEST(InterruptState, CtrlCRightAfterOneWasTakenEndsUnlessAKeyCameBetween) {
    EXPECT_EQ(run_in_child([] {
                  raise(SIGINT);
                  if (!dos_break_take() || dos_break_pending() || dos_break_take()) return 1;
                  break_key_typed();
                  raise(SIGINT);
                  if (!dos_break_take()) return 2;
                  raise(SIGINT);
                  return 3;
              }),
              90);
}

// A Ctrl-C fails the script line that saw it, whatever the command returned: the script stops there, and
// RUN reports it once more, as it does any failure.
class InterruptedScript : public InterpTest {};

TEST_F(InterruptedScript, StopsAtTheLineAndRunReportsItAgain) {
    write_file("s.gx", "LIST FORMATS\nLIST FORMATS\n");
    EXPECT_EQ(run_in_child([this] {
                  const std::string list = run("LIST FORMATS");
                  raise(SIGINT);
                  const std::string out = run("RUN S.GX");
                  const std::string expected =
                      list + "\rInterrupted.\r\nWarning: Open files were closed.\r\n\rInterrupted.\r\n";
                  if (out != expected) std::fprintf(stderr, "printed: %s\n", printable(out).c_str());
                  return out == expected && lastResult_ == 11 && !dos_break_pending() ? 0 : 1;
              }),
              0);
}

// Input that is not a terminal: SIGINT, as Ctrl-C sends it, drops the line being read for a fresh prompt.
TEST(InterruptPipe, SignalWhileReadingALineGivesAFreshPrompt) {
    char dir[] = "/tmp/gx-interrupt-XXXXXX";
    ASSERT_NE(mkdtemp(dir), nullptr);
    int input[2];
    int output[2];
    ASSERT_EQ(pipe(input), 0);
    ASSERT_EQ(pipe(output), 0);
    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        dup2(input[0], STDIN_FILENO);
        dup2(output[1], STDOUT_FILENO);
        close(input[1]);
        close(output[0]);
        if (chdir(dir) != 0) _exit(126);
        unsetenv("TMP");
        unsetenv("TMPDIR");
        setenv("INIT", dir, 1);
        execl(GX_GRADIX_BINARY, "gradix", "-S", static_cast<char*>(nullptr));
        _exit(127);
    }
    close(input[0]);
    close(output[1]);
    std::string text;
    auto read_until_prompts = [&](size_t count) {
        size_t found = 0;
        for (size_t at = 0; (at = text.find("GX>", at)) != std::string::npos; at += 3)
            ++found;
        while (found < count) {
            char buf[256];
            const ssize_t n = read(output[0], buf, sizeof buf);
            if (n <= 0) return false;
            text.append(buf, static_cast<size_t>(n));
            found = 0;
            for (size_t at = 0; (at = text.find("GX>", at)) != std::string::npos; at += 3)
                ++found;
        }
        return true;
    };
    ASSERT_TRUE(read_until_prompts(1));
    ASSERT_EQ(write(input[1], "LIST", 4), 4); // half a line, dropped
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    kill(pid, SIGINT);
    ASSERT_TRUE(read_until_prompts(2));
    ASSERT_EQ(write(input[1], "EXIT\n", 5), 5);
    close(input[1]);
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_EQ(text, "\r\nGX>\r\n\r\nGX>");
    close(output[0]);
    fs::remove_all(dir);
}

} // namespace
