/*
 * Describes eight image file formats as constant rows of syntax texts, argument limits, callbacks
 * and habits, and picks the row a load or save runs with. The commands hold no file code: each
 * passes a row and its unchanged arguments to format_load or format_save, which get at the format
 * through that row. LOAD takes the row that the FILEFORMAT setting selects at that moment, while
 * SAVE first lets the extension of the typed name decide. The T, R and G commands skip both
 * lookups and pass a fixed row. The one state read here is g_settings.fileFormat, and nothing is
 * written.
 */
#include "formats/registry.h"

#include <cctype>
#include <cstring>

#include "core/settings.h"
#include "formats/format_driver.h"
#include "formats/gif.h"
#include "formats/jpeg_codec.h"
#include "formats/png_codec.h"
#include "formats/ppm.h"
#include "formats/raw.h"
#include "formats/rix.h"
#include "formats/targa.h"
#include "store/file_slot.h"

namespace {

// minArgs and maxArgs count the command word, as argc does: a load's 2 is the command and a file
// name, and a save's 4 leaves room for both <bits> and COMPRESSED.
constexpr FormatEntry kTarga = {
    .name = "TARGA",
    .extension = "TGA",
    .load = {.syntax = "Syntax is [T]LOAD <filename>\n",
             .minArgs = 2,
             .maxArgs = 2,
             .readHeader = tga_read_header,
             .readRow = tga_read_row,
             .fixedRows = tga_load_rows},
    .save = {.syntax = "Syntax is [T]SAVE <filename> [<bits>] [COMPRESSED]\n",
             .maxArgs = 4,
             .parseOptions = tga_parse_save_options,
             .prepare = tga_prepare_save,
             .writeHeader = tga_write_header,
             .writeRow = tga_write_row,
             .fixedRows = tga_save_rows},
    .habits = {.yieldsToSignatures = true},
    .describe = tga_describe,
};

// This row claims no extension, so SAVE with a name ending in .PPM still follows FILEFORMAT.
constexpr FormatEntry kPpm = {
    .name = "PPM",
    .extension = "PPM",
    .load = {.syntax = "Syntax is LOAD <filename>\n",
             .minArgs = 2,
             .maxArgs = 2,
             .readHeader = ppm_read_header,
             .readRow = ppm_read_row,
             .fixedRows = ppm_load_rows},
    .save = {.syntax = "Syntax is SAVE <filename> [ASCII]\n",
             .maxArgs = 3,
             .refuse = ppm_refuse,
             .parseOptions = ppm_parse_save_options,
             .writeHeader = ppm_write_header,
             .writeRow = ppm_write_row,
             .fixedRows = ppm_save_rows,
             .topRowFirst = true},
    .habits = {.yieldsToSignatures = true},
    .describe = ppm_describe,
};
// Interlacing and several images are the codec's own; the driver sees rows in storage order.
constexpr FormatEntry kGif = {
    .name = "GIF",
    .extension = "GIF",
    .load = {.syntax = "Syntax is [G]LOAD <filename>\r\n",
             .minArgs = 2,
             .maxArgs = 2,
             .readHeader = gif_read_header,
             .readRaster = gif_read_raster},
    .save = {.syntax = "Syntax is [G]SAVE <filename> [INTERLACE].\r\n",
             .maxArgs = 3,
             .refuse = gif_refuse,
             .parseOptions = gif_parse_save_options,
             .prepare = gif_prepare_save,
             .writeHeader = gif_write_header,
             .writeRaster = gif_write_raster,
             .finish = gif_finish_save,
             .release = gif_release_save},
    .habits = {.namesAfterOpening = true, .yieldsToSignatures = true},
    .signature = gif_signature,
    .describe = gif_describe,
};
// There is no save part, so its callbacks keep their defaults; IP is the other row like this.
constexpr FormatEntry kRix = {
    .name = "RIX256",
    .extension = "VMG",
    .load = {.syntax = "Syntax is LOAD <filename>\r\n",
             .minArgs = 2,
             .maxArgs = 2,
             .readHeader = rix_read_header,
             .readRow = rix_read_row},
    .habits = {.namesAfterOpening = true, .quiet = true},
};

// Indexed by plane number, so the order must stay red, green, blue. Unlike the claimed extension
// lists it has no closing nullptr and must not be walked as one.
constexpr const char* kRawPlaneExtensions[3] = {"R8", "G8", "B8"};

// RSAVE has always looked at its arguments first and reported a file it cannot create as not found.
constexpr FormatEntry kRaw = {
    .name = "RAW",
    .extension = "R8",
    .planeExtensions = kRawPlaneExtensions,
    .order = PlaneOrder::kPlanesInTurn,
    .load = {.syntax = "Syntax is [R]LOAD <filename> <width> <height> [COLOR | MONO].\r\n",
             .minArgs = 4,
             .maxArgs = 5,
             .takesGeometry = true,
             .readHeader = raw_read_header,
             .readRow = raw_read_row,
             .fixedRows = raw_load_rows},
    .save = {.syntax = "Syntax is [R]SAVE <filename>.\r\n",
             .maxArgs = 2,
             .writeRow = raw_write_row,
             .fixedRows = raw_save_rows},
    .habits = {.typedName = true, .quiet = true, .argumentsFirst = true, .createFailure = kErrNotFound},
};

// Shares RAW's header reader, since size and planes come from the command here too, but needs its
// own row reader because the planes follow each other in one file. A 100 x 50 colour image has its
// green plane at byte 5,000 and its blue one at 10,000.
constexpr FormatEntry kIp = {
    .name = "IP",
    .extension = "IP",
    .order = PlaneOrder::kPlanesInTurn,
    .load = {.syntax = "Syntax is LOAD <filename> <width> <height> [COLOR | MONO].\r\n",
             .minArgs = 4,
             .maxArgs = 5,
             .takesGeometry = true,
             .readHeader = raw_read_header,
             .readRow = ip_read_row},
    .habits = {.namesAfterOpening = true, .quiet = true},
};

// The closing nullptr is what stops the walk in format_claiming_name.
constexpr const char* kPngExtensions[] = {"PNG", nullptr};

// Files of any colour type and depth load as grey, colour or mapped images; interlaced ones are sorted
// through the pass file.
constexpr FormatEntry kPng = {
    .name = "PNG",
    .extension = "PNG",
    .load = {.syntax = "Syntax is LOAD <filename>\r\n",
             .minArgs = 2,
             .maxArgs = 2,
             .readHeader = png_read_header,
             .readRaster = png_read_raster,
             .release = png_release_load},
    .save = {.syntax = "Syntax is SAVE <filename> [INTERLACE] [<level>]\r\n",
             .maxArgs = 4,
             .parseOptions = png_parse_save_options,
             .prepare = png_prepare_save,
             .writeHeader = png_write_header,
             .writeRaster = png_write_raster,
             .finish = png_finish_save,
             .release = png_release_save,
             .topRowFirst = true},
    .habits = {.yieldsToSignatures = true},
    .signature = png_file_signature,
    .claimedExtensions = kPngExtensions,
    .describe = png_describe,
};

// Each spelling needs its own entry, since names are compared over their full length.
constexpr const char* kJpegExtensions[] = {"JPG", "JPEG", nullptr};

constexpr FormatEntry kJpeg = {
    .name = "JPEG",
    .extension = "JPG",
    .load = {.syntax = "Syntax is LOAD <filename>\r\n",
             .minArgs = 2,
             .maxArgs = 2,
             .readHeader = jpeg_read_header,
             .readRow = jpeg_read_row,
             .release = jpeg_release_load},
    .save = {.syntax = "Syntax is SAVE <filename> [<quality>]\r\n",
             .maxArgs = 3,
             .parseOptions = jpeg_parse_save_options,
             .writeHeader = jpeg_write_header,
             .writeRow = jpeg_write_row,
             .finish = jpeg_finish_save,
             .release = jpeg_release_save,
             .topRowFirst = true},
    .habits = {.yieldsToSignatures = true},
    .signature = jpeg_file_signature,
    .claimedExtensions = kJpegExtensions,
    .describe = jpeg_describe,
};

// The extension of the last part of a path, after its last "." (nullptr without one), as typed.
const char* extension_of(const char* name) {
    // Stays nullptr until a dot is seen in the current path part.
    const char* dot = nullptr;
    for (const char* c = name; *c; ++c) {
        // A separator starts a new part, so a dot in a directory name does not count: "a.b/c" has
        // no extension.
        if (is_path_separator(*c)) dot = nullptr;
        // Later dots replace earlier ones: "pic.old.png" gives "png".
        if (*c == '.') dot = c + 1;
    }
    // A name ending in a dot gives an empty string rather than nullptr; it matches no claimed
    // extension.
    return dot;
}

bool same_letters(const char* a, const char* b) {
    // The casts matter because toupper is undefined for negative values other than EOF, which a
    // plain char above 127 may be.
    for (; *a && *b; ++a, ++b)
        if (std::toupper(static_cast<unsigned char>(*a)) != std::toupper(static_cast<unsigned char>(*b)))
            return false;
    // Equal only if both strings ended together, so "PN" does not match "PNG".
    return *a == *b;
}

// The row that claims files of this name's extension, or nullptr.
const FormatEntry* format_claiming_name(const char* name) {
    const char* extension = extension_of(name);
    if (!extension) return nullptr;
    for (const FormatEntry& f : kFormatTable)
        for (const char* const* e = f.claimedExtensions; e && *e; ++e)
            if (same_letters(*e, extension)) return &f;
    return nullptr;
}

} // namespace

