// The emulated screen shown in the user's terminal through chafa: sixel, kitty or iTerm2 graphics where the
// terminal has them, Unicode block art otherwise, on the terminal's alternate screen.
#pragma once

#include "platform/pc/monitor.h"

// Switches to the alternate screen. False when there is no terminal to show on.
bool terminal_view_open();
void terminal_view_show(const Picture& picture);
// Back to the normal screen, with the cursor shown again. Safe to call when not open.
void terminal_view_close();
