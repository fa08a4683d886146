// INT 10h of the emulated PC: the standard video services the display code calls, each adapter answering
// only what its own BIOS has (a function an adapter lacks leaves the registers as they were).
#include "platform/pc/bios.h"

#include "platform/pc/chipsets.h"

namespace {

bool is_vga() {
    return g_pc.config.kind == AdapterKind::kVga;
}

// AH = 00h: set mode AL (BL carries the Everex mode number).
void set_mode(BiosRegs& r) {
    bios_set_mode(lo_byte(r.ax), lo_byte(r.bx));
}

// AH = 0Fh: AL = the mode, AH = the text columns, BH = the display page.
void get_mode(BiosRegs& r) {
    const ScanMode& m = g_pc.mode;
    const uint16_t columns = m.format == kScanText ? m.width : static_cast<uint16_t>(m.width / 8);
    r.ax = make_word(static_cast<uint8_t>(columns), m.biosMode);
    r.bx = lo_byte(r.bx);
}

// AX = 10F0h: the Sierra DAC's high-colour modes, BL = 2Eh (640 x 480) or 30h (800 x 600).
void set_hicolor_mode(BiosRegs& r) {
    const uint8_t mode = lo_byte(r.bx);
    const int which = mode == 0x2E ? 1 : mode == 0x30 ? 2 : -1;
    if (which >= 0 && bios_set_extended_mode(which, true, mode)) r.ax = 0x0010;
}

// AH = 10h: palette registers and the DAC. The DAC keeps six bits of each value.
void palette_and_dac(BiosRegs& r) {
    const uint8_t al = lo_byte(r.ax);
    if (al == 0x00 && g_pc.config.kind >= AdapterKind::kEga) {
        g_pc.palette[lo_byte(r.bx) & 0x0F] = hi_byte(r.bx) & 0x3F;
        return;
    }
    if ((al == 0x12 || al == 0x17) && is_vga()) {
        for (uint16_t i = 0; i < r.cx; ++i) {
            uint8_t* entry = g_pc.dac[(r.bx + i) & 0xFF];
            for (int c = 0; c < 3; ++c) {
                if (al == 0x12)
                    entry[c] = r.es[3 * i + c] & 0x3F;
                else
                    r.es[3 * i + c] = entry[c];
            }
        }
        return;
    }
    if (!g_pc.config.hicolor) return;
    if (al == 0xF0) set_hicolor_mode(r);
    if (al == 0xF1) { // the DAC type: 1 is a Sierra 15-bit DAC
        r.ax = 0x0010;
        r.bx = make_word(hi_byte(r.bx), 1);
    }
}

// AH = 12h, BL = 10h: EGA information. BH = 0 colour, BL = memory (0 for 64 KB to 3 for 256 KB), CX = the
// adapter's switches.
void ega_information(BiosRegs& r) {
    if (lo_byte(r.bx) != 0x10 || g_pc.config.kind < AdapterKind::kEga) return;
    r.bx = g_pc.config.memoryKb <= 64 ? 0x0000 : 0x0003;
    r.cx = 0x0009;
}

// AX = 1A00h: display combination, answered by a VGA alone: AL = 1Ah, BL = 08h (VGA with a colour monitor).
void display_combination(BiosRegs& r) {
    if (lo_byte(r.ax) != 0x00 || !is_vga()) return;
    r.ax = 0x001A;
    r.bx = 0x0008;
}

struct VideoFunction {
    uint8_t ah;
    void (*run)(BiosRegs&);
};
constexpr VideoFunction kFunctions[] = {
    {0x00, set_mode},
    {0x0F, get_mode},
    {0x10, palette_and_dac},
    {0x12, ega_information},
    {0x1A, display_combination},
};

} // namespace

void bios_video(BiosRegs& r) {
    if (bios_chipset_call(r)) return;
    for (const VideoFunction& f : kFunctions) {
        if (f.ah != hi_byte(r.ax)) continue;
        f.run(r);
        return;
    }
}
