// The line routines, the dither thresholds, the DAC, the whole-line lookups and the keys of the adapter
// layer.
#include <fcntl.h>
#include <unistd.h>

#include "display/adapter_io.h"
#include "display/display_mode.h"
#include "display/dither.h"
#include "display_fixture.h"
#include "platform/dos.h"

namespace {

using LineTest = DisplayTest;

TEST_F(LineTest, ThresholdsAreTheBayerMatrixTimesFourPlusTwo) {
    const uint8_t firstRow[8] = {2, 130, 34, 162, 10, 138, 42, 170};
    for (int c = 0; c < 8; ++c)
        EXPECT_EQ(kDither.t[0][c], firstRow[c]);
    bool seen[64] = {};
    for (const auto& row : kDither.t) {
        for (uint8_t t : row) {
            ASSERT_EQ((t - 2) % 4, 0);
            seen[(t - 2) / 4] = true;
        }
    }
    for (bool s : seen)
        EXPECT_TRUE(s); // every index 0 to 63 once
}

// Counts the white dots of a CGA row dithered from one grey value.
int cga_white_dots(int16_t row, uint8_t value) {
    uint8_t line[320];
    for (uint8_t& v : line)
        v = value;
    line_cga_mono(row, line);
    Picture p;
    monitor_picture(p);
    int white = 0;
    for (int x = 0; x < 640; ++x)
        white += p.rgb[(size_t(row) * 640 + x) * 3] == 255;
    return white;
}

TEST_F(LineTest, CgaDotsLightAboveTheirThreshold) {
    machine("cga");
    ASSERT_EQ(set_display_mode(6, 0), 0);
    EXPECT_EQ(cga_white_dots(0, 255), 640);
    EXPECT_EQ(cga_white_dots(1, 2), 0);
    EXPECT_EQ(cga_white_dots(0, 3), 80); // the one threshold of 2 is in row 0, column 0
    // Row 0 with 100: the dots over thresholds 2, 34, 10 and 42 light, columns 0, 2, 4 and 6 of every 8.
    uint8_t line[320];
    for (uint8_t& v : line)
        v = 100;
    line_cga_mono(0, line);
    EXPECT_EQ(pc_peek(0xB800, 0), 0xAA);
    line_cga_mono(7, line); // odd rows lie at BA00h
    EXPECT_NE(pc_peek(0xBA00, 3 * 80), 0);
}

// Each dot column X shows grey value X / 2.
TEST_F(LineTest, CgaTwoDotsPerValue) {
    machine("svga1");
    ASSERT_EQ(set_display_mode(6, 0), 0);
    uint8_t line[320] = {};
    line[5] = 255;
    line_cga_mono(3, line);
    const Picture p = screen();
    for (int x = 0; x < 640; ++x)
        EXPECT_EQ(pixel(p, x, 3)[0], x / 2 == 5 ? 255 : 0) << x;
}

TEST_F(LineTest, Mode13hRowsAre320Bytes) {
    machine("vga");
    ASSERT_EQ(set_display_mode(0x13, 0), 0);
    uint8_t line[320];
    for (int x = 0; x < 320; ++x)
        line[x] = static_cast<uint8_t>(x);
    line_vga320(199, line);
    for (int x = 0; x < 320; x += 17)
        EXPECT_EQ(pc_peek(0xA000, static_cast<uint16_t>(199 * 320 + x)), x & 255);
}

// Of every 16 pixels, 0 2 4 6 8 9 11 13 15 are kept; pixel p of the 360 goes to plane p mod 4, byte p / 4.
TEST_F(LineTest, Vga360KeepsNineOfSixteenAndSpreadsThemOverThePlanes) {
    machine("vga");
    ASSERT_EQ(set_display_mode(0, 8), 0);
    uint8_t dac[768];
    for (int i = 0; i < 256; ++i) {
        dac[3 * i] = static_cast<uint8_t>(i & 63);
        dac[3 * i + 1] = static_cast<uint8_t>(i >> 2);
        dac[3 * i + 2] = 0;
    }
    dac_write_all(dac);
    uint8_t line[kVga360WorkBytes];
    for (int x = 0; x < 640; ++x)
        line[x] = static_cast<uint8_t>(x / 3);
    line_vga360(479, line);
    const Picture p = screen();
    ASSERT_EQ(p.width, 360);
    ASSERT_EQ(p.height, 480);
    constexpr int kKept[9] = {0, 2, 4, 6, 8, 9, 11, 13, 15};
    for (int q = 0; q < 360; ++q) {
        const int x = 16 * (q / 9) + kKept[q % 9];
        const uint8_t i = static_cast<uint8_t>(x / 3);
        ASSERT_EQ(pixel(p, q, 479)[0], ((i & 63) << 2) | ((i & 63) >> 4)) << q;
        ASSERT_EQ(pixel(p, q, 479)[1], ((i >> 2) << 2) | ((i >> 2) >> 4)) << q;
    }
    for (int q = 0; q < 360; ++q)
        ASSERT_EQ(pixel(p, q, 478)[0], 0);
}

// Equal sections make dots that are all on or all off: only black and white, through palette registers 8-15.
TEST_F(LineTest, EgaDitherWritesThreePlanesAndPlaneThree) {
    machine("ega");
    ASSERT_EQ(set_display_mode(0x10, 0), 0);
    constexpr uint8_t kColours[8] = {0x00, 0x24, 0x12, 0x36, 0x09, 0x2D, 0x1B, 0x3F};
    for (int v = 0; v < 8; ++v) {
        BiosRegs r{};
        r.ax = 0x1000;
        r.bx = make_word(kColours[v], static_cast<uint8_t>(8 + v));
        pc_interrupt(0x10, r);
    }
    uint8_t line[3 * 640];
    for (int x = 0; x < 640; ++x)
        line[x] = line[640 + x] = line[1280 + x] = static_cast<uint8_t>(x * 255 / 639);
    line_ega_dither(349, line);
    for (int x = 0; x < 640; ++x)
        line[x] = 255, line[640 + x] = 0, line[1280 + x] = 0; // full red
    line_ega_dither(0, line);
    const Picture p = screen();
    int white = 0;
    for (int x = 0; x < 640; ++x) {
        const uint8_t* px = pixel(p, x, 349);
        ASSERT_TRUE((px[0] == 0 && px[1] == 0 && px[2] == 0) ||
                    (px[0] == 255 && px[1] == 255 && px[2] == 255));
        white += px[0] == 255;
        const uint8_t* red = pixel(p, x, 0);
        ASSERT_EQ(red[0], 255);
        ASSERT_EQ(red[1], 0);
    }
    EXPECT_GT(white, 250);
    EXPECT_LT(white, 390);
}

// Row 51 of 640 x 480 high colour starts at byte 65,280: the segment register moves on after 128 pixels.
TEST_F(LineTest, HicolorRowsCrossTheSegmentAndPackFiveBits) {
    machine("svga1:1024+hicolor");
    ASSERT_EQ(set_display_mode(0x10F0, 0x2E), 0);
    g_showScreen = ShowScreen{640, 480};
    uint8_t line[3 * 640];
    for (int x = 0; x < 640; ++x) {
        line[x] = static_cast<uint8_t>(x);
        line[640 + x] = static_cast<uint8_t>(255 - x);
        line[1280 + x] = static_cast<uint8_t>(x * 7);
    }
    line_hicolor(51, line);
    const Picture p = screen();
    ASSERT_EQ(p.width, 640);
    auto five = [](uint8_t v) { return static_cast<uint8_t>(((v >> 3) << 3) | ((v >> 3) >> 2)); };
    for (int x = 0; x < 640; ++x) {
        ASSERT_EQ(pixel(p, x, 51)[0], five(line[x])) << x;
        ASSERT_EQ(pixel(p, x, 51)[1], five(line[640 + x])) << x;
        ASSERT_EQ(pixel(p, x, 51)[2], five(line[1280 + x])) << x;
        ASSERT_EQ(pixel(p, x, 50)[0], 0) << x;
    }
}

TEST_F(LineTest, DacKeepsSixBitsAndReadsBack) {
    machine("vga");
    uint8_t in[768], out[768];
    for (int i = 0; i < 768; ++i)
        in[i] = static_cast<uint8_t>(i * 7);
    dac_write_all(in);
    dac_read_all(out);
    for (int i = 0; i < 768; ++i)
        ASSERT_EQ(out[i], in[i] & 63) << i;
}

TEST_F(LineTest, MapBytesLooksUpAndAddsWithWrap) {
    uint8_t table[256];
    for (int i = 0; i < 256; ++i)
        table[i] = static_cast<uint8_t>(255 - i);
    uint8_t line[4] = {0, 1, 200, 255};
    map_bytes(line, line, table, 4); // in place
    EXPECT_EQ(line[0], 255);
    EXPECT_EQ(line[2], 55);
    uint8_t add[256];
    for (int i = 0; i < 256; ++i)
        add[i] = 100;
    uint8_t source[2] = {0, 0}, sum[3] = {200, 10, 77};
    map_add_bytes(source, sum, add, 2);
    EXPECT_EQ(sum[0], 44);
    EXPECT_EQ(sum[1], 110);
    EXPECT_EQ(sum[2], 77); // beyond count, untouched
}

// Scripted keys with standard input not a terminal: they are read, never waiting, and then ESC answers.
TEST_F(LineTest, KeysComeFromTheKeyboardService) {
    const int saved = dup(STDIN_FILENO);
    const int null = open("/dev/null", O_RDONLY);
    dup2(null, STDIN_FILENO);
    close(null);
    setenv("GX_KEYS", "ENTER,UP,LEFT,RIGHT,DOWN,q", 1);
    keyboard_reset();
    EXPECT_EQ(key_waiting(), 0);
    for (int expected : {13, -72, -75, -77, -80, int{'q'}, 27})
        EXPECT_EQ(key_read(), expected);
    unsetenv("GX_KEYS");
    keyboard_reset();
    dup2(saved, STDIN_FILENO);
    close(saved);
}

} // namespace
