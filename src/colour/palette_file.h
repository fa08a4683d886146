// Palette text files: PLOAD and PSAVE for the Palette, GRAYPAL for the display's grey palette.
//
// One entry per line, red, green and blue in decimal. The reader takes any non-digit as a separator and
// ignores the rest of a line after its third number; PSAVE writes "%d %d %d\r\n".
#pragma once

#include "core/command.h"

int cmd_pload(int argc, CommandArg* argv);
int cmd_psave(int argc, CommandArg* argv);
int cmd_graypal(int argc, CommandArg* argv);
