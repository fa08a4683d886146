// CLIP: cuts the rectangle that starts at (XORIGIN, YORIGIN) out of the current image.
#pragma once

#include "core/command.h"

int cmd_clip(int argc, CommandArg* argv);
