// The processor's view of display memory: the 64 KB window at A000h, the CGA window at B800h (BA00h is its
// odd-row half at 2000h), and the video BIOS at C000h. How a byte lands depends on the sequencer's memory
// mode: chained (chain-4, and the odd/even text and CGA modes) puts CPU byte a at display byte a; planar
// writes the planes enabled by the map mask through the graphics controller and reads the plane of the read
// map select.
#include "platform/pc/pc.h"

#include "platform/pc/chipsets.h"
#include "platform/pc/machine.h"

namespace {

constexpr uint16_t kSegA000 = 0xA000, kSegB800 = 0xB800, kSegBA00 = 0xBA00, kSegRom = 0xC000;
constexpr uint8_t kSeqMapMask = 0x02, kSeqMemoryMode = 0x04;
constexpr uint8_t kGfxSetReset = 0x00, kGfxEnableSetReset = 0x01, kGfxRotate = 0x03, kGfxReadMap = 0x04,
                  kGfxBitMask = 0x08;

// Display address of segment:offset, or -1 where nothing answers.
int64_t window_address(uint16_t segment, uint16_t offset) {
    if (g_pc.config.kind == AdapterKind::kMono)
        return -1; // its memory lies at B000h, which nothing here uses
    uint32_t a;
    if (segment == kSegA000) {
        a = offset;
    } else if (segment == kSegB800 || segment == kSegBA00) {
        a = uint32_t{offset} + (segment == kSegBA00 ? 0x2000u : 0u);
        if (a >= 0x8000) return -1;
        if (g_pc.config.kind == AdapterKind::kCga) a &= 0x3FFF; // 16 KB, seen twice in the window
    } else {
        return -1;
    }
    if (g_pc.config.kind == AdapterKind::kCga && segment == kSegA000) return -1;
    return a + window_base();
}

bool planar() {
    return (g_pc.regs[kGroupSeq][kSeqMemoryMode] & 0x0C) == 0x04;
}

uint8_t rom_byte(uint16_t offset) {
    if (g_pc.config.kind < AdapterKind::kEga) return 0xFF;
    if (offset == 0) return 0x55; // the option ROM signature
    if (offset == 1) return 0xAA;
    if (g_pc.chip && g_pc.chip->romText) {
        const char* text = g_pc.chip->romText;
        for (uint16_t i = 0; text[i]; ++i)
            if (offset == g_pc.chip->romOffset + i) return static_cast<uint8_t>(text[i]);
    }
    return 0;
}

// Write mode 0: the data rotate, set/reset, logical function and bit mask of the graphics controller.
uint8_t planar_value(int plane, uint8_t cpu) {
    const uint8_t* gfx = g_pc.regs[kGroupGfx];
    const int rotate = gfx[kGfxRotate] & 7;
    uint8_t v = static_cast<uint8_t>((cpu >> rotate) | (cpu << (8 - rotate)));
    if (gfx[kGfxEnableSetReset] >> plane & 1) v = (gfx[kGfxSetReset] >> plane & 1) ? 0xFF : 0x00;
    const uint8_t latch = g_pc.latch[plane];
    switch (gfx[kGfxRotate] >> 3 & 3) {
    case 1:
        v &= latch;
        break;
    case 2:
        v |= latch;
        break;
    case 3:
        v ^= latch;
        break;
    default:
        break;
    }
    const uint8_t mask = gfx[kGfxBitMask];
    return static_cast<uint8_t>((v & mask) | (latch & ~mask));
}

} // namespace

uint8_t pc_peek(uint16_t segment, uint16_t offset) {
    pc_power_on();
    if (segment == kSegRom) return rom_byte(offset);
    const int64_t a = window_address(segment, offset);
    if (a < 0) return 0xFF;
    if (!planar()) return a < g_pc.vramBytes ? g_pc.vram[a] : 0xFF;
    if (a * 4 >= g_pc.vramBytes) return 0xFF;
    for (int p = 0; p < 4; ++p)
        g_pc.latch[p] = g_pc.vram[a * 4 + p];
    return g_pc.latch[g_pc.regs[kGroupGfx][kGfxReadMap] & 3];
}

void pc_poke(uint16_t segment, uint16_t offset, uint8_t value) {
    pc_power_on();
    const int64_t a = window_address(segment, offset);
    if (a < 0) return;
    const uint8_t mapMask = g_pc.regs[kGroupSeq][kSeqMapMask];
    if (!planar()) {
        // Chain-4 still honours the map mask for the plane the address selects.
        const bool chain4 = g_pc.regs[kGroupSeq][kSeqMemoryMode] & 0x08;
        if (a < g_pc.vramBytes && (!chain4 || (mapMask >> (a & 3) & 1))) g_pc.vram[a] = value;
        return;
    }
    if (a * 4 >= g_pc.vramBytes) return;
    for (int p = 0; p < 4; ++p)
        if (mapMask >> p & 1) g_pc.vram[a * 4 + p] = planar_value(p, value);
}

void pc_copy_to(uint16_t segment, uint16_t offset, const uint8_t* source, uint16_t count) {
    for (uint16_t i = 0; i < count; ++i)
        pc_poke(segment, static_cast<uint16_t>(offset + i), source[i]);
}

void pc_fill_words(uint16_t segment, uint16_t offset, uint16_t value, uint16_t count) {
    for (uint16_t i = 0; i < count; ++i) {
        const uint16_t at = static_cast<uint16_t>(offset + 2 * i);
        pc_poke(segment, at, lo_byte(value));
        pc_poke(segment, static_cast<uint16_t>(at + 1), hi_byte(value));
    }
}
