// RIX256: a mapped image with a 6-bit palette, read only.
#pragma once

#include "core/command.h"

int rix_load(int argc, CommandArg* argv);
