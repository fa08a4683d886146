// The 3 x 3 neighbourhood filters: SHARPEN, SMOOTH and MEDIAN, through one driver with a window of lines.
#pragma once

#include "core/command.h"

int cmd_sharpen(int argc, CommandArg* argv);
int cmd_smooth(int argc, CommandArg* argv);
int cmd_median(int argc, CommandArg* argv);
