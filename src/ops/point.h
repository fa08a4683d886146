// The tone commands, composing into the point-transform tables, and TRANSFORM, which applies them.
#pragma once

#include <cstdint>

#include "core/command.h"

int cmd_brighten(int argc, CommandArg* argv); // also DARKEN: the command word's first letter gives the sign
int cmd_contrast(int argc, CommandArg* argv);
int cmd_gamma(int argc, CommandArg* argv);
int cmd_negate(int argc, CommandArg* argv);
int cmd_transform(int argc, CommandArg* argv);

// Bit p set for each plane named by RED, GREEN or BLUE among the arguments; every plane without arguments.
unsigned plane_selection(int argc, CommandArg* argv);

// The power curve of a positive amount g: curve[q] = q^g / 255^(g - 1), truncated, within 0..255.
void gamma_curve(double g, uint8_t* curve);