// Table order decides the prefix lookup of FILEFORMAT: R selects RIX256, not RAW.
const FormatEntry kFormatTable[kFormatCount] = {kTarga, kPpm, kGif, kRix, kRaw, kIp, kPng, kJpeg};

const FormatEntry* current_format() {
    // The setting may be a shortened name and the first match wins: "P" selects PPM, and PNG needs
    // at least "PN".
    for (const FormatEntry& f : kFormatTable)
        if (name_begins_with(f.name, g_settings.fileFormat)) return &f;
    return nullptr;
}

// Exact and case-sensitive, unlike the FILEFORMAT lookup: "PN" and "png" both find nothing.
const FormatEntry* format_named(const char* name) {
    for (const FormatEntry& f : kFormatTable)
        if (std::strcmp(f.name, name) == 0) return &f;
    return nullptr;
}

const FormatEntry* format_claiming_file(const uint8_t* head, long length) {
    // Only rows that claim extensions are tested, which leaves out GIF although it has a
    // signature. A row given claimedExtensions must therefore have a signature too, as it is
    // called without a check.
    for (const FormatEntry& f : kFormatTable)
        if (f.claimedExtensions && f.signature(head, length)) return &f;
    return nullptr;
}

// A file whose first bytes say PNG or JPEG is read as such, whatever FILEFORMAT names.
int cmd_load(int argc, CommandArg* argv) {
    const FormatEntry* format = current_format();
    // FILEFORMAT has to select a row even for a file that would be recognised by its first bytes;
    // otherwise the load ends here, before any file is opened.
    return format ? format_load(*format, argc, argv, true) : kErrFormat;
}

