// The format table, LOAD and SAVE through FILEFORMAT, and the load and save commands of the formats that
// have their own.
#pragma once

#include "core/command.h"
#include "formats/codec.h"

constexpr int kFormatCount = 8;
extern const FormatEntry kFormatTable[kFormatCount];

// The row FILEFORMAT names (the first whose name begins with it), or nullptr.
const FormatEntry* current_format();
// The row of that exact name, or nullptr.
const FormatEntry* format_named(const char* name);

int cmd_load(int argc, CommandArg* argv);
int cmd_save(int argc, CommandArg* argv);
int cmd_dir(int argc, CommandArg* argv); // DIR, GDIR and TDIR, told apart by the first letter

// TLOAD and TSAVE: the TARGA row whatever FILEFORMAT says.
int tga_load(int argc, CommandArg* argv);
int tga_save(int argc, CommandArg* argv);
// RLOAD and RSAVE: the RAW row.
int raw_load(int argc, CommandArg* argv);
int raw_save(int argc, CommandArg* argv);
// GLOAD and GSAVE: the GIF row.
int gif_load(int argc, CommandArg* argv);
int gif_save(int argc, CommandArg* argv);
