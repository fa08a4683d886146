/*
 * Keeps the program's variables in one global record and reaches them by name through a table of
 * byte offsets and types, so assignment and listing need no code per variable. The record starts
 * as all zeros; settings_reset must run before the non-zero defaults hold. setting_assign finds a
 * row, converts the value token by the row's type and stores it in place, and settings_print walks
 * the same table and reads the fields back through the same accessors.
 */
#include "core/settings.h"

#include <cmath>
#include <cstddef>
#include <cstring>

#include "core/console.h"

Settings g_settings;

#define GX_FIELD(f) static_cast<uint16_t>(offsetof(Settings, f))
#define GX_TEXT(f) sizeof(Settings::f)

// Row order decides what an abbreviation means: PRINT finds PRINTER, and PRINTFILE needs at least
// PRINTF. Number and bool rows must point at 16-bit fields, because access goes by the row's type
// alone, and a text field must not exceed 255 bytes or its size will not fit capacity.
const SettingEntry kSettingTable[kSettingCount] = {
    {"XORIGIN", GX_FIELD(xOrigin), kSettingNumber, 1, 0},
    {"YORIGIN", GX_FIELD(yOrigin), kSettingNumber, 1, 0},
    {"PALETTE", GX_FIELD(palette), kSettingNumber, 1, 0},
    {"DPI", GX_FIELD(dpi), kSettingNumber, 1, 0},
    {"MULTIIMAGE", GX_FIELD(multiImage), kSettingBool, 1, 0},
    {"MULTIMAP", GX_FIELD(multiMap), kSettingBool, 1, 0},
    {"DITHER", GX_FIELD(dither), kSettingBool, 1, 0},
    {"DISPLAY", GX_FIELD(display), kSettingText, 1, GX_TEXT(display)},
    {"PRINTER", GX_FIELD(printer), kSettingText, 1, GX_TEXT(printer)},
    {"PRINTFILE", GX_FIELD(printFile), kSettingText, 1, GX_TEXT(printFile)},
    {"PRINTSCALE", GX_FIELD(printScale), kSettingNumber, 1, 0},
    {"TEMPDIR", GX_FIELD(tempDir), kSettingText, 1, GX_TEXT(tempDir)},
    {"MAPDIR", GX_FIELD(mapDir), kSettingText, 1, GX_TEXT(mapDir)},
    {"PICDIR", GX_FIELD(picDir), kSettingText, 1, GX_TEXT(picDir)},
    {"FILEFORMAT", GX_FIELD(fileFormat), kSettingText, 1, GX_TEXT(fileFormat)},
    {"DEBUG", GX_FIELD(debug), kSettingNumber, 0, 0},
    {"SILENT", GX_FIELD(silent), kSettingBool, 0, 0},
    {"LEAVETEMPS", GX_FIELD(leaveTemps), kSettingBool, 0, 0},
    {"HELPFILE", GX_FIELD(helpFile), kSettingText, 0, GX_TEXT(helpFile)},
};

#undef GX_FIELD
#undef GX_TEXT

void settings_reset() {
    // Clears every field first, so whatever is not set below is 0, off or an empty text.
    g_settings = Settings{};
    g_settings.palette = 256;
    g_settings.dpi = 300;
    g_settings.printScale = 1;
    std::strcpy(g_settings.printer, "LASERJET");
    std::strcpy(g_settings.fileFormat, "TARGA");
    std::strcpy(g_settings.helpFile, "GX.HLP");
}

namespace {

char* storage(const SettingEntry& row) {
    return reinterpret_cast<char*>(&g_settings) + row.offset;
}
// Every number is 16 bits; the origins' unsigned storage is read and written through the signed type.
int16_t& number_at(const SettingEntry& row) {
    return *reinterpret_cast<int16_t*>(storage(row));
}

// Truncates toward zero and keeps the low 16 bits, as a 16-bit store of the integer would.
int16_t to_16_bits(float v) {
    // Only a NaN differs from itself; it would pass through the clamp below and has no integer
    // value.
    if (!(v == v)) return 0;
    const double t = std::trunc(static_cast<double>(v));
    // Clamping comes first because converting a value outside the 32-bit range is undefined. 70000
    // is stored as 4464; 3e9 clamps to 2147483647, whose low 16 bits are stored as -1.
    const double clamped = t < -2147483648.0 ? -2147483648.0 : (t > 2147483647.0 ? 2147483647.0 : t);
    return static_cast<int16_t>(static_cast<uint16_t>(static_cast<uint32_t>(static_cast<int32_t>(clamped))));
}

constexpr const char* kTrueWords[] = {"TRUE", "ON", "YES", ""};

} // namespace

const SettingEntry* setting_find(const char* name) {
    for (const SettingEntry& row : kSettingTable)
        if (name_begins_with(row.name, name)) return &row;
    return nullptr;
}

bool setting_keeps_case(const SettingEntry& row) {
    return std::strcmp(row.name, "TEMPDIR") == 0;
}

int settings_print() {
    for (const SettingEntry& row : kSettingTable) {
        if (!row.listed) continue;
        con_print("%-12.12s= ", row.name);
        switch (row.type) {
        case kSettingNumber:
            // Plain %u takes 16 bits, so an origin set to -5 prints as 65531.
            con_print("%u\r\n", number_at(row));
            break;
        case kSettingText:
            con_print("\"%s\"\r\n", storage(row));
            break;
        case kSettingBool:
            con_print(number_at(row) ? "TRUE\r\n" : "FALSE\r\n");
            break;
        default:
            return kErrParam;
        }
    }
    return kOk;
}

int setting_assign(const char* name, const CommandArg* value, bool quiet) {
    const SettingEntry* row = setting_find(name);
    if (!row) return kErrParam;
    const char* text = value ? value->text : "";
    switch (row->type) {
    case kSettingNumber:
        number_at(*row) = value ? to_16_bits(value->value) : 0;
        return kOk;
    case kSettingText: {
        // A 32-byte field takes at most 31 characters, which leaves room for the terminator that
        // the copy of n + 1 bytes brings along. A refused value leaves the old text in place.
        const size_t n = std::strlen(text);
        // A cut-down directory or file name would silently name another place, so a long value is refused.
        if (n >= row->capacity) {
            if (!quiet)
                con_print("A value of %s has at most %d characters.\r\n", row->name, row->capacity - 1);
            return kErrParam;
        }
        std::memcpy(storage(*row), text, n + 1);
        return kOk;
    }
    case kSettingBool:
        number_at(*row) = keyword_index(text, kTrueWords) != 0 ? 1 : 0;
        return kOk;
    default:
        return kErrAssert;
    }
}
