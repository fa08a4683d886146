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

// A bank routine and how many banks its register bits can select; a higher bank would wrap onto a lower one.
struct BankSwitch {
    BankRoutine routine;
    uint32_t banks;
};

constexpr BankSwitch kBankSwitches[18] = {
    {bank_none, 1},           // the window shows the first 64 KB only
    {bank_vesa, 0x10000 - 1}, // DX: any bank of the memory
    {bank_ati, 16},           // B2h bits 1-4
    {bank_everex, 4},         // sequencer 08h bit 7 and miscellaneous output bit 5: 256 KB
    {bank_trident, 16},       // 0Eh bits 0-3
    {bank_gfx45, 16},         // 45h bits 4-7
    {bank_seq18, 64},         // 18h in 16 KB steps
    {bank_trident, 16},
    {bank_video7, 16}, // F9h bit 0, miscellaneous output bit 5, F6h bits 2-3
    {bank_seq06, 8},   // 06h bits 0-2: 512 KB
    {bank_video7, 16},
    {bank_paradise, 16}, // 09h in 4 KB steps
    {bank_ct, 64},       // 10h in 16 KB steps
    {bank_et3000, 8},    // 3CDh bits 0-2: 512 KB
    {bank_et4000, 16},   // 3CDh bits 0-3
    {bank_ahead_a, 16},  // miscellaneous output bit 5 and register 0 bits 0-2
    {bank_ahead_b, 16},  // 0Dh bits 0-3
    {bank_oak, 16},      // 11h bits 0-3
};

const BankSwitch& bank_switch(int chipset) {
    return kBankSwitches[chipset >= 0 && chipset <= 17 ? chipset : 0];
}

} // namespace

void bank_none(uint16_t) {
    pc_sti();
}

BankRoutine chipset_bank_routine(int chipset) {
    return bank_switch(chipset).routine;
}

uint32_t chipset_bank_reach(int chipset) {
    return bank_switch(chipset).banks * kBankBytes;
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
