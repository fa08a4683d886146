#include "formats/registry.h"

#include <cstring>

#include "core/console.h"
#include "core/settings.h"
#include "formats/format_driver.h"
#include "formats/gif.h"
#include "formats/ip.h"
#include "formats/ppm.h"
#include "formats/raw.h"
#include "formats/rix.h"
#include "formats/targa.h"
#include "store/image.h"
#include "store/point_state.h"

namespace {

// The saver of the formats that are read only: says so, and reports what a real saver would refuse.
int save_not_implemented(int, CommandArg*) {
    con_print("Sorry, this file operation is not implemented.\n");
    if (g_point.transformPending) return kErrPending;
    if (img_new().planes == 0) return kErrEmpty;
    return kOk;
}

constexpr FormatEntry kTarga = {
    .name = "TARGA",
    .extension = "TGA",
    .planeExtensions = nullptr,
    .order = PlaneOrder::kRowsOfPixels,
    .load = {.syntax = "Syntax is [T]LOAD <filename>\n",
             .minArgs = 2,
             .maxArgs = 2,
             .takesGeometry = false,
             .readHeader = tga_read_header,
             .readRow = tga_read_row,
             .readRaster = nullptr},
    .save = {.syntax = "Syntax is [T]SAVE <filename> [<bits>] [COMPRESSED]\n",
             .maxArgs = 4,
             .refuse = nullptr,
             .parseOptions = tga_parse_save_options,
             .prepare = tga_prepare_save,
             .writeHeader = tga_write_header,
             .writeRow = tga_write_row,
             .writeRaster = nullptr,
             .finish = nullptr,
             .release = nullptr,
             .topRowFirst = false},
    .habits = {},
    .signature = nullptr,
    .describe = tga_describe,
    .loader = nullptr,
    .saver = nullptr,
};

constexpr FormatEntry kPpm = {
    .name = "PPM",
    .extension = "PPM",
    .load = {.syntax = "Syntax is LOAD <filename>\n",
             .minArgs = 2,
             .maxArgs = 2,
             .readHeader = ppm_read_header,
             .readRow = ppm_read_row},
    .save = {.syntax = "Syntax is SAVE <filename> [ASCII]\n",
             .maxArgs = 3,
             .refuse = ppm_refuse,
             .parseOptions = ppm_parse_save_options,
             .writeHeader = ppm_write_header,
             .writeRow = ppm_write_row,
             .topRowFirst = true},
    .describe = ppm_describe,
};
constexpr FormatEntry kGif = {.name = "GIF",
                              .extension = "GIF",
                              .signature = gif_signature,
                              .describe = gif_describe,
                              .loader = gif_load,
                              .saver = gif_save};
constexpr FormatEntry kRix = {
    .name = "RIX256", .extension = "VMG", .loader = rix_load, .saver = save_not_implemented};
constexpr FormatEntry kRaw = {.name = "RAW", .extension = "R8", .loader = raw_load, .saver = raw_save};
constexpr FormatEntry kIp = {
    .name = "IP", .extension = "IP", .loader = ip_load, .saver = save_not_implemented};

int load_with(const FormatEntry& format, int argc, CommandArg* argv) {
    return format.loader ? format.loader(argc, argv) : format_load(format, argc, argv);
}

int save_with(const FormatEntry& format, int argc, CommandArg* argv) {
    return format.saver ? format.saver(argc, argv) : format_save(format, argc, argv);
}

} // namespace

// Table order decides the prefix lookup of FILEFORMAT: R selects RIX256, not RAW.
const FormatEntry kFormatTable[kFormatCount] = {kTarga, kPpm, kGif, kRix, kRaw, kIp};

const FormatEntry* current_format() {
    for (const FormatEntry& f : kFormatTable)
        if (name_begins_with(f.name, g_settings.fileFormat)) return &f;
    return nullptr;
}

const FormatEntry* format_named(const char* name) {
    for (const FormatEntry& f : kFormatTable)
        if (std::strcmp(f.name, name) == 0) return &f;
    return nullptr;
}

int cmd_load(int argc, CommandArg* argv) {
    const FormatEntry* format = current_format();
    return format ? load_with(*format, argc, argv) : kErrFormat;
}

int cmd_save(int argc, CommandArg* argv) {
    const FormatEntry* format = current_format();
    return format ? save_with(*format, argc, argv) : kErrFormat;
}

int tga_load(int argc, CommandArg* argv) {
    return format_load(kTarga, argc, argv);
}

int tga_save(int argc, CommandArg* argv) {
    return format_save(kTarga, argc, argv);
}
