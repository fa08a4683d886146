// The I/O ports of the emulated adapter: one handler pair per port, looked up in a table. A port that no
// device answers reads FFh and ignores writes, as on the bus of a real PC (the Tseng and Chips and
// Technologies unlocking ports 3BFh, 3D8h, 46E8h and 103h need no more than that here).
#include "platform/pc/pc.h"

#include "platform/pc/chipsets.h"
#include "platform/pc/machine.h"

namespace {

// Registers every VGA has; the indexes above them are the chipset's extended registers.
constexpr uint8_t kStandardLast[] = {0x04, 0x08, 0x18}; // sequencer, graphics, CRT controller

bool standard_register(RegGroup group, uint8_t index) {
    return group <= kGroupCrtc && index <= kStandardLast[group];
}

// CRT controller registers 0 to 7 ignore writes while bit 7 of register 11h is set.
bool write_protected(RegGroup group, uint8_t index) {
    return group == kGroupCrtc && index <= 7 && (g_pc.regs[kGroupCrtc][0x11] & 0x80);
}

uint8_t read_register(RegGroup group, uint8_t index) {
    if (standard_register(group, index)) return g_pc.regs[group][index];
    const ExtRegister* r = chipset_register(group, index);
    if (!r) return 0;
    const uint8_t stored = g_pc.regs[group][index];
    switch (r->kind) {
    case kRegVideo7Enable:
        return stored == 0xEA ? 1 : 0;
    case kRegVideo7Id:
        return g_pc.regs[kGroupCrtc][0x0C] ^ 0xEA;
    case kRegPlain:
        break;
    }
    return static_cast<uint8_t>((stored & r->writable) | (r->answer[memory_tier()] & ~r->writable));
}

void write_register(RegGroup group, uint8_t index, uint8_t value) {
    if (write_protected(group, index)) return;
    if (standard_register(group, index) || chipset_register(group, index)) g_pc.regs[group][index] = value;
}

// An extended index/data pair exists only on the chipset that has registers behind it.
bool group_present(RegGroup group) {
    if (group <= kGroupCrtc) return g_pc.config.kind >= AdapterKind::kEga;
    if (!g_pc.chip) return false;
    for (const ExtRegister& r : g_pc.chip->registers)
        if (r.group == group) return true;
    return false;
}

struct PortHandler {
    uint16_t port;
    RegGroup group;
    enum Role : uint8_t { kIndex, kData, kSingle, kMiscWrite, kMiscRead } role;
};

constexpr PortHandler kPorts[] = {
    {0x3C4, kGroupSeq, PortHandler::kIndex},     {0x3C5, kGroupSeq, PortHandler::kData},
    {0x3CE, kGroupGfx, PortHandler::kIndex},     {0x3CF, kGroupGfx, PortHandler::kData},
    {0x3D4, kGroupCrtc, PortHandler::kIndex},    {0x3D5, kGroupCrtc, PortHandler::kData},
    {0x3C2, kGroupSeq, PortHandler::kMiscWrite}, {0x3CC, kGroupSeq, PortHandler::kMiscRead},
    {0x1CE, kGroupAti, PortHandler::kIndex},     {0x1CF, kGroupAti, PortHandler::kData},
    {0x3D6, kGroupCt, PortHandler::kIndex},      {0x3D7, kGroupCt, PortHandler::kData},
    {0x3DE, kGroupOak, PortHandler::kIndex},     {0x3DF, kGroupOak, PortHandler::kData},
    {0x3D0, kGroupAhead, PortHandler::kData},    {0x3CD, kGroupPort, PortHandler::kSingle},
};

const PortHandler* find_port(uint16_t port) {
    for (const PortHandler& h : kPorts)
        if (h.port == port) return &h;
    return nullptr;
}

bool port_present(const PortHandler& h) {
    if (h.role == PortHandler::kSingle) return chipset_register(kGroupPort, lo_byte(h.port)) != nullptr;
    if (h.role == PortHandler::kMiscWrite || h.role == PortHandler::kMiscRead)
        return group_present(kGroupSeq);
    return group_present(h.group);
}

} // namespace

uint8_t pc_in(uint16_t port) {
    pc_power_on();
    const PortHandler* h = find_port(port);
    if (!h || !port_present(*h)) return 0xFF;
    switch (h->role) {
    case PortHandler::kIndex:
        return g_pc.index[h->group];
    case PortHandler::kData:
        return read_register(h->group, g_pc.index[h->group]);
    case PortHandler::kSingle:
        return read_register(kGroupPort, lo_byte(port));
    case PortHandler::kMiscRead:
        return g_pc.misc;
    case PortHandler::kMiscWrite:
        break;
    }
    return 0xFF;
}

void pc_out(uint16_t port, uint8_t value) {
    pc_power_on();
    // The Ahead A latches every byte written to 3CFh as the index of its register at 3D0h.
    if (port == 0x3CF) g_pc.index[kGroupAhead] = value;
    const PortHandler* h = find_port(port);
    if (!h || !port_present(*h)) return;
    switch (h->role) {
    case PortHandler::kIndex:
        g_pc.index[h->group] = value;
        return;
    case PortHandler::kData:
        write_register(h->group, g_pc.index[h->group], value);
        return;
    case PortHandler::kSingle:
        write_register(kGroupPort, lo_byte(port), value);
        return;
    case PortHandler::kMiscWrite:
        g_pc.misc = value;
        return;
    case PortHandler::kMiscRead:
        return;
    }
}

uint16_t pc_inw(uint16_t port) {
    const uint8_t low = pc_in(port);
    return make_word(pc_in(static_cast<uint16_t>(port + 1)), low);
}

void pc_outw(uint16_t port, uint16_t value) {
    pc_out(port, lo_byte(value));
    pc_out(static_cast<uint16_t>(port + 1), hi_byte(value));
}

void pc_cli() {
    g_pc.interruptsEnabled = false;
}
void pc_sti() {
    g_pc.interruptsEnabled = true;
}
bool pc_interrupts_enabled() {
    return g_pc.interruptsEnabled;
}
