// MAKEPAL: a palette of at most PALETTE colours that represents the current colour image well.
#pragma once

#include "core/command.h"

int cmd_makepal(int argc, CommandArg* argv);
