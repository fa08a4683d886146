// The row of the format table and the contract between a format's codec and the one LOAD/SAVE/DIR driver.
//
// A codec reads and writes headers and rows and returns result codes. It never prints (what it has to say
// goes through the job's report), takes no arguments or settings itself and never rotates the buffers. The
// driver (format_load.cpp, format_save.cpp, listing.cpp) parses the command into a request, opens the files,
// prints, checks what a header says before the buffers rotate, and moves rows between codec and plane files.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <new>

#include "core/arena.h"
#include "core/command.h"
#include "core/console.h"
#include "formats/format_rows.h"
#include "formats/pixel_rows.h"
#include "store/image.h"

// The largest block a codec reads or writes at once beside a line (a colour map, a piece of a row). Every
// format file has a slot of kStreamBufferBytes and a record of this, or of a line when the line is longer.
constexpr int32_t kFormatRecord = 6144;

// How a codec reaches the user: a message of the system's own with its arguments, and the line counter.
struct CodecReport {
    void (*note)(const char* text, const FormatArg* args, size_t count);
    void (*progress)(long line);
};

template <class... A> void codec_note(const CodecReport& report, const char* text, const A&... a) {
    const FormatArg args[] = {format_arg(a)..., FormatArg{0, nullptr}};
    report.note(text, args, sizeof...(A));
}

// A codec's working record in the arena, value-initialised; nullptr when memory is short. The arena hands out
// even addresses only, and the records hold pointers and 32-bit numbers: each is placed on its own alignment
// inside a block a little larger.
template <class T> T* arena_record() {
    size_t room = sizeof(T) + alignof(T);
    void* block = mem_alloc(room);
    if (!block) return nullptr;
    return new (std::align(alignof(T), sizeof(T), block, room)) T{};
}

// What NEW is to hold, as a header says it.
struct ImageHeader {
    uint16_t width;
    uint16_t height;
    uint8_t planes; // 1 or 3
    uint8_t flags;  // kFlagBottomUp, kFlagMapped
};

// The arguments of a load, parsed once at the top of the command.
struct LoadRequest {
    const char* name; // as typed
    // Formats whose files do not say their size take it from the command: <width> <height> [COLOR | MONO].
    uint16_t width;
    uint16_t height;
    uint8_t planes;
};

struct LoadJob {
    LoadRequest request;
    bool multiImage; // settings a codec may follow
    bool multiMap;
    int slots[3];       // the open file; a format with a file per plane has one per plane
    int plane;          // a format that stores its planes in turn: the plane being read
    ImageHeader header; // filled by the header reader
    // Starts as the Palette; a header reader that brings colours changes it and sets newPalette, and the
    // driver makes it the Palette once the buffers have rotated, so a refused file leaves the colours alone.
    Palette palette;
    bool newPalette;
    void* state; // the codec's own record, which its header reader places in the arena
    CodecReport report;
};

// Options of a save, parsed by the codec from the arguments after the name.
struct SaveOptions {
    int bits;        // Targa: bits per pixel of a colour image
    bool compressed; // Targa: COMPRESSED was asked for
    bool interlaced; // GIF and PNG: INTERLACE
    bool plain;      // PPM: ASCII
    int level;       // PNG: the compression level, 0 (none) to 9 (smallest file)
    int quality;     // JPEG: 1 to 100
};

struct SaveJob {
    const char* name; // as typed
    SaveOptions options;
    const ImageBuffer* image; // NEW, which a save never changes
    int paletteSetting;       // the PALETTE setting: how many Palette entries are in use
    int slot;                 // the output file (a format with a file per plane: the plane's file)
    int plane;                // a format that stores its planes in turn: the plane being written
    void* state;              // the codec's own record, placed in the arena by its prepare step
    CodecReport report;
};

// Where a file's rows lie when they all take the same bytes, one after another with nothing between them, so
// that worker threads can load and save them in bands at their own offsets: the file (a slot of the job),
// where the first row begins (of the plane being read or written, for a format of planes in turn), a row's
// bytes, and how a row's pixels meet the lines (spread for loads, gather for saves).
struct FixedRows {
    int slot;
    int64_t first;
    uint32_t bytes;
    PixelSpread spread;
    PixelGather gather;
};

// Each file row holds all planes of its pixels, or the file holds one plane whole after another.
enum class PlaneOrder : uint8_t { kRowsOfPixels, kPlanesInTurn };

