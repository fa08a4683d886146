// SET and LIST, and the initialisation file that sets variables at start.
#pragma once

#include "core/command.h"

int cmd_set(int argc, CommandArg* argv);
int cmd_list(int argc, CommandArg* argv);

// Reads KWTOOLS.INI: 1 read, 0 none found, 2 no memory.
int read_init_file();

// A name list printed six to a line, as LIST COMMANDS, PRINTERS and FORMATS show them.
void print_name_list(const char* const* names, int count);
