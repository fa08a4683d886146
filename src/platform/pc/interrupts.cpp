// The interrupt calls the display code makes: INT 10h video, INT 11h equipment, INT 16h keyboard. The keys
// are the platform's BIOS keyboard (the terminal and GX_KEYS); a read is where the monitor shows the screen.
#include "platform/pc/pc.h"

#include "platform/dos.h"
#include "platform/pc/bios.h"
#include "platform/pc/monitor.h"

namespace {

// Bits 4-5 give the initial video mode: 00 an EGA or VGA, 10 CGA 80 x 25 colour, 11 monochrome. Bit 0: a
// diskette drive.
void equipment(BiosRegs& r) {
    uint16_t video = 0x00;
    if (g_pc.config.kind == AdapterKind::kCga) video = 0x20;
    if (g_pc.config.kind == AdapterKind::kMono) video = 0x30;
    r.ax = static_cast<uint16_t>(video | 0x0001);
}

// AH = 00h waits for a key: AL its character code, AH its scan code (AL = 0 for a key without a character).
// AH = 01h reports whether one is waiting: the zero flag is set when none is.
void keyboard(BiosRegs& r) {
    if (hi_byte(r.ax) == 0x00) {
        monitor_key_wait();
        const int key = bios_read_key();
        r.ax = key < 0 ? make_word(static_cast<uint8_t>(-key), 0) : make_word(0, static_cast<uint8_t>(key));
        return;
    }
    if (hi_byte(r.ax) != 0x01) return;
    if (bios_key_waiting())
        r.flags = static_cast<uint16_t>(r.flags & ~kFlagZero);
    else
        r.flags |= kFlagZero;
}

} // namespace

void pc_interrupt(uint8_t vector, BiosRegs& regs) {
    pc_power_on();
    switch (vector) {
    case 0x10:
        bios_video(regs);
        return;
    case 0x11:
        equipment(regs);
        return;
    case 0x16:
        keyboard(regs);
        return;
    default:
        return;
    }
}
