// SHOW through the dispatcher on the emulated PC, its pictures read back from GX_SCREENSHOT.
#include <fcntl.h>
#include <png.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "colour/grey_palette.h"
#include "display/adapter.h"
#include "display/show.h"
#include "interp_fixture.h"
#include "platform/dos.h"
#include "platform/pc/monitor.h"
#include "platform/pc/pc.h"

namespace {

struct Shot {
    int width = 0, height = 0;
    std::vector<uint8_t> rgb;
    const uint8_t* at(int x, int y) const { return &rgb[(size_t(y) * width + x) * 3]; }
};

Shot read_png(const std::string& path) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    Shot shot;
    if (!png_image_begin_read_from_file(&image, path.c_str())) return shot;
    image.format = PNG_FORMAT_RGB;
    shot.rgb.resize(PNG_IMAGE_SIZE(image));
    if (!png_image_finish_read(&image, nullptr, shot.rgb.data(), 0, nullptr)) return Shot{};
    shot.width = static_cast<int>(image.width);
    shot.height = static_cast<int>(image.height);
    return shot;
}

uint8_t level(uint8_t v) {
    return static_cast<uint8_t>(v << 2 | v >> 4);
}

// Keys come from GX_KEYS alone (standard input is not a terminal), pictures go to shot<n>.png.
class ShowTest : public InterpTest {
  protected:
    void SetUp() override {
        InterpTest::SetUp();
        grey_palette_reset();
        savedStdin_ = dup(STDIN_FILENO);
        const int null = open("/dev/null", O_RDONLY);
        dup2(null, STDIN_FILENO);
        close(null);
        setenv("GX_VIDEO", "none", 1);
        setenv("GX_SCREENSHOT", (dir_ + "/shot%d.png").c_str(), 1);
        monitor_reset();
        keys("");
        adapter("svga1:1024+hicolor");
    }
    void TearDown() override {
        unsetenv("GX_KEYS");
        unsetenv("GX_SCREENSHOT");
        keyboard_reset();
        dup2(savedStdin_, STDIN_FILENO);
        close(savedStdin_);
        pc_configure("svga1:1024+hicolor");
        InterpTest::TearDown();
    }
    void adapter(const char* setting) {
        ASSERT_EQ(pc_configure(setting), 0);
        adapter_reset();
        detect_adapter();
    }
    void keys(const char* list) {
        setenv("GX_KEYS", list, 1);
        keyboard_reset();
    }
    // A w x h image whose plane p holds value(p, x, y), loaded with RLOAD.
    template <class F> void image(int w, int h, int planes, F value) {
        const char* ext[3] = {"pic.r8", "pic.g8", "pic.b8"};
        for (int p = 0; p < planes; ++p) {
            std::string bytes;
            for (int y = 0; y < h; ++y)
                for (int x = 0; x < w; ++x)
                    bytes += static_cast<char>(value(p, x, y));
            write_file(ext[p], bytes);
        }
        const std::string line =
            "RLOAD PIC " + std::to_string(w) + " " + std::to_string(h) + (planes == 1 ? " MONO" : " COLOR");
        run(line.c_str());
        ASSERT_EQ(lastResult_, 0);
    }
    void display(const char* name) { std::strcpy(g_settings.display, name); }
    Shot shot(int n) { return read_png(dir_ + "/shot" + std::to_string(n) + ".png"); }
    static bool text_mode() {
        Picture p;
        return !monitor_picture(p);
    }
    int savedStdin_ = -1;
};

TEST_F(ShowTest, DisplayValueSelectsTheFirstRowItBegins) {
    struct Case {
        const char* display;
        const char* row;
    };
    const Case cases[] = {{"SVGA", "SVGA1"},    {"HI", "HICLR1"},  {"", "CGA"},         {"V", "VGA1"},
                          {"HICLR2", "HICLR2"}, {"svga", nullptr}, {"SVGA1X", nullptr}, {"X", nullptr}};
    for (const Case& c : cases) {
        const DisplayEntry* row = display_row(c.display);
        EXPECT_STREQ(row ? row->name : nullptr, c.row) << c.display;
    }
}

TEST_F(ShowTest, FailuresGiveTheirResultAndTheTextModeComesBack) {
    struct Case {
        const char* adapter;
        const char* display;
        const char* command;
        int result;
    };
    const Case cases[] = {
        {"svga1:1024+hicolor", "vga1", "SHOW", kErrParam}, // no row: nothing touched
        {"svga1:1024", "HI", "SHOW", kErrMemory},          // no high-colour DAC
        {"vga", "SVGA2", "SHOW", kErrMemory},              // no chipset
        {"svga5:1024", "SVGA1", "SHOW", kErrMemory},       // the chipset has no such mode
        {"svga1:1024+hicolor", "VGA1", "SHOW 0 40", kErrParam},
        {"svga1:1024+hicolor", "VGA1", "SHOW 60 0", kErrParam},
    };
    image(60, 40, 1, [](int, int x, int) { return x; });
    for (const Case& c : cases) {
        adapter(c.adapter);
        display(c.display);
        run(c.command);
        EXPECT_EQ(lastResult_, c.result) << c.adapter << " " << c.display << " " << c.command;
        EXPECT_TRUE(text_mode()) << c.display;
    }
    EXPECT_EQ(shot(1).width, 0); // nothing was ever shown
}

