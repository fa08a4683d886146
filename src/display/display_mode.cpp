#include "display/display_mode.h"

#include "display/adapter.h"
#include "display/register_io.h"
#include "platform/pc/pc.h"

namespace {

struct ModeCall {
    uint16_t ax, bx;
};

// Each chipset's BIOS calls for 640 x 400, 640 x 480 and 800 x 600 in 256 colours; {0, 0}: no such mode.
constexpr ModeCall kChipsetModes[17][3] = {
    {{0x4F02, 0x0100}, {0x4F02, 0x0101}, {0x4F02, 0x0103}},
    {{0x0061, 0}, {0x0062, 0}, {0x0063, 0}},
    {{0x0070, 0x0014}, {0x0070, 0x0030}, {0x0070, 0x0031}},
    {{0x0070, 0x0014}, {0x0070, 0x0030}, {0x0070, 0x0031}},
    {{0, 0}, {0x002E, 0}, {0x0030, 0}},
    {{0x0053, 0}, {0x005F, 0}, {0x005C, 0}},
    {{0x005C, 0}, {0x005D, 0}, {0x005E, 0}},
    {{0x6F05, 0x0066}, {0x6F05, 0x0067}, {0x6F05, 0x0069}},
    {{0x007E, 0}, {0x005C, 0}, {0x006C, 0}},
    {{0x6F05, 0x0066}, {0x6F05, 0x0067}, {0x6F05, 0x0069}},
    {{0x005E, 0}, {0x005F, 0}, {0, 0}},
    {{0x0078, 0}, {0x0079, 0}, {0x007B, 0}},
    {{0, 0}, {0x002E, 0}, {0x0030, 0}},
    {{0, 0}, {0x002E, 0}, {0x0030, 0}},
    {{0x0060, 0}, {0x0061, 0}, {0x0062, 0}},
    {{0x0060, 0}, {0x0061, 0}, {0x0062, 0}},
    {{0, 0}, {0x0053, 0}, {0x0054, 0}},
};

constexpr uint16_t kMode360 = 8;

// CRT controller (index, value) pairs of 360 x 480: 90 character clocks of four pixels, 480 scan lines shown
// once each, 90 bytes a row.
constexpr uint8_t kCrtc360[17][2] = {
    {0x00, 0x6B}, {0x01, 0x59}, {0x02, 0x5A}, {0x03, 0x8E}, {0x04, 0x5E}, {0x05, 0x8A},
    {0x06, 0x0D}, {0x07, 0x3E}, {0x09, 0x40}, {0x10, 0xEA}, {0x11, 0xAC}, {0x12, 0xDF},
    {0x13, 0x2D}, {0x14, 0x00}, {0x15, 0xE7}, {0x16, 0x06}, {0x17, 0xE3},
};

void bios_mode(uint16_t ax, uint16_t bx) {
    BiosRegs r{};
    r.ax = ax;
    r.bx = bx;
    pc_interrupt(0x10, r);
}

// Mode 13h with chain-4 and odd/even off, so each plane is addressed on its own; all four planes cleared;
// the 28 MHz clock; then the CRT controller timing, once its registers 0 to 7 are unprotected.
void set_mode_360x480() {
    bios_mode(0x0013, 0);
    reg_write(kSeqPort, 0x04, 0x06);
    reg_write(kSeqPort, 0x02, 0x0F);
    pc_fill_words(0xA000, 0, 0, 21600);
    reg_write(kSeqPort, 0x00, 0x01);
    pc_out(kMiscWritePort, 0xE7);
    reg_write(kSeqPort, 0x00, 0x03);
    reg_modify(kCrtcPort, 0x11, 0x80, 0x00);
    for (const auto& pair : kCrtc360)
        reg_write(kCrtcPort, pair[0], pair[1]);
}

} // namespace

int set_display_mode(uint16_t modeAx, uint16_t modeBx) {
    g_adapter.currentBank = kNoBank;
    if (modeAx != 0) {
        bios_mode(modeAx, modeBx);
        return 0;
    }
    if (modeBx == kMode360) {
        set_mode_360x480();
        return 0;
    }
    if (modeBx < 1 || modeBx > 3 || g_adapter.chipset < 1 || g_adapter.chipset > 17) return -1;
    const ModeCall& call = kChipsetModes[g_adapter.chipset - 1][modeBx - 1];
    if (call.ax == 0 && call.bx == 0) return -1;
    bios_mode(call.ax, call.bx);
    return 0;
}
