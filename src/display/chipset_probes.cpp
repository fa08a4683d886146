#include "display/chipset_probes.h"

#include <cstring>

#include "display/register_io.h"
#include "platform/pc/pc.h"

namespace {

constexpr uint16_t kAtiPort = 0x1CE, kOakPort = 0x3DE;
constexpr uint16_t kTsengSegmentPort = 0x3CD, kHerculesPort = 0x3BF, kCgaModePort = 0x3D8;
constexpr uint16_t kSegRom = 0xC000, kSegText = 0xB800;

BiosRegs video_call(uint16_t ax, uint16_t bx = 0, uint16_t cx = 0) {
    BiosRegs r{};
    r.ax = ax;
    r.bx = bx;
    r.cx = cx;
    pc_interrupt(0x10, r);
    return r;
}

// ---- the probes, each giving a chipset number or 0 ----

int probe_vesa() {
    uint8_t info[256] = {};
    BiosRegs r{};
    r.ax = 0x4F00;
    r.es = info;
    pc_interrupt(0x10, r);
    return r.ax == 0x004F && std::memcmp(info, "VESA", 4) == 0 ? 1 : 0;
}

// ATI's video BIOS carries "31" at offset 40h.
int probe_ati() {
    return pc_peek(kSegRom, 0x40) == '3' && pc_peek(kSegRom, 0x41) == '1' ? 2 : 0;
}

// Everex answers function 70h; with a Trident chip on board, its version register reads 6 or more.
int probe_everex() {
    if (lo_byte(video_call(0x7000).ax) != 0x70) return 0;
    return reg_read(kSeqPort, 0x0B) >= 6 ? 4 : 3;
}

int probe_bf03() {
    const BiosRegs r = video_call(0xBF03);
    return r.ax == 0xBF03 && (lo_byte(r.cx) & 0x40) ? 5 : 0;
}

// Sequencer 05h must be a full register, and 10h must be one both with 05h at 0 and at 1.
int probe_seq05() {
    if (!reg_probe(kSeqPort, 0x05, 0xFF)) return 0;
    reg_write(kSeqPort, 0x05, 0);
    if (!reg_probe(kSeqPort, 0x10, 0xFF)) return 0;
    reg_write(kSeqPort, 0x05, 1);
    return reg_probe(kSeqPort, 0x10, 0xFF) ? 6 : 0;
}

int probe_trident() {
    const uint8_t version = reg_read(kSeqPort, 0x0B);
    return version >= 2 && version <= 6 ? 7 : 0;
}

int probe_video7_bios() {
    return video_call(0x6F00).bx == 0x5637 ? 8 : 0;
}

int probe_crtc2e() {
    return reg_probe(kCrtcPort, 0x2E, 0x03) && reg_probe(kSeqPort, 0x06, 0x3F) ? 9 : 0;
}

// Video Seven's identification register 1Fh reads start address high (0Ch) XOR EAh; written into sequencer
// 06h it enables the extensions (06h then reads 1), rotated by four bits it disables them (06h reads 0).
int probe_video7_registers() {
    const uint8_t startHigh = reg_read(kCrtcPort, 0x0C);
    reg_write(kCrtcPort, 0x0C, 0);
    const uint8_t id = reg_read(kCrtcPort, 0x1F);
    reg_write(kSeqPort, 0x06, static_cast<uint8_t>(id << 4 | id >> 4));
    const bool disabled = reg_read(kSeqPort, 0x06) == 0;
    reg_write(kSeqPort, 0x06, id);
    const bool enabled = reg_read(kSeqPort, 0x06) == 1;
    reg_write(kCrtcPort, 0x0C, startHigh);
    return disabled && enabled ? 10 : 0;
}

// Writes first into B800h:0000h with graphics register 09h at 1 and second with it at 0, reads both back,
// and puts the old bytes back, ending in bank 0. True when each bank kept its own byte.
bool paradise_banks_differ(uint8_t first, uint8_t second) {
    reg_write(kGfxPort, 0x09, 0);
    const uint8_t old0 = pc_peek(kSegText, 0);
    reg_write(kGfxPort, 0x09, 1);
    const uint8_t old1 = pc_peek(kSegText, 0);
    pc_poke(kSegText, 0, first);
    reg_write(kGfxPort, 0x09, 0);
    pc_poke(kSegText, 0, second);
    const bool keptSecond = pc_peek(kSegText, 0) == second;
    reg_write(kGfxPort, 0x09, 1);
    const bool keptFirst = pc_peek(kSegText, 0) == first;
    pc_poke(kSegText, 0, old1);
    reg_write(kGfxPort, 0x09, 0);
    pc_poke(kSegText, 0, old0);
    return keptFirst && keptSecond;
}

int probe_paradise() {
    if (reg_read(kGfxPort, 0x09) != 0) return 0;
    reg_write(kGfxPort, 0x0F, 0x05);
    return paradise_banks_differ(0x34, 0x12) && paradise_banks_differ(0x21, 0x43) ? 11 : 0;
}

int probe_ct() {
    return lo_byte(video_call(0x5F00).ax) == 0x5F ? 12 : 0;
}

// The ET4000 has CRT controller register 33h and, once unlocked, a full segment register; the ET3000 has
// register 25h and six bits of segment register.
int probe_tseng() {
    if (reg_probe(kCrtcPort, 0x33, 0x0F)) {
        pc_out(kHerculesPort, 3);
        pc_out(kCgaModePort, 0xA0);
        return port_probe(kTsengSegmentPort, 0xFF) ? 14 : 0;
    }
    return reg_probe(kCrtcPort, 0x25, 0x1F) && port_probe(kTsengSegmentPort, 0x3F) ? 13 : 0;
}

int probe_ahead() {
    reg_write(kGfxPort, 0x0F, 0x20);
    const uint8_t v = reg_read(kGfxPort, 0x0F);
    return v == 0x20 ? 15 : v == 0x21 ? 16 : 0;
}

int probe_oak() {
    return reg_probe(kOakPort, 0x11, 0xFF) ? 17 : 0;
}

constexpr int (*kProbes[])() = {
    probe_vesa,        probe_ati,    probe_everex,           probe_bf03,     probe_seq05, probe_trident,
    probe_video7_bios, probe_crtc2e, probe_video7_registers, probe_paradise, probe_ct,    probe_tseng,
    probe_ahead,       probe_oak,
};

// ---- the memory tests ----

int always() {
    return 1;
}
int never() {
    return 0;
}

int memory_ati() {
    pc_cli();
    const uint8_t v = reg_read(kAtiPort, 0xBB);
    pc_sti();
    return v & 0x20 ? 1 : 0;
}

int memory_everex() {
    return hi_byte(video_call(0x7000).cx) & 0xC0 ? 1 : 0;
}

// Version 2 always has 512 KB; later versions tell in CRT controller register 1Fh.
int memory_trident() {
    if (reg_read(kSeqPort, 0x0B) == 2) return 1;
    const uint8_t bits = reg_read(kCrtcPort, 0x1F) & 3;
    return bits == 0 ? 0 : bits == 1 ? 1 : 2;
}

int memory_video7() {
    const uint8_t ah = hi_byte(video_call(0x6F07).ax) & 0x7F;
    return ah > 3 ? 2 : ah > 1 ? 1 : 0;
}

int memory_paradise() {
    return reg_read(kGfxPort, 0x0B) & 0x80 ? 1 : 0;
}
int memory_ct() {
    return hi_byte(video_call(0x5F00).bx) >= 1 ? 1 : 0;
}

int memory_et4000() {
    const uint8_t v = reg_read(kCrtcPort, 0x37);
    if (!(v & 0x08)) return 0;
    return (v & 3) == 3 ? 2 : (v & 3) == 2 ? 1 : 0;
}

int memory_oak() {
    return reg_read(kOakPort, 0x0D) & 0x80 ? 1 : 0;
}

constexpr int (*kMemoryTests[17])() = {
    always,         memory_ati,    memory_everex, memory_everex, always,          always,
    memory_trident, memory_video7, always,        never,         memory_paradise, memory_ct,
    always,         memory_et4000, always,        always,        memory_oak,
};

} // namespace

int probe_chipset() {
    for (int (*probe)() : kProbes)
        if (const int chipset = probe()) return chipset;
    return 0;
}

int memory_doublings(int chipset) {
    return chipset >= 1 && chipset <= 17 ? kMemoryTests[chipset - 1]() : 0;
}
