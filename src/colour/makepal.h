// MAKEPAL: a palette of at most PALETTE colours that represents the current colour image well.
#pragma once

#include "interp/command.h"

int cmd_makepal(int argc, CommandArg* argv);
