// The emulated video BIOS, INT 10h, and its mode changes. Private to platform/pc.
#pragma once

#include "platform/pc/machine.h"

void bios_video(BiosRegs& r);

// A standard mode (3, 6, 7, 10h, 13h as the adapter offers them) or, on a super VGA, a chipset mode asked for
// with AH = 0. False when the adapter has no such mode; the mode then stays.
bool bios_set_mode(uint8_t mode, uint8_t bl);
// Super-VGA mode 0 (640 x 400), 1 (640 x 480) or 2 (800 x 600), in 256 colours or, with hicolor, 32768;
// number is what AH = 0Fh reports afterwards. False when the display memory cannot hold it.
bool bios_set_extended_mode(int which, bool hicolor, uint16_t number);
// The chipset's mode number for which, or -1.
int chipset_mode_index(uint16_t number);

// The chipset's own functions: identification answers, VESA, the Video Seven mode call. False when the
// chipset does not answer AX.
bool bios_chipset_call(BiosRegs& r);
