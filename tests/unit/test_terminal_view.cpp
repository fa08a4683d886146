// SHOW in the user's terminal: the real program on a pseudo-terminal, as each kind of terminal would see it.
// What goes out must suit the terminal: no escape sequence at all where it has no colour, 256 or direct
// colour as it has them, sixels with a palette of the picture's own, kitty images; every frame whole, and a
// resized terminal drawn again at once.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>

#include "pty_session.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr auto kPatience = std::chrono::seconds(60);
constexpr char kFrameEnd[] = "\x1b[?2026l";
constexpr winsize kTerminalSize{24, 80, 800, 480};

struct Environment {
    const char* term;      // nullptr: unset
    const char* colorterm; // nullptr: unset
};

// gradix -S show.gx on a pseudo-terminal of 80 x 24 cells of 10 x 20 pixels. The picture is 16 x 12 pixels of
// four colours, shown on the high-colour display so that the colours reach the terminal.
class TerminalViewTest : public ::testing::Test {
  protected:
    void SetUp() override {
        char pattern[] = "/tmp/gx-terminal-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        dir_ = pattern;
        const char* names[3] = {"pic.r8", "pic.g8", "pic.b8"};
        for (int p = 0; p < 3; ++p) {
            std::ofstream plane(dir_ / names[p], std::ios::binary);
            for (int y = 0; y < 12; ++y)
                for (int x = 0; x < 16; ++x) {
                    const int colour = (x / 8) + 2 * (y / 6); // red, green, blue, white quarters
                    plane.put(static_cast<char>(colour == 3 || colour == p ? 255 : 0));
                }
        }
        std::ofstream(dir_ / "show.gx") << "RLOAD PIC 16 12 COLOR\nSET DISPLAY HICLR1\nSHOW\n";
    }

    void TearDown() override {
        pty_.stop();
        fs::remove_all(dir_);
    }

    // keys: GX_KEYS, or nullptr to take the keys from the terminal. nonBlocking: the terminal's mode as
    // another program may have left it, so that writes find it full.
    void start(const Environment& env, const char* keys, bool nonBlocking = false) {
        ASSERT_TRUE(pty_.start(&kTerminalSize, [&] {
            if (chdir(dir_.c_str()) != 0) _exit(126);
            for (const char* name : {"TMP", "GX_VIDEO", "GX_SCREENSHOT", "GX_ADAPTER", "GX_KEYS", "TERM",
                                     "COLORTERM", "KITTY_WINDOW_ID", "TMUX", "VTE_VERSION", "TERM_PROGRAM"})
                unsetenv(name);
            setenv("INIT", dir_.c_str(), 1); // no initialisation file is found
            if (env.term) setenv("TERM", env.term, 1);
            if (env.colorterm) setenv("COLORTERM", env.colorterm, 1);
            if (keys) setenv("GX_KEYS", keys, 1);
            if (nonBlocking) fcntl(STDOUT_FILENO, F_SETFL, fcntl(STDOUT_FILENO, F_GETFL) | O_NONBLOCK);
            execl(GX_GRADIX_BINARY, "gradix", "-S", "show.gx", static_cast<char*>(nullptr));
        }));
    }

    // Reads until text has come after position from; its end, or npos.
    size_t expect(const std::string& text, size_t from) {
        const auto end = Clock::now() + kPatience;
        while (pty_.screen.find(text, from) == std::string::npos)
            if (Clock::now() > end || !pty_.read_some(100)) return std::string::npos;
        return pty_.screen.find(text, from) + text.size();
    }

    int finish() { return pty_.wait_for_end(kPatience); }

    bool sent(const std::string& text) const { return pty_.screen.find(text) != std::string::npos; }

    fs::path dir_;
    PtySession pty_;
};

// Terminals without colour get plain characters, the picture drawn with letters and signs: not one escape
// sequence, so a dumb terminal or a log shows no garbage.
TEST_F(TerminalViewTest, NoEscapeSequencesWhereThereIsNoColour) {
    for (const Environment env : {Environment{"dumb", nullptr}, Environment{nullptr, nullptr},
                                  Environment{"vt100", nullptr}, Environment{"xterm-mono", nullptr}}) {
        start(env, "ESC");
        ASSERT_EQ(finish(), 0) << (env.term ? env.term : "unset");
        EXPECT_EQ(pty_.screen.find('\x1b'), std::string::npos) << (env.term ? env.term : "unset");
        // A frame of the terminal's height less one row.
        size_t rows = 0;
        for (const char c : pty_.screen)
            rows += c == '\n';
        EXPECT_GE(rows, 23u) << (env.term ? env.term : "unset");
    }
}

