// SHOW [x [y]]: the current image on the screen of the display DISPLAY selects, panned with the arrow keys.
#pragma once

#include "core/command.h"
#include "display/display_table.h"

int cmd_show(int argc, CommandArg* argv);

// The first row whose name begins with the whole of display, case counting; nullptr when none does.
const DisplayEntry* display_row(const char* display);
