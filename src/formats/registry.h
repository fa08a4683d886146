// The format table, LOAD and SAVE through FILEFORMAT, and the directory listings.
#pragma once

#include "core/command.h"

struct FormatEntry {
    const char* name;
    CommandHandler loader;
    CommandHandler saver;
    const char* extension; // of the listing
};
constexpr int kFormatCount = 6;
extern const FormatEntry kFormatTable[kFormatCount];

int current_format_index(); // -1 when FILEFORMAT names no format

int cmd_load(int argc, CommandArg* argv);
int cmd_save(int argc, CommandArg* argv);
int cmd_dir(int argc, CommandArg* argv); // DIR, GDIR and TDIR, told apart by the first letter
