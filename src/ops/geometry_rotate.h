// ROTATE: turns the current image by one, two or three quarter turns, one plane at a time in memory.
#pragma once

#include "core/command.h"

int cmd_rotate(int argc, CommandArg* argv);
