#include "display/adapter.h"

#include "display/bank.h"
#include "display/chipset_probes.h"
#include "platform/pc/pc.h"

AdapterState g_adapter{false, kClassMono, 0, 0, kNoBank, bank_none, 0};

void adapter_reset() {
    g_adapter = AdapterState{false, kClassMono, 0, 0, kNoBank, bank_none, 0};
}

namespace {

// Below a VGA: an EGA answers its information call with its memory code in BL (0 for 64 KB, which is only
// good for CGA modes); without one the equipment word's initial video mode tells monochrome from CGA.
int16_t class_below_vga() {
    BiosRegs r{};
    r.ax = 0x1200;
    r.bx = 0x0010;
    pc_interrupt(0x10, r);
    if (lo_byte(r.bx) != 0x10) return lo_byte(r.bx) == 0 ? kClassCga : kClassEga;
    BiosRegs e{};
    pc_interrupt(0x11, e);
    return (lo_byte(e.ax) & 0x30) == 0x30 ? kClassMono : kClassCga;
}

void detect_vga() {
    g_adapter.memoryKB = 256;
    g_adapter.chipset = static_cast<uint16_t>(probe_chipset());
    g_adapter.bankRoutine = chipset_bank_routine(g_adapter.chipset);
    g_adapter.adapterClass = g_adapter.chipset ? kClassSuperVga : kClassVga;
    g_adapter.memoryKB = static_cast<uint16_t>(256 << memory_doublings(g_adapter.chipset));
    g_adapter.bankReach = chipset_bank_reach(g_adapter.chipset);
}

} // namespace

int16_t detect_adapter() {
    if (g_adapter.detected) return g_adapter.adapterClass;
    adapter_reset();
    BiosRegs r{};
    r.ax = 0x1A00;
    pc_interrupt(0x10, r);
    if (lo_byte(r.ax) == 0x1A && lo_byte(r.bx) >= 7)
        detect_vga();
    else
        g_adapter.adapterClass = class_below_vga();
    g_adapter.detected = true;
    return g_adapter.adapterClass;
}