TEST_F(ShowTest, EmptyImageAndSurplusArguments) {
    display("VGA1");
    run("SHOW");
    EXPECT_EQ(lastResult_, kErrParam);
    image(4, 4, 1, [](int, int, int) { return 9; });
    EXPECT_EQ(run("SHOW 0 0 0"), "Warning: Command arguments ignored.\r\n");
    EXPECT_EQ(lastResult_, 0);
}

// Grey and colour images on a 256-colour display show through the DisplayGreyPalette.
TEST_F(ShowTest, GreyImageOnVga1ThroughTheDisplayGreyPalette) {
    display("VGA1");
    image(256, 10, 1, [](int, int x, int) { return x; });
    run("SHOW");
    ASSERT_EQ(lastResult_, 0);
    const Shot s = shot(1);
    ASSERT_EQ(s.width, 320);
    for (int x = 0; x < 256; ++x)
        for (int c = 0; c < 3; ++c)
            ASSERT_EQ(s.at(x, 5)[c], level(g_greyPalette.entries[x][c])) << x;
    for (int x = 256; x < 320; ++x)
        ASSERT_EQ(s.at(x, 5)[0], 0); // right of the image: black
    EXPECT_EQ(s.at(0, 10)[1], 0);    // below it too
}

// A mapped image on every display type with BRIGHTEN pending: brighter, and the Palette stays.
TEST_F(ShowTest, PendingBrightenShowsOnEveryTypeAndLeavesThePalette) {
    image(64, 8, 1, [](int, int x, int) { return x; });
    img_new().flags |= kFlagMapped;
    for (int i = 0; i < 256; ++i) {
        g_palette.red[i] = static_cast<uint8_t>(i * 2);
        g_palette.green[i] = static_cast<uint8_t>(i);
        g_palette.blue[i] = static_cast<uint8_t>(100);
    }
    const Palette before = g_palette;
    int n = 0;
    for (const char* name : {"CGA", "EGA", "VGA1", "HICLR1"}) {
        display(name);
        run("SHOW");
        ASSERT_EQ(lastResult_, 0) << name;
        run("BRIGHTEN 60");
        run("SHOW");
        ASSERT_EQ(lastResult_, 0) << name;
        point_reset();
        const Shot plain = shot(++n), bright = shot(++n);
        long sumPlain = 0, sumBright = 0;
        for (int y = 0; y < 8; ++y)
            for (int x = 0; x < 128; ++x)
                for (int c = 0; c < 3; ++c)
                    sumPlain += plain.at(x, y)[c], sumBright += bright.at(x, y)[c];
        EXPECT_GT(sumBright, sumPlain + 1000) << name;
    }
    EXPECT_EQ(std::memcmp(&before, &g_palette, sizeof before), 0);
}

// On VGA1 the DAC holds the palette through the pending tables, six bits each.
TEST_F(ShowTest, MappedImageLoadsThePaletteIntoTheDac) {
    image(16, 2, 1, [](int, int x, int) { return x * 16; });
    img_new().flags |= kFlagMapped;
    for (int i = 0; i < 256; ++i) {
        g_palette.red[i] = static_cast<uint8_t>(255 - i);
        g_palette.green[i] = static_cast<uint8_t>(i);
        g_palette.blue[i] = 77;
    }
    display("VGA1");
    run("NEGATE");
    run("SHOW");
    const Shot s = shot(1);
    for (int x = 0; x < 16; ++x) {
        const int i = x * 16;
        EXPECT_EQ(s.at(x, 1)[0], level(static_cast<uint8_t>(i >> 2))) << x; // 255 - (255 - i)
        EXPECT_EQ(s.at(x, 1)[1], level(static_cast<uint8_t>((255 - i) >> 2))) << x;
        EXPECT_EQ(s.at(x, 1)[2], level((255 - 77) >> 2)) << x;
    }
}

// A bottom-up image sits at the bottom left, its first line on the last screen row.
TEST_F(ShowTest, BottomUpImageStartsAtTheLastRow) {
    display("VGA1");
    image(20, 10, 1, [](int, int, int y) { return 20 * y + 10; });
    img_new().flags |= kFlagBottomUp;
    run("SHOW");
    const Shot s = shot(1);
    for (int y = 0; y < 10; ++y)
        EXPECT_EQ(s.at(3, 199 - y)[0], level(g_greyPalette.entries[20 * y + 10][0])) << y;
    EXPECT_EQ(s.at(3, 189)[0], 0);
}

