#include "formats/registry.h"

#include "core/console.h"
#include "core/settings.h"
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

} // namespace

// Table order decides the prefix lookup of FILEFORMAT: R selects RIX256, not RAW.
const FormatEntry kFormatTable[kFormatCount] = {
    {"TARGA", tga_load, tga_save, "TGA"}, {"PPM", ppm_load, ppm_save, "PPM"},
    {"GIF", gif_load, gif_save, "GIF"},   {"RIX256", rix_load, save_not_implemented, "VMG"},
    {"RAW", raw_load, raw_save, "R8"},    {"IP", ip_load, save_not_implemented, "IP"},
};

int current_format_index() {
    for (int i = 0; i < kFormatCount; ++i)
        if (name_begins_with(kFormatTable[i].name, g_settings.fileFormat)) return i;
    return -1;
}

int cmd_load(int argc, CommandArg* argv) {
    const int index = current_format_index();
    if (index < 0) return kErrFormat;
    return kFormatTable[index].loader(argc, argv);
}

int cmd_save(int argc, CommandArg* argv) {
    const int index = current_format_index();
    if (index < 0) return kErrFormat;
    return kFormatTable[index].saver(argc, argv);
}
