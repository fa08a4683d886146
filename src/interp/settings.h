// The settings variables, SET and LIST, and the initialisation file.
#pragma once

#include <cstdint>

#include "interp/command.h"

struct Settings {
    int16_t xOrigin;
    int16_t yOrigin;
    int16_t palette;
    int16_t dpi;
    int16_t multiImage;
    int16_t multiMap;
    int16_t dither;
    char display[32];
    char printer[32];
    char printFile[32];
    int16_t printScale;
    char tempDir[38];
    char mapDir[32];
    char picDir[32];
    char fileFormat[32];
    int16_t debug;
    int16_t silent;
    int16_t leaveTemps;
    char helpFile[32];
};
extern Settings g_settings;
void settings_reset();

enum SettingType : uint8_t { kSettingNumber = 0, kSettingReal = 1, kSettingText = 2, kSettingBool = 3 };

struct SettingEntry {
    const char* name;
    uint16_t offset; // of the storage within Settings
    uint8_t type;
    uint8_t listed;
    uint8_t capacity; // text storage, terminator included
};
constexpr int kSettingCount = 19;
extern const SettingEntry kSettingTable[kSettingCount];

// Sets the variable from a value token (nullptr: the empty value). Returns 0, 1 or 9.
int setting_assign(const char* name, const CommandArg* value);

int cmd_set(int argc, CommandArg* argv);
int cmd_list(int argc, CommandArg* argv);

// Reads KWTOOLS.INI: 1 read, 0 none found, 2 no memory.
int read_init_file();

// A name list printed six to a line, as LIST COMMANDS, PRINTERS and FORMATS show them.
void print_name_list(const char* const* names, int count);