// Every function returns 0 or a result code; the driver returns the first nonzero one.
struct FormatLoad {
    const char* syntax = nullptr; // printed when the command has fewer than minArgs tokens
    int minArgs = 0;              // tokens, the command word included; above maxArgs, warning 1
    int maxArgs = 0;
    bool takesGeometry = false; // the name is followed by <width> <height> [COLOR | MONO]
    // Before the rotation: reads what precedes the rows and fills job.header; everything a file can be
    // refused for without reading its rows is found here.
    int (*readHeader)(LoadJob& job) = nullptr;
    // Fills the next row in file order: a line per plane, or for a format of planes in turn job.plane's line.
    int (*readRow)(LoadJob& job, uint8_t* const* lines) = nullptr;
    // Instead of readRow: the whole raster, for a codec that places rows itself (in any order).
    int (*readRaster)(LoadJob& job, RowSink& sink) = nullptr;
    // After readHeader (and for job.plane): true and the rows' places when readRow reads fixed rows.
    bool (*fixedRows)(const LoadJob& job, FixedRows* rows) = nullptr;
    // Once the load is over, whatever its result, when readHeader ran (also when it failed half-way): gives
    // back what a library holds outside the arena.
    void (*release)(LoadJob& job) = nullptr;
};

struct FormatSave {
    const char* syntax = nullptr; // printed when the command has no name
    int maxArgs = 0;              // tokens above this give warning 1
    // The text of a refusal (the save returns 0 without writing), or nullptr when the image can be saved.
    const char* (*refuse)(const ImageBuffer& image) = nullptr;
    int (*parseOptions)(int argc, CommandArg* argv, SaveJob& job) = nullptr;
    // Before "Writing": what may still refuse the save, scans of the image, temporary files.
    int (*prepare)(SaveJob& job) = nullptr;
    int (*writeHeader)(SaveJob& job) = nullptr;
    // Writes one row: a line per plane, or for a format of planes in turn job.plane's line.
    int (*writeRow)(SaveJob& job, const uint8_t* const* lines) = nullptr;
    // Instead of writeRow: the whole raster, read from source in the file's row order.
    int (*writeRaster)(SaveJob& job, RowSource& source) = nullptr;
    // After writeHeader (and for job.plane): true and the rows' places when writeRow writes fixed rows.
    bool (*fixedRows)(const SaveJob& job, FixedRows* rows) = nullptr;
    int (*finish)(SaveJob& job) = nullptr; // after the last row, before the file is closed
    // Once the save is over, whatever its result, when prepare ran (also when it failed half-way).
    void (*release)(SaveJob& job) = nullptr;
    // The file cannot record a bottom-up raster: rows are written top row first, whatever the buffer's order.
    bool topRowFirst = false;
};

// The start of a file as DIR read it: up to kDirHeaderBytes, zero beyond length.
constexpr long kDirHeaderBytes = 1024;
struct DirEntry {
    const uint8_t* header;
    long length;
    const char* stem; // the file name cut at its first "."
    long kilobytes;   // (size + 512) / 1024
    // Bytes beyond the header, for a format whose facts may stand further in: n bytes from offset into
    // `into`; the number read, 0 at or past the end.
    long (*readAt)(const DirEntry& entry, int64_t offset, uint8_t* into, long n);
    int handle; // the open file, for readAt
};

// How the driver words a command of this format: the simple formats have habits of their own.
struct FormatHabits {
    // "Reading %s" and "Writing %s" show the name as typed, not the path built.
    bool typedName = false;
    // A load names its file only once it is open, so a missing file prints no name.
    bool namesAfterOpening = false;
    bool quiet = false; // no line counter and no "Done."
    // The reader refuses by its first bytes every file of another format, so LOAD may hand a file that
    // carries the signature of a format that claims its files to that format without changing what loads.
    bool yieldsToSignatures = false;
    bool argumentsFirst = false;    // a save looks at its arguments before the image
    int createFailure = kErrFileIo; // the result of a save whose file cannot be created
};

struct FormatEntry {
    const char* name = nullptr;      // as FILEFORMAT names it
    const char* extension = nullptr; // added to a name without "."; also DIR's pattern "*.<extension>"
    // A file per plane: the extension of each (nullptr: one file for all planes). Such files are read and
    // written one after another, so the row's order must be PlaneOrder::kPlanesInTurn.
    const char* const* planeExtensions = nullptr;
    PlaneOrder order = PlaneOrder::kRowsOfPixels;
    FormatLoad load = {};
    FormatSave save = {}; // without writeRow and writeRaster the format is read only
    FormatHabits habits = {};
    // A file that begins so is of this format (nullptr: the format has no signature).
    bool (*signature)(const uint8_t* head, long length) = nullptr;
    // The format claims its files whatever FILEFORMAT names: LOAD reads a file with its signature as this
    // format, SAVE writes a name with one of these extensions (upper case, the list ends with nullptr) in it.
    const char* const* claimedExtensions = nullptr;
    // DIR's line for a file of this format into text (room for size bytes); nullptr: the name alone.
    void (*describe)(const DirEntry& entry, char* text, size_t size) = nullptr;
};
