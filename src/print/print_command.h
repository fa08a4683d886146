// PRINT: sends the current image to the printer that PRINTER names.
#pragma once

#include "core/command.h"

// PRINT [position]: the position (kept for later jobs) places the PaintJet's raster on the page.
int cmd_print(int argc, CommandArg* argv);
