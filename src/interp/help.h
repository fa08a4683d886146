// HELP: the notice, and topics from the help file indexed on first use.
#pragma once

#include <cstdint>

#include "core/command.h"
#include "core/settings.h"
#include "display/display_table.h"
#include "formats/registry.h"
#include "interp/dispatch.h"
#include "print/printer_table.h"

// Byte offsets of each table row's topic in the help file; 0 while a row has none. 32-bit, so help files
// longer than 64 KiB index correctly.
struct HelpIndex {
    int16_t indexed;
    char indexedFile[sizeof(Settings::helpFile)];
    uint32_t commands[kCommandCount];
    uint32_t formats[kFormatCount];
    uint32_t displays[kDisplayCount];
    uint32_t printers[kPrinterCount];
    uint32_t settings[kSettingCount];
};
extern HelpIndex g_help;
void help_reset();

int cmd_help(int argc, CommandArg* argv);
