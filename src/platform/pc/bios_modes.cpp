// Mode changes of the emulated BIOS: the register values each kind of mode starts with, the display memory
// cleared, the palette and DAC loaded with their defaults.
#include "platform/pc/bios.h"

#include <cstring>

#include "platform/pc/chipsets.h"
#include "platform/pc/monitor.h"

namespace {

// Adapters that offer a mode, one bit per AdapterKind.
constexpr uint8_t kOnMono = 1, kOnCga = 2, kOnEga = 4, kOnVga = 8;

struct StandardMode {
    uint8_t number;
    uint8_t adapters;
    ScanFormat format;
    uint16_t width, height;
};
constexpr StandardMode kStandardModes[] = {
    {0x03, kOnCga | kOnEga | kOnVga, kScanText, 80, 25},
    {0x06, kOnCga | kOnEga | kOnVga, kScanCga2, 640, 200},
    {0x07, kOnMono, kScanText, 80, 25},
    {0x10, kOnEga | kOnVga, kScanPlanar16, 640, 350},
    {0x13, kOnVga, kScanVga256, 320, 200},
};

// Sequencer memory mode and map mask, graphics mode and miscellaneous, miscellaneous output.
struct FormatRegisters {
    uint8_t memoryMode, mapMask, gfxMode, gfxMisc, misc;
};
constexpr FormatRegisters kFormatRegisters[] = {
    {0x02, 0x03, 0x10, 0x0E, 0x67}, // text: odd/even, B8000h
    {0x06, 0x01, 0x00, 0x0D, 0x63}, // CGA: plane 0 only, B8000h
    {0x06, 0x0F, 0x00, 0x05, 0xA3}, // 16 colours: planar, A0000h
    {0x0E, 0x0F, 0x40, 0x05, 0x63}, // mode 13h: chain-4
    {0x0E, 0x0F, 0x40, 0x05, 0xE3}, // super-VGA 256 colours
    {0x0E, 0x0F, 0x40, 0x05, 0xE3}, // high colour
};

// CRT controller registers 00h to 18h of mode 13h: 400 scan lines shown twice each, 80 addresses a row.
constexpr uint8_t kMode13Crtc[25] = {0x5F, 0x4F, 0x50, 0x82, 0x54, 0x80, 0xBF, 0x1F, 0x00,
                                     0x41, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x9C, 0x8E,
                                     0x8F, 0x28, 0x40, 0x96, 0xB9, 0xA3, 0xFF};

constexpr uint8_t kDefaultPalette[16] = {0x00, 0x01, 0x02, 0x03, 0x04, 0x05, 0x14, 0x07,
                                         0x38, 0x39, 0x3A, 0x3B, 0x3C, 0x3D, 0x3E, 0x3F};

// DAC entries 0 to 63 hold the colours of the EGA's rgbRGB values; the rest start black.
void load_default_dac() {
    std::memset(g_pc.dac, 0, sizeof g_pc.dac);
    for (int i = 0; i < 64; ++i) {
        for (int c = 0; c < 3; ++c) {
            const int high = i >> (2 - c) & 1, low = i >> (5 - c) & 1;
            g_pc.dac[i][c] = static_cast<uint8_t>((2 * high + low) * 21);
        }
    }
}

void enter_mode(uint8_t number, ScanFormat format, uint16_t width, uint16_t height) {
    g_pc.mode = ScanMode{number, format, width, height};
    const FormatRegisters& f = kFormatRegisters[format];
    uint8_t* seq = g_pc.regs[kGroupSeq];
    uint8_t* gfx = g_pc.regs[kGroupGfx];
    seq[0x00] = 0x03;
    seq[0x02] = f.mapMask;
    seq[0x04] = f.memoryMode;
    std::memset(gfx, 0, 9);
    gfx[0x05] = f.gfxMode;
    gfx[0x06] = f.gfxMisc;
    gfx[0x07] = 0x0F;
    gfx[0x08] = 0xFF;
    g_pc.misc = f.misc;
    if (format == kScanVga256) std::memcpy(g_pc.regs[kGroupCrtc], kMode13Crtc, sizeof kMode13Crtc);
    chipset_reset_registers();
    std::memcpy(g_pc.palette, kDefaultPalette, sizeof g_pc.palette);
    load_default_dac();
    std::memset(g_pc.vram, 0, g_pc.vramBytes);
    monitor_mode_changed();
}

constexpr uint16_t kExtendedSize[3][2] = {{640, 400}, {640, 480}, {800, 600}};

} // namespace

bool bios_set_mode(uint8_t mode, uint8_t bl) {
    const uint8_t adapter = static_cast<uint8_t>(1 << static_cast<int>(g_pc.config.kind));
    for (const StandardMode& m : kStandardModes) {
        if (m.number != mode) continue;
        if (!(m.adapters & adapter)) return false;
        enter_mode(m.number, m.format, m.width, m.height);
        return true;
    }
    if (!g_pc.chip) return false;
    if (g_pc.chip->modeCall == kCallAl) {
        const int which = chipset_mode_index(mode);
        return which >= 0 && bios_set_extended_mode(which, false, mode);
    }
    if (g_pc.chip->modeCall == kCallEverex && mode == 0x70) {
        const int which = chipset_mode_index(bl);
        return which >= 0 && bios_set_extended_mode(which, false, bl);
    }
    return false;
}

bool bios_set_extended_mode(int which, bool hicolor, uint16_t number) {
    const uint16_t width = kExtendedSize[which][0], height = kExtendedSize[which][1];
    const uint32_t bytes = uint32_t{width} * height * (hicolor ? 2u : 1u);
    if (bytes > g_pc.vramBytes) return false;
    enter_mode(lo_byte(number), hicolor ? kScanRgb15 : kScanPacked256, width, height);
    return true;
}

int chipset_mode_index(uint16_t number) {
    if (!g_pc.chip || number == 0) return -1;
    for (int i = 0; i < 3; ++i)
        if (g_pc.chip->modes[i] == number) return i;
    return -1;
}
