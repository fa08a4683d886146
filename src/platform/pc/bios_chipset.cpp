// The chipset's own BIOS functions: the identification calls its table lists, the VESA functions and the
// Video Seven mode call.
#include "platform/pc/bios.h"

#include <cstring>

#include "platform/pc/chipsets.h"

namespace {

void put_memory_byte(BiosRegs& r, MemoryByte which, uint8_t value) {
    switch (which) {
    case kMemAh:
        r.ax = make_word(value, lo_byte(r.ax));
        return;
    case kMemBh:
        r.bx = make_word(value, lo_byte(r.bx));
        return;
    case kMemCh:
        r.cx = make_word(value, lo_byte(r.cx));
        return;
    case kMemNone:
        return;
    }
}

bool answer(BiosRegs& r) {
    for (const BiosAnswer& a : g_pc.chip->answers) {
        if (a.function != r.ax) continue;
        if (a.sets & kSetAx) r.ax = a.ax;
        if (a.sets & kSetBx) r.bx = a.bx;
        if (a.sets & kSetCx) r.cx = a.cx;
        put_memory_byte(r, a.memoryByte, a.memory[memory_tier()]);
        return true;
    }
    return false;
}

// VESA information block: "VESA", version 1.2, no OEM string, capabilities 0, no mode list, memory in 64 KB
// blocks. Window A is 64 KB wide with a granularity of 64 KB.
void vesa_information(BiosRegs& r) {
    std::memset(r.es, 0, 256);
    std::memcpy(r.es, "VESA", 4);
    r.es[4] = 0x02;
    r.es[5] = 0x01;
    r.es[18] = lo_byte(static_cast<uint16_t>(g_pc.config.memoryKb / 64));
    r.es[19] = hi_byte(static_cast<uint16_t>(g_pc.config.memoryKb / 64));
    r.ax = 0x004F;
}

bool vesa(BiosRegs& r) {
    if (!g_pc.chip->vesa || hi_byte(r.ax) != 0x4F) return false;
    switch (lo_byte(r.ax)) {
    case 0x00:
        vesa_information(r);
        return true;
    case 0x02: {
        const int which = chipset_mode_index(r.bx & 0x3FFF); // bit 15 keeps the memory, bit 14 is linear
        r.ax = which >= 0 && bios_set_extended_mode(which, false, r.bx) ? 0x004F : 0x014F;
        return true;
    }
    case 0x05: // BH = 0 sets the window BL = 0 (A) to DX; B does not exist
        if (hi_byte(r.bx) != 0 || lo_byte(r.bx) != 0 || uint32_t{r.dx} * 0x10000 >= g_pc.vramBytes) {
            r.ax = 0x014F;
            return true;
        }
        g_pc.vesaWindow = r.dx;
        r.ax = 0x004F;
        return true;
    default:
        r.ax = 0x014F;
        return true;
    }
}

bool video7_mode(BiosRegs& r) {
    if (g_pc.chip->modeCall != kCallVideo7 || r.ax != 0x6F05) return false;
    const int which = chipset_mode_index(lo_byte(r.bx));
    if (which >= 0) bios_set_extended_mode(which, false, lo_byte(r.bx));
    return true;
}

} // namespace

bool bios_chipset_call(BiosRegs& r) {
    if (!g_pc.chip) return false;
    return answer(r) || vesa(r) || video7_mode(r);
}
