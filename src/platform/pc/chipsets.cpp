#include "platform/pc/chipsets.h"

namespace {

constexpr uint32_t k64K = 0x10000;

uint8_t reg(RegGroup group, uint8_t index) {
    return g_pc.regs[group][index];
}
uint32_t bank(uint32_t n) {
    return n * k64K;
}

// ---- how each chipset's bank registers place the window ----
uint32_t window_vesa() {
    return bank(g_pc.vesaWindow);
}
// ATI: extended register B2h, bits 1 to 4.
uint32_t window_ati() {
    return bank(reg(kGroupAti, 0xB2) >> 1 & 0x0F);
}
// Everex: sequencer 08h bit 7 is bank bit 0; bank bit 1 is the inverse of miscellaneous output bit 5.
uint32_t window_everex() {
    return bank((reg(kGroupSeq, 0x08) >> 7 & 1) | ((~g_pc.misc >> 5 & 1) << 1));
}
// Trident in its new mode: sequencer 0Eh holds the bank with bit 1 inverted.
uint32_t window_trident() {
    return bank((reg(kGroupSeq, 0x0E) ^ 2) & 0x0F);
}
// Graphics register 45h, high nibble.
uint32_t window_gfx45() {
    return bank(reg(kGroupGfx, 0x45) >> 4);
}
// Sequencer 18h in 16 KB steps of four.
uint32_t window_seq18() {
    return bank(reg(kGroupSeq, 0x18) >> 2);
}
// Video Seven: F9h bit 0 is bank bit 0, miscellaneous output bit 5 bank bit 1, F6h bits 2-3 bank bits 2-3.
uint32_t window_video7() {
    return bank((reg(kGroupSeq, 0xF9) & 1) | (g_pc.misc >> 5 & 1) << 1 | (reg(kGroupSeq, 0xF6) & 0x0C));
}
// Sequencer 06h: write bank in bits 0-2 (the read bank in bits 3-5).
uint32_t window_seq06() {
    return bank(reg(kGroupSeq, 0x06) & 7);
}
// Paradise PR0A: graphics register 09h in 4 KB units.
uint32_t window_paradise() {
    return uint32_t{reg(kGroupGfx, 0x09)} << 12;
}
// Chips and Technologies: extended register 10h in 16 KB units.
uint32_t window_ct() {
    return uint32_t{reg(kGroupCt, 0x10)} << 14;
}
// Tseng segment select at 3CDh: ET3000 write segment in bits 0-2, ET4000 in bits 0-3.
uint32_t window_et3000() {
    return bank(reg(kGroupPort, 0xCD) & 7);
}
uint32_t window_et4000() {
    return bank(reg(kGroupPort, 0xCD) & 0x0F);
}
// Ahead A: miscellaneous output bit 5 is bank bit 0, its register 0 bits 0-2 the bank bits 1-3.
uint32_t window_ahead_a() {
    return bank((g_pc.misc >> 5 & 1) | (reg(kGroupAhead, 0) & 7) << 1);
}
uint32_t window_ahead_b() {
    return bank(reg(kGroupGfx, 0x0D) & 0x0F);
}
uint32_t window_oak() {
    return bank(reg(kGroupOak, 0x11) & 0x0F);
}

// ---- the registers and answers ----
constexpr ExtRegister kAtiRegs[] = {
    {kGroupAti, 0xB2, 0xFF, {0, 0, 0}, kRegPlain},
    {kGroupAti, 0xBB, 0x00, {0x00, 0x20, 0x20}, kRegPlain}, // bit 5: 512 KB
};
constexpr BiosAnswer kEverexAnswers[] = {
    {0x7000, kSetAx | kSetCx, 0x7070, 0, 0x0000, kMemCh, {0x00, 0x40, 0x40}}, // CH bits 6-7: memory
};
constexpr ExtRegister kEverexRegs[] = {
    {kGroupSeq, 0x08, 0xFF, {0, 0, 0}, kRegPlain},
};
constexpr ExtRegister kEverexTridentRegs[] = {
    {kGroupSeq, 0x0B, 0x00, {6, 6, 6}, kRegPlain}, // Trident version 6
    {kGroupSeq, 0x0E, 0xFF, {2, 2, 2}, kRegPlain},
};
constexpr BiosAnswer kChipset5Answers[] = {
    {0xBF03, kSetAx | kSetCx, 0xBF03, 0, 0x0040, kMemNone, {0, 0, 0}},
};
constexpr ExtRegister kChipset5Regs[] = {
    {kGroupGfx, 0x0F, 0xFF, {0, 0, 0}, kRegPlain},
    {kGroupGfx, 0x45, 0xFF, {0, 0, 0}, kRegPlain},
};
constexpr ExtRegister kChipset6Regs[] = {
    {kGroupSeq, 0x05, 0xFF, {0, 0, 0}, kRegPlain},
    {kGroupSeq, 0x10, 0xFF, {0, 0, 0}, kRegPlain},
    {kGroupSeq, 0x18, 0xFF, {0, 0, 0}, kRegPlain},
    {kGroupSeq, 0x19, 0xFF, {0, 0, 0}, kRegPlain},
};
constexpr ExtRegister kTridentRegs[] = {
    {kGroupSeq, 0x0B, 0x00, {3, 3, 3}, kRegPlain}, // version 3
    {kGroupSeq, 0x0E, 0xFF, {2, 2, 2}, kRegPlain},
    {kGroupCrtc, 0x1F, 0x00, {0, 1, 2}, kRegPlain}, // bits 0-1: 256 KB, 512 KB, 1 MB
};
constexpr BiosAnswer kVideo7Answers[] = {
    {0x6F00, kSetBx, 0, 0x5637, 0, kMemNone, {0, 0, 0}}, // "V7"
    {0x6F07, 0, 0, 0, 0, kMemAh, {1, 2, 4}},             // AH: memory in 256 KB units
};
constexpr ExtRegister kVideo7Regs[] = {
    {kGroupSeq, 0x06, 0xFF, {0, 0, 0}, kRegVideo7Enable},
    {kGroupSeq, 0xF6, 0xFF, {0, 0, 0}, kRegPlain},
    {kGroupSeq, 0xF9, 0xFF, {0, 0, 0}, kRegPlain},
};
constexpr ExtRegister kVideo7IdRegs[] = {
    {kGroupSeq, 0x06, 0xFF, {0, 0, 0}, kRegVideo7Enable},
    {kGroupSeq, 0xF6, 0xFF, {0, 0, 0}, kRegPlain},
    {kGroupSeq, 0xF9, 0xFF, {0, 0, 0}, kRegPlain},
    {kGroupCrtc, 0x1F, 0x00, {0, 0, 0}, kRegVideo7Id},
};
constexpr ExtRegister kChipset9Regs[] = {
    {kGroupCrtc, 0x2E, 0x03, {0, 0, 0}, kRegPlain},
    {kGroupSeq, 0x06, 0x3F, {0, 0, 0}, kRegPlain},
};
constexpr ExtRegister kParadiseRegs[] = {
    {kGroupGfx, 0x09, 0xFF, {0, 0, 0}, kRegPlain},
    {kGroupGfx, 0x0B, 0x00, {0x00, 0x80, 0x80}, kRegPlain}, // bit 7: 512 KB
    {kGroupGfx, 0x0F, 0xFF, {0, 0, 0}, kRegPlain},
};
constexpr BiosAnswer kCtAnswers[] = {
    {0x5F00, kSetAx, 0x5F5F, 0, 0, kMemBh, {0, 1, 1}},
};
constexpr ExtRegister kCtRegs[] = {
    {kGroupCt, 0x10, 0xFF, {0, 0, 0}, kRegPlain},
};
constexpr ExtRegister kEt3000Regs[] = {
    {kGroupCrtc, 0x25, 0x1F, {0, 0, 0}, kRegPlain},
    {kGroupPort, 0xCD, 0x3F, {0, 0, 0}, kRegPlain},
};
constexpr ExtRegister kEt4000Regs[] = {
    {kGroupCrtc, 0x33, 0x0F, {0, 0, 0}, kRegPlain},
    {kGroupCrtc, 0x37, 0x00, {0x00, 0x0A, 0x0B}, kRegPlain}, // bit 3 set: bits 0-1 give the memory
    {kGroupPort, 0xCD, 0xFF, {0, 0, 0}, kRegPlain},
};
constexpr ExtRegister kAheadARegs[] = {
    {kGroupGfx, 0x0F, 0xFF, {0, 0, 0}, kRegPlain},
    {kGroupAhead, 0x00, 0xFF, {0, 0, 0}, kRegPlain},
};
constexpr ExtRegister kAheadBRegs[] = {
    {kGroupGfx, 0x0F, 0xFE, {1, 1, 1}, kRegPlain}, // bit 0 reads 1: revision B
    {kGroupGfx, 0x0D, 0xFF, {0, 0, 0}, kRegPlain},
};
constexpr ExtRegister kOakRegs[] = {
    {kGroupOak, 0x0D, 0x00, {0x00, 0x80, 0x80}, kRegPlain}, // bit 7: 512 KB
    {kGroupOak, 0x11, 0xFF, {0, 0, 0}, kRegPlain},
};

// The Sierra DAC's segment register, on adapters whose chipset has no register at 3CDh of its own.
constexpr ExtRegister kSierraSegment = {kGroupPort, 0xCD, 0xFF, {0, 0, 0}, kRegPlain};

constexpr ChipsetModel kChipsets[17] = {
    {"VESA", {}, {}, nullptr, 0, true, kCallVesa, {0x100, 0x101, 0x103}, false, window_vesa},
    {"ATI", kAtiRegs, {}, "31", 0x40, false, kCallAl, {0x61, 0x62, 0x63}, false, window_ati},
    {"Everex",
     kEverexRegs,
     kEverexAnswers,
     nullptr,
     0,
     false,
     kCallEverex,
     {0x14, 0x30, 0x31},
     false,
     window_everex},
    {"Everex with Trident",
     kEverexTridentRegs,
     kEverexAnswers,
     nullptr,
     0,
     false,
     kCallEverex,
     {0x14, 0x30, 0x31},
     false,
     window_trident},
    {"chipset 5",
     kChipset5Regs,
     kChipset5Answers,
     nullptr,
     0,
     false,
     kCallAl,
     {0, 0x2E, 0x30},
     false,
     window_gfx45},
    {"chipset 6", kChipset6Regs, {}, nullptr, 0, false, kCallAl, {0x53, 0x5F, 0x5C}, false, window_seq18},
    {"Trident", kTridentRegs, {}, nullptr, 0, false, kCallAl, {0x5C, 0x5D, 0x5E}, false, window_trident},
    {"Video Seven",
     kVideo7Regs,
     kVideo7Answers,
     nullptr,
     0,
     false,
     kCallVideo7,
     {0x66, 0x67, 0x69},
     false,
     window_video7},
    {"chipset 9", kChipset9Regs, {}, nullptr, 0, false, kCallAl, {0x7E, 0x5C, 0x6C}, false, window_seq06},
    {"Video Seven (registers)",
     kVideo7IdRegs,
     {},
     nullptr,
     0,
     false,
     kCallVideo7,
     {0x66, 0x67, 0x69},
     false,
     window_video7},
    {"Paradise", kParadiseRegs, {}, nullptr, 0, false, kCallAl, {0x5E, 0x5F, 0}, true, window_paradise},
    {"Chips and Technologies",
     kCtRegs,
     kCtAnswers,
     nullptr,
     0,
     false,
     kCallAl,
     {0x78, 0x79, 0x7B},
     false,
     window_ct},
    {"Tseng ET3000", kEt3000Regs, {}, nullptr, 0, false, kCallAl, {0, 0x2E, 0x30}, false, window_et3000},
    {"Tseng ET4000", kEt4000Regs, {}, nullptr, 0, false, kCallAl, {0, 0x2E, 0x30}, false, window_et4000},
    {"Ahead A", kAheadARegs, {}, nullptr, 0, false, kCallAl, {0x60, 0x61, 0x62}, false, window_ahead_a},
    {"Ahead B", kAheadBRegs, {}, nullptr, 0, false, kCallAl, {0x60, 0x61, 0x62}, false, window_ahead_b},
    {"Oak", kOakRegs, {}, nullptr, 0, false, kCallAl, {0, 0x53, 0x54}, false, window_oak},
};

bool banked_mode() {
    return g_pc.mode.format == kScanPacked256 || g_pc.mode.format == kScanRgb15;
}

} // namespace