// Quarter screens on VGA1 are 80 x 50. The origin stays within the image: x0 at most width - 1.
TEST_F(ShowTest, ArrowsPanByQuarterScreens) {
    display("VGA1");
    image(400, 300, 1, [](int, int x, int y) { return (x / 10 + y / 10 * 7) & 255; });
    keys("RIGHT,DOWN,DOWN,LEFT,UP,RIGHT,RIGHT,RIGHT,RIGHT,RIGHT,ESC");
    run("SHOW 5 3");
    ASSERT_EQ(lastResult_, 0);
    const int origins[][2] = {{5, 3},   {85, 3},   {85, 53},  {85, 103}, {5, 103}, {5, 53},
                              {85, 53}, {165, 53}, {245, 53}, {325, 53}, {399, 53}};
    int n = 0;
    for (const auto& o : origins) {
        const Shot s = shot(++n);
        ASSERT_EQ(s.width, 320) << n;
        const uint8_t v = static_cast<uint8_t>((o[0] / 10 + o[1] / 10 * 7) & 255);
        EXPECT_EQ(s.at(0, 0)[0], level(g_greyPalette.entries[v][0])) << n;
    }
    // At x0 = 399 one column is left: the rest of the row is black.
    const Shot last = shot(n);
    EXPECT_EQ(last.at(1, 0)[0], 0);
    EXPECT_EQ(shot(n + 1).width, 0);
    EXPECT_TRUE(text_mode());
}

// Origins and panning hold past the 16-bit signed range, up to the image's last column and line.
TEST_F(ShowTest, OriginsAndPanningReachTheEndOfWideAndTallImages) {
    display("VGA1");
    const auto value = [](int x, int y) { return (x + 3 * y) % 251; };
    const struct {
        int width, height;
        const char* command;
        const char* keys;
        int origins[3][2]; // of the pictures taken, in order
        int shots;
    } cases[] = {
        {40000, 2, "SHOW 32767 0", "RIGHT,RIGHT,ESC", {{32767, 0}, {32847, 0}, {32927, 0}}, 3},
        {40000, 2, "SHOW 39990 1", "ESC", {{39990, 1}}, 1},
        {2, 40000, "SHOW 1 32767", "DOWN,DOWN,ESC", {{1, 32767}, {1, 32817}, {1, 32867}}, 3},
        {2, 40000, "SHOW 0 39998", "DOWN,ESC", {{0, 39998}, {0, 39999}}, 2},
    };
    for (const auto& c : cases) {
        image(c.width, c.height, 1, [&](int, int x, int y) { return value(x, y); });
        keys(c.keys);
        run(c.command);
        ASSERT_EQ(lastResult_, 0) << c.command;
        for (int n = 0; n < c.shots; ++n) {
            const Shot s = shot(n + 1);
            ASSERT_EQ(s.width, 320) << c.command;
            const int x0 = c.origins[n][0], y0 = c.origins[n][1];
            EXPECT_EQ(s.at(0, 0)[0], level(g_greyPalette.entries[value(x0, y0)][0])) << c.command << " " << n;
            // Beyond the image's last column or line the screen is black.
            const int columns = c.width - x0, lines = c.height - y0;
            if (columns < 320) {
                EXPECT_EQ(s.at(columns, 0)[0], 0) << c.command << " " << n;
            }
            if (lines < 200) {
                EXPECT_EQ(s.at(0, lines)[0], 0) << c.command << " " << n;
            }
        }
        EXPECT_EQ(shot(c.shots + 1).width, 0) << c.command;
        for (int n = 1; n <= c.shots; ++n)
            std::remove((dir_ + "/shot" + std::to_string(n) + ".png").c_str());
        monitor_reset();
    }
}

TEST_F(ShowTest, NegativeOriginsStartAtTheCorner) {
    display("VGA1");
    image(30, 30, 1, [](int, int x, int y) { return x + y; });
    run("SHOW -5 -9");
    ASSERT_EQ(lastResult_, 0);
    EXPECT_EQ(shot(1).at(0, 0)[0], 0);
    EXPECT_EQ(shot(1).at(7, 0)[0], level(g_greyPalette.entries[7][0]));
}

// On a real EGA: full red stays full red, and beside the image the screen is black.
TEST_F(ShowTest, EgaShowsFullColours) {
    adapter("ega");
    display("EGA");
    image(8, 8, 3, [](int p, int, int) { return p == 0 ? 255 : 0; });
    run("SHOW");
    ASSERT_EQ(lastResult_, 0);
    const Shot s = shot(1);
    EXPECT_EQ(s.at(0, 0)[0], 255);
    EXPECT_EQ(s.at(0, 0)[1], 0);
    EXPECT_EQ(s.at(8, 0)[0], 0);
}

} // namespace
