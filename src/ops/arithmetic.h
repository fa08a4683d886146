// Two-image arithmetic between the previous image and the current one: ADD, SUBTRACT, AVERAGE and OVERLAY.
#pragma once

#include "core/command.h"

int cmd_add(int argc, CommandArg* argv);
int cmd_subtract(int argc, CommandArg* argv);
int cmd_average(int argc, CommandArg* argv);
int cmd_overlay(int argc, CommandArg* argv);
