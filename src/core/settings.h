// The settings record, the table of its variables and their assignment.
#pragma once

#include <cstdint>

#include "core/command.h"

struct Settings {
    // Columns and lines run up to 65535: the origins are unsigned (SET stores the 16-bit pattern of its
    // value, so -5 is 65531).
    uint16_t xOrigin;
    uint16_t yOrigin;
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

// The first row whose name begins with name, or nullptr.
const SettingEntry* setting_find(const char* name);
// TEMPDIR names its directory exactly (the temporary files are made there and nowhere else), so its value
// keeps the case it is given in, where every other text is upper-cased with its line.
bool setting_keeps_case(const SettingEntry& row);

// Sets the variable from a value token (nullptr: the empty value). Returns 0, 1 or 9. A text too long for
// its setting is refused with a message, unless quiet.
[[nodiscard]] int setting_assign(const char* name, const CommandArg* value, bool quiet = false);

// The listed variables with their values, as SET and LIST VARIABLES show them: 0, or 9 for a row of no
// known type.
[[nodiscard]] int settings_print();
