// Adapter detection, the mode table and bank switching, each against the emulated PC of every GX_ADAPTER.
#include <string>
#include <vector>

#include "display/adapter_io.h"
#include "display/display_mode.h"
#include "display_fixture.h"

namespace {

struct DetectCase {
    std::string setting;
    int16_t adapterClass;
    uint16_t chipset;
    uint16_t memoryKB;
};

// What each chipset's memory test can tell: 'a' always 512 KB, 'n' never more than 256 KB, '1' up to 512 KB,
// '2' up to 1 MB.
constexpr char kMemoryTest[18] = "a111aa22an11a2aa1";

uint16_t expected_memory(int chipset, int kb) {
    switch (kMemoryTest[chipset - 1]) {
    case 'a':
        return 512;
    case 'n':
        return 256;
    case '1':
        return kb >= 512 ? 512 : 256;
    default:
        return static_cast<uint16_t>(kb);
    }
}

std::vector<DetectCase> detect_cases() {
    std::vector<DetectCase> cases = {
        {"mono", kClassMono, 0, 0}, {"cga", kClassCga, 0, 0},   {"ega64", kClassCga, 0, 0},
        {"ega", kClassEga, 0, 0},   {"vga", kClassVga, 0, 256},
    };
    for (int n = 1; n <= 17; ++n)
        for (int kb : {256, 512, 1024})
            cases.push_back({"svga" + std::to_string(n) + ":" + std::to_string(kb), kClassSuperVga,
                             static_cast<uint16_t>(n), expected_memory(n, kb)});
    return cases;
}

using AdapterTest = DisplayTest;

TEST_F(AdapterTest, DetectsEveryAdapterAndChipsetWithItsMemory) {
    for (const DetectCase& c : detect_cases()) {
        machine(c.setting.c_str());
        EXPECT_EQ(g_adapter.adapterClass, c.adapterClass) << c.setting;
        EXPECT_EQ(g_adapter.chipset, c.chipset) << c.setting;
        EXPECT_EQ(g_adapter.memoryKB, c.memoryKB) << c.setting;
    }
}

TEST_F(AdapterTest, ReadsGxAdapterAndFallsBackToTheDefault) {
    setenv("GX_ADAPTER", "svga14:512+hicolor", 1);
    pc_reset();
    adapter_reset();
    EXPECT_EQ(detect_adapter(), kClassSuperVga);
    EXPECT_EQ(g_adapter.chipset, 14);
    EXPECT_EQ(g_adapter.memoryKB, 512);
    for (const char* bad : {"svga18", "svga0", "svga3:300", "vga:512", "ega+hicolor", "hercules", "svga2x"}) {
        setenv("GX_ADAPTER", bad, 1);
        pc_reset();
        adapter_reset();
        detect_adapter();
        EXPECT_EQ(g_adapter.chipset, 1) << bad; // svga1:1024+hicolor
    }
    unsetenv("GX_ADAPTER");
}

TEST_F(AdapterTest, SecondCallReturnsTheStoredClassWithoutProbing) {
    machine("svga5:512");
    ASSERT_EQ(pc_configure("cga"), 0);
    EXPECT_EQ(detect_adapter(), kClassSuperVga);
    EXPECT_EQ(g_adapter.chipset, 5);
}

// The probes write into registers and into text memory at B800h:0000h; all of it is put back.
TEST_F(AdapterTest, ProbesRestoreWhatTheyTest) {
    for (int n = 0; n <= 17; ++n) {
        const std::string setting = n ? "svga" + std::to_string(n) : "vga";
        ASSERT_EQ(pc_configure(setting.c_str()), 0);
        pc_poke(0xB800, 0, 0x5A);
        pc_out(0x3D4, 0x0C);
        pc_out(0x3D5, 0x07);
        adapter_reset();
        detect_adapter();
        EXPECT_EQ(pc_peek(0xB800, 0), 0x5A) << setting;
        pc_out(0x3D4, 0x0C);
        EXPECT_EQ(pc_in(0x3D5), 0x07) << setting;
        EXPECT_TRUE(pc_interrupts_enabled()) << setting;
    }
}

struct ModeSize {
    uint16_t width, height;
};
constexpr ModeSize kSuperVgaSizes[3] = {{640, 400}, {640, 480}, {800, 600}};

// Chipsets without a mode refuse it (-1); every other mode is set and shows its size on the monitor.
TEST_F(AdapterTest, ModeTableSetsOrRefusesTheSuperVgaModes) {
    const std::vector<std::pair<int, int>> missing = {{5, 1}, {11, 3}, {13, 1}, {14, 1}, {17, 1}};
    for (int n = 1; n <= 17; ++n) {
        machine(("svga" + std::to_string(n) + ":1024").c_str());
        for (int b = 1; b <= 3; ++b) {
            const bool none =
                std::find(missing.begin(), missing.end(), std::make_pair(n, b)) != missing.end();
            ASSERT_EQ(set_display_mode(0, static_cast<uint16_t>(b)), none ? -1 : 0) << n << " " << b;
            if (none) continue;
            const Picture p = screen();
            EXPECT_EQ(p.width, kSuperVgaSizes[b - 1].width) << n << " " << b;
            EXPECT_EQ(p.height, kSuperVgaSizes[b - 1].height) << n << " " << b;
        }
    }
}

TEST_F(AdapterTest, PlainVgaHasNoSuperVgaModes) {
    machine("vga");
    for (uint16_t b : {1, 2, 3, 10})
        EXPECT_EQ(set_display_mode(0, b), -1) << b;
    EXPECT_EQ(set_display_mode(0x13, 0), 0);
    EXPECT_EQ(screen().width, 320);
    EXPECT_EQ(set_display_mode(0, 8), 0);
    const Picture p = screen();
    EXPECT_EQ(p.width, 360);
    EXPECT_EQ(p.height, 480);
}

// A mode the display memory cannot hold is not set by the BIOS: the screen stays in its text mode.
TEST_F(AdapterTest, TooLittleMemoryLeavesTheModeUnset) {
    machine("svga7:256");
    EXPECT_EQ(set_display_mode(0, 2), 0);
    Picture p;
    EXPECT_FALSE(monitor_picture(p));
}

// A DAC where index i shows a colour that tells i back, and 0 is black.
void load_telling_dac() {
    uint8_t dac[768];
    for (int i = 0; i < 256; ++i) {
        dac[3 * i] = static_cast<uint8_t>(i & 63);
        dac[3 * i + 1] = static_cast<uint8_t>(i >> 2);
        dac[3 * i + 2] = static_cast<uint8_t>(i ? 63 : 0);
    }
    dac_write_all(dac);
}

uint8_t level(uint8_t v) {
    return static_cast<uint8_t>(v << 2 | v >> 4);
}

uint8_t pattern(int row, int x) {
    return static_cast<uint8_t>(1 + (x * 3 + row * 7) % 255);
}

int g_switches;
BankRoutine g_realRoutine;
void counting_routine(uint16_t bank) {
    ++g_switches;
    g_realRoutine(bank);
}

// Rows 101 to 103 of 640 x 480: row 102 starts at byte 65,280 and runs over into bank 1. Row 101 selects bank
// 0, row 102 goes on into bank 1, row 103 starts there: two switches, and every pixel where it belongs.
TEST_F(AdapterTest, BankedRowsLandAcrossTheBankEndOnEveryChipset) {
    for (int n = 1; n <= 17; ++n) {
        machine(("svga" + std::to_string(n) + ":1024").c_str());
        ASSERT_EQ(set_display_mode(0, 2), 0) << n;
        load_telling_dac();
        g_realRoutine = g_adapter.bankRoutine;
        g_adapter.bankRoutine = counting_routine;
        g_switches = 0;
        uint8_t line[640];
        for (int16_t row = 101; row <= 103; ++row) {
            for (int x = 0; x < 640; ++x)
                line[x] = pattern(row, x);
            line_svga640(row, line);
        }
        EXPECT_EQ(g_switches, 2) << n;
        EXPECT_TRUE(pc_interrupts_enabled()) << n;
        const Picture p = screen();
        int wrong = 0;
        for (int y = 99; y <= 105; ++y) {
            for (int x = 0; x < 640; ++x) {
                const uint8_t i = y >= 101 && y <= 103 ? pattern(y, x) : 0;
                const uint8_t* px = pixel(p, x, y);
                wrong += px[0] != level(i & 63) || px[1] != level(i >> 2) || px[2] != (i ? 255 : 0);
            }
        }
        EXPECT_EQ(wrong, 0) << "chipset " << n;
    }
}

// Every row of every banked mode lands where it belongs, or nowhere: chipset 3's bank routine sets two bank
// bits, so its rows past 256 KB are not drawn rather than wrapped over the first rows of the picture.
TEST_F(AdapterTest, EveryBankedRowLandsInItsPlaceOrNowhere) {
    const struct {
        uint16_t modeBx, width, height;
        LineRoutine line;
    } modes[] = {{1, 640, 400, line_svga640}, {2, 640, 480, line_svga640}, {3, 800, 600, line_svga800}};
    for (int n = 1; n <= 17; ++n)
        for (const auto& m : modes) {
            machine(("svga" + std::to_string(n) + ":1024").c_str());
            if (set_display_mode(0, m.modeBx) != 0) continue; // the chipset has no such mode
            load_telling_dac();
            std::vector<uint8_t> line(m.width);
            for (int row = 0; row < m.height; ++row) {
                for (int x = 0; x < m.width; ++x)
                    line[x] = pattern(row, x);
                m.line(static_cast<int16_t>(row), line.data());
            }
            const uint32_t reach = n == 3 ? 256 * 1024 : UINT32_MAX;
            const Picture p = screen();
            int wrong = 0;
            for (int y = 0; y < m.height; ++y)
                for (int x = 0; x < m.width; ++x) {
                    const uint8_t i = uint32_t(y) * m.width + x < reach ? pattern(y, x) : 0;
                    wrong += pixel(p, x, y)[0] != level(i & 63) || pixel(p, x, y)[1] != level(i >> 2);
                }
            EXPECT_EQ(wrong, 0) << "chipset " << n << ", " << m.width << " x " << m.height;
        }
}

TEST_F(AdapterTest, RowsInOneBankSwitchOnceAndModeChangesForgetTheBank) {
    machine("svga11:1024");
    ASSERT_EQ(set_display_mode(0, 1), 0);
    g_realRoutine = g_adapter.bankRoutine;
    g_adapter.bankRoutine = counting_routine;
    g_switches = 0;
    uint8_t line[640] = {};
    line_svga640(0, line);
    line_svga640(1, line);
    EXPECT_EQ(g_switches, 1);
    ASSERT_EQ(set_display_mode(0, 1), 0);
    EXPECT_EQ(g_adapter.currentBank, kNoBank);
    line_svga640(1, line);
    EXPECT_EQ(g_switches, 2);
}

// The 800-wide rows cross into bank 1 at row 81 (64,800 to 65,599) and into bank 7 at row 573.
TEST_F(AdapterTest, EightHundredWideRowsCrossBanks) {
    machine("svga8:1024");
    ASSERT_EQ(set_display_mode(0, 3), 0);
    load_telling_dac();
    uint8_t line[800];
    for (int16_t row : {81, 573, 599}) {
        for (int x = 0; x < 800; ++x)
            line[x] = pattern(row, x);
        line_svga800(row, line);
    }
    const Picture p = screen();
    for (int row : {81, 573, 599})
        for (int x = 0; x < 800; x += 7)
            ASSERT_EQ(pixel(p, x, row)[0], level(pattern(row, x) & 63)) << row << " " << x;
}

} // namespace
