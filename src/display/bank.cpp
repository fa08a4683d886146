#include "display/bank.h"

#include "display/register_io.h"
#include "platform/pc/pc.h"

namespace {

constexpr uint16_t kAtiPort = 0x1CE, kCtPort = 0x3D6, kOakPort = 0x3DE, kAheadIndexPort = 0x3CF;
constexpr uint16_t kTsengSegmentPort = 0x3CD, kHerculesPort = 0x3BF, kCgaModePort = 0x3D8;
constexpr uint16_t kCtSetupPort = 0x46E8, kCtOptionPort = 0x103;

uint8_t low(unsigned v) {
    return static_cast<uint8_t>(v);
}

// Miscellaneous output bit 5, read at 3CCh and written at 3C2h.
void misc_bit5(bool set) {
    const uint8_t misc = pc_in(kMiscReadPort);
    pc_out(kMiscWritePort, static_cast<uint8_t>(set ? misc | 0x20 : misc & ~0x20));
}

void bank_vesa(uint16_t bank) {
    BiosRegs r{};
    r.ax = 0x4F05; // set window A; its position in units of its granularity, taken to be 64 KB
    r.dx = bank;
    pc_interrupt(0x10, r);
    pc_sti();
}

void bank_ati(uint16_t bank) {
    const uint8_t old = reg_read(kAtiPort, 0xB2);
    reg_write(kAtiPort, 0xB2, low((old & 0xE1) | (bank << 1 & 0x1E)));
    pc_sti();
}

void bank_everex(uint16_t bank) {
    reg_modify(kSeqPort, 0x08, 0x80, low((bank & 1) << 7));
    misc_bit5(!(bank & 2));
    pc_sti();
}

// Trident: the 64 KB map at A000h, the read of 0Bh that selects the new register mode, then the bank with bit
// 1 inverted.
void bank_trident(uint16_t bank) {
    reg_modify(kGfxPort, 0x06, 0x04, 0x04);
    reg_read(kSeqPort, 0x0B);
    reg_write(kSeqPort, 0x0E, low(bank ^ 2));
    pc_sti();
}

void bank_gfx45(uint16_t bank) {
    reg_write(kGfxPort, 0x0F, 0x05);
    reg_write(kGfxPort, 0x45, low(bank * 16));
    pc_sti();
}

void bank_seq18(uint16_t bank) {
    reg_write(kSeqPort, 0x18, low(bank * 4));
    reg_write(kSeqPort, 0x19, 0);
    pc_sti();
}

void bank_video7(uint16_t bank) {
    reg_write(kSeqPort, 0x06, 0xEA);
    reg_write(kSeqPort, 0xF9, low(bank & 1));
    const uint8_t old = reg_read(kSeqPort, 0xF6);
    reg_write(kSeqPort, 0xF6, low((old & 0xF0) + (bank & 0x0C) + (bank & 0x0C) / 4));
    misc_bit5(bank & 2);
    pc_sti();
}

void bank_seq06(uint16_t bank) {
    reg_write(kSeqPort, 0x06, low(0x40 + bank + bank * 8));
    pc_sti();
}

void bank_paradise(uint16_t bank) {
    reg_write(kGfxPort, 0x0F, 0x05);
    reg_write(kGfxPort, 0x09, low(bank * 16));
    pc_sti();
}

void bank_ct(uint16_t bank) {
    pc_outw(kCtSetupPort, 0x1E);
    pc_outw(kCtOptionPort, 0x80);
    pc_outw(kCtSetupPort, 0x0E);
    reg_write(kCtPort, 0x10, low(bank * 4));
    pc_sti();
}

void bank_et3000(uint16_t bank) {
    pc_out(kTsengSegmentPort, low(0x40 + (bank & 7) + (bank & 7) * 8));
    pc_sti();
}

void bank_et4000(uint16_t bank) {
    pc_out(kHerculesPort, 3);
    pc_out(kCgaModePort, 0xA0);
    pc_out(kTsengSegmentPort, low((bank & 0x0F) * 17));
    pc_sti();
}

// Ahead A: bank bit 0 in miscellaneous output bit 5, the others in its register 0 (index at 3CFh, data at
// 3D0h).
void bank_ahead_a(uint16_t bank) {
    reg_write(kGfxPort, 0x0F, 0x20);
    misc_bit5(bank & 1);
    const uint8_t old = reg_read(kAheadIndexPort, 0x00);
    reg_write(kAheadIndexPort, 0x00, low((old & 0xF8) + bank / 2));
    pc_sti();
}

void bank_ahead_b(uint16_t bank) {
    reg_write(kGfxPort, 0x0F, 0x20);
    reg_write(kGfxPort, 0x0D, low(bank * 17));
    pc_sti();
}

void bank_oak(uint16_t bank) {
    reg_write(kOakPort, 0x11, low((bank & 0x0F) * 17));
    pc_sti();
}

constexpr BankRoutine kBankRoutines[18] = {
    bank_none,  bank_vesa,    bank_ati,    bank_everex,  bank_trident, bank_gfx45,
    bank_seq18, bank_trident, bank_video7, bank_seq06,   bank_video7,  bank_paradise,
    bank_ct,    bank_et3000,  bank_et4000, bank_ahead_a, bank_ahead_b, bank_oak,
};

} // namespace

void bank_none(uint16_t) {
    pc_sti();
}

BankRoutine chipset_bank_routine(int chipset) {
    return chipset >= 0 && chipset <= 17 ? kBankRoutines[chipset] : bank_none;
}

void bank_select(uint16_t bank) {
    pc_cli();
    if (bank != g_adapter.currentBank) {
        g_adapter.currentBank = bank;
        g_adapter.bankRoutine(bank);
    }
    pc_sti();
}

void bank_next() {
    pc_cli();
    ++g_adapter.currentBank;
    g_adapter.bankRoutine(g_adapter.currentBank);
    pc_sti();
}
