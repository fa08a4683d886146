// EXPAND: enlarges the canvas to the right and below, filling the new area with a value per plane.
#pragma once

#include "core/command.h"

int cmd_expand(int argc, CommandArg* argv);
