// EGAPAL: a 16-colour palette of the EGA's levels 0, 85, 170 and 255 for the current colour image.
#pragma once

#include "core/command.h"

int cmd_egapal(int argc, CommandArg* argv);