// The colours the terminal has: direct colour where COLORTERM says so, 256 for a type that terminfo gives
// 256, 8 for the Linux console; on the alternate screen, each frame one synchronised update.
TEST_F(TerminalViewTest, CharacterCellsInTheColoursTheTerminalHas) {
    const struct {
        Environment env;
        const char* expected;
        const char* absent[3];
    } cases[] = {
        {{"xterm-256color", nullptr}, "8;5;", {"8;2;", nullptr, nullptr}},
        {{"tmux-256color", nullptr}, "8;5;", {"8;2;", nullptr, nullptr}},
        {{"xterm-256color", "truecolor"}, "8;2;", {"8;5;", nullptr, nullptr}},
        {{"xterm-256color", "24bit"}, "8;2;", {"8;5;", nullptr, nullptr}},
        {{"linux", nullptr}, "\x1b[3", {"8;5;", "8;2;", nullptr}},
    };
    for (const auto& c : cases) {
        const std::string name =
            std::string(c.env.term) + (c.env.colorterm ? " " : "") + (c.env.colorterm ? c.env.colorterm : "");
        start(c.env, "ESC");
        ASSERT_EQ(finish(), 0) << name;
        EXPECT_TRUE(sent("\x1b[?1049h")) << name;
        EXPECT_TRUE(sent("\x1b[?2026h")) << name;
        EXPECT_TRUE(sent(kFrameEnd)) << name;
        EXPECT_TRUE(sent(c.expected)) << name;
        for (const char* absent : c.absent) {
            if (absent) {
                EXPECT_FALSE(sent(absent)) << name << ": " << absent;
            }
        }
        EXPECT_TRUE(sent("\x1b[?1049l")) << name;
    }
}

// Sixels define their colour registers from the picture's colours, not the 240 fixed ones: a picture of a
// few colours needs only a few.
TEST_F(TerminalViewTest, SixelsWithAPaletteOfThePicturesOwn) {
    for (const char* term : {"foot", "mlterm"}) {
        start({term, nullptr}, "ESC");
        ASSERT_EQ(finish(), 0) << term;
        const size_t begin = pty_.screen.find("\x1bP");
        ASSERT_NE(begin, std::string::npos) << term;
        const size_t end = pty_.screen.find("\x1b\\", begin);
        ASSERT_NE(end, std::string::npos) << term;
        std::set<std::string> registers;
        for (size_t at = pty_.screen.find('#', begin); at < end; at = pty_.screen.find('#', at + 1)) {
            const size_t stop = pty_.screen.find_first_not_of("0123456789;", at + 1);
            const std::string definition = pty_.screen.substr(at + 1, stop - at - 1);
            if (definition.find(";2;") != std::string::npos) registers.insert(definition);
        }
        EXPECT_GT(registers.size(), 0u) << term;
        EXPECT_LT(registers.size(), 64u) << term;
    }
}

// A kitty image is over a megabyte: written to a terminal left non-blocking and read slowly, it still
// arrives whole, its last chunk and the end of the frame included, before the key is taken.
TEST_F(TerminalViewTest, AFrameArrivesWholeOnATerminalThatIsSlowToRead) {
    start({"xterm-kitty", nullptr}, "ESC", true);
    usleep(300 * 1000);
    ASSERT_EQ(finish(), 0);
    const size_t image = pty_.screen.find("\x1b_G");
    ASSERT_NE(image, std::string::npos);
    const size_t last = pty_.screen.find("\x1b_Gm=0", image);
    ASSERT_NE(last, std::string::npos);
    EXPECT_NE(pty_.screen.find(kFrameEnd, last), std::string::npos);
}

// Waiting for a key, the picture is drawn again for the terminal's new size as soon as it changes.
TEST_F(TerminalViewTest, AResizedTerminalIsDrawnAgainAtOnce) {
    start({"xterm-256color", nullptr}, nullptr);
    const size_t first = expect(kFrameEnd, 0);
    ASSERT_NE(first, std::string::npos) << pty_.screen;
    const winsize larger{40, 120, 1200, 800};
    ASSERT_EQ(ioctl(pty_.master(), TIOCSWINSZ, &larger), 0);
    const size_t cleared = expect("\x1b[?2026h\x1b[2J", first);
    ASSERT_NE(cleared, std::string::npos) << "no new frame after the resize";
    const size_t second = expect(kFrameEnd, cleared);
    ASSERT_NE(second, std::string::npos);
    // Rows of character cells: the new frame fills the larger terminal.
    const auto rows = [&](size_t from, size_t to) {
        return std::count(pty_.screen.begin() + static_cast<long>(from),
                          pty_.screen.begin() + static_cast<long>(to), '\n');
    };
    EXPECT_GT(rows(cleared, second), rows(pty_.screen.rfind("\x1b[?2026h", first), first));
    ASSERT_EQ(write(pty_.master(), "q", 1), 1);
    EXPECT_EQ(finish(), 0);
    EXPECT_TRUE(sent("\x1b[?1049l"));
}

} // namespace
