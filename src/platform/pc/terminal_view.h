// The emulated screen shown in the user's terminal through chafa: sixel, kitty or iTerm2 images where the
// terminal has them, character cells in as many colours as it has otherwise, on the terminal's alternate
// screen; plain characters without a single escape sequence where the terminal has no colour (TERM=dumb).
#pragma once

#include "platform/pc/monitor.h"

// Switches to the alternate screen. False when there is no terminal to show on.
bool terminal_view_open();
// Draws the picture as one frame for the terminal's present size, written out in full before it returns:
// the terminal has the finished frame before the program goes on to read a key.
void terminal_view_show(const Picture& picture);
// Back to the normal screen, with the cursor shown again. Safe to call when not open.
void terminal_view_close();
