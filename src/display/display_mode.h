// Setting the display modes of the display table.
#pragma once

#include <cstdint>

// modeAx not 0: the BIOS call AX = modeAx, BX = modeBx. modeAx 0: modeBx 8 is the 360 x 480 mode set here
// register by register, 1 to 3 the chipset's 640 x 400, 640 x 480 and 800 x 600 modes. 0 when the mode was
// set, -1 when it cannot be.
[[nodiscard]] int set_display_mode(uint16_t modeAx, uint16_t modeBx);
