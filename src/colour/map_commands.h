// MAP turns the current colour image into palette indices; UNMAP expands a mapped image through the palette.
#pragma once

#include "core/command.h"

int cmd_map(int argc, CommandArg* argv);
int cmd_unmap(int argc, CommandArg* argv);
