// REVERSE (the other raster direction, same picture) and MIRROR (every line left to right).
#pragma once

#include "core/command.h"

int cmd_reverse(int argc, CommandArg* argv);
int cmd_mirror(int argc, CommandArg* argv);