const ChipsetModel* chipset_model(int n) {
    return n >= 1 && n <= 17 ? &kChipsets[n - 1] : nullptr;
}

const ExtRegister* chipset_register(RegGroup group, uint8_t index) {
    if (g_pc.chip) {
        for (const ExtRegister& r : g_pc.chip->registers)
            if (r.group == group && r.index == index) return &r;
    }
    if (g_pc.config.hicolor && group == kSierraSegment.group && index == kSierraSegment.index)
        return &kSierraSegment;
    return nullptr;
}

void chipset_reset_registers() {
    g_pc.vesaWindow = 0;
    g_pc.regs[kGroupPort][0xCD] = 0;
    if (!g_pc.chip) return;
    const int tier = memory_tier();
    for (const ExtRegister& r : g_pc.chip->registers)
        g_pc.regs[r.group][r.index] = r.answer[tier];
}

// In the high-colour modes the Sierra segment register at 3CDh places the window; in the other banked modes
// the chipset's bank registers do. The standard modes see memory from 0, except on a chipset whose bank
// register offsets every window.
uint32_t window_base() {
    if (g_pc.mode.format == kScanRgb15 && g_pc.config.hicolor) return bank(g_pc.regs[kGroupPort][0xCD]);
    if (!g_pc.chip) return 0;
    if (banked_mode() || g_pc.chip->pagesEveryWindow) return g_pc.chip->windowBase();
    return 0;
}