// A name ending in .PNG, .JPG or .JPEG is written in that format, whatever FILEFORMAT names.
int cmd_save(int argc, CommandArg* argv) {
    // argv[1] is read only when a name was typed. With FILEFORMAT at TARGA, "pic.jpg" takes the
    // JPEG row, while "pic.gif" is claimed by no row and stays TARGA.
    const FormatEntry* format = argc > 1 ? format_claiming_name(argv[1].text) : nullptr;
    if (!format) format = current_format();
    return format ? format_save(*format, argc, argv) : kErrFormat;
}

// Leaves out the last argument that LOAD sets to true, as RLOAD and GLOAD do.
int tga_load(int argc, CommandArg* argv) {
    return format_load(kTarga, argc, argv);
}

// The name's extension is not consulted, so even "pic.png" is saved through the TARGA row.
int tga_save(int argc, CommandArg* argv) {
    return format_save(kTarga, argc, argv);
}

// Width, height and the optional COLOR or MONO travel on in argv: "RLOAD pic 640 480 MONO" has an
// argc of 5, the row's maximum.
int raw_load(int argc, CommandArg* argv) {
    return format_load(kRaw, argc, argv);
}

int raw_save(int argc, CommandArg* argv) {
    return format_save(kRaw, argc, argv);
}

int gif_load(int argc, CommandArg* argv) {
    return format_load(kGif, argc, argv);
}

// Apart from this command, only FILEFORMAT leads a save to the GIF row, since that row claims no
// extension.
int gif_save(int argc, CommandArg* argv) {
    return format_save(kGif, argc, argv);
}
