// The LOAD/SAVE driver: one load or save of a format row, the steps every format shares done here once and
// the format's own work left to its codec (codec.h).
#pragma once

#include "core/command.h"
#include "formats/codec.h"

// A load: syntax and arguments, the files opened, the header read and checked, then the rotation, NEW's
// header and rows. Everything that can refuse the file comes before the rotation, so a refused file leaves
// the buffers, the Palette and what the last GIF left as they were.
// With bySignature (LOAD), a file that begins with the signature of a format that claims its files is read
// as that format when this one yields to signatures.
[[nodiscard]] int format_load(const FormatEntry& format, int argc, CommandArg* argv,
                              bool bySignature = false);
// A save of NEW, which it never changes: refusals, arguments, the codec's preparation, then the file.
[[nodiscard]] int format_save(const FormatEntry& format, int argc, CommandArg* argv);

// What load and save share: the console as codecs reach it, "Reading %s..." / "Writing %s...", and the
// record of a format file's slot (a line, or kFormatRecord when that is longer).
CodecReport console_report();
void announce_file(const FormatEntry& format, const char* verb, const char* typedName, const char* path);
int32_t format_record(uint32_t width);
// The size of the file open in slot, or -1 when it is not known (not a plain file).
int64_t format_file_size(int slot);
// The row that claims a file beginning with head by its signature, or nullptr (registry.cpp).
const FormatEntry* format_claiming_file(const uint8_t* head, long length);
