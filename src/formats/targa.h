// Targa files: TLOAD and TSAVE, and the loader and saver of the TARGA format row.
#pragma once

#include "core/command.h"

int tga_load(int argc, CommandArg* argv);
int tga_save(int argc, CommandArg* argv);
