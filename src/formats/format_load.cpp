#include "formats/format_driver.h"

#include "core/arena.h"
#include "core/console.h"
#include "core/settings.h"
#include "formats/format_bands.h"
#include "platform/dos.h"
#include "store/file_slot.h"
#include "store/histogram_state.h"
#include "store/image.h"
#include "store/point_state.h"

namespace {

void note_on_console(const char* text, const FormatArg* args, size_t count) {
    con_print_args(text, args, count);
}

void progress_on_console(long line) {
    show_progress(line);
}

// Truncated toward zero; a size that does not fit 16 bits (negative ones included) is refused rather than
// wrapped, since a wrapped size would read the file with the wrong geometry without a word.
bool size_from(float value, uint16_t* size) {
    if (!(value >= 1.0f && value < 65536.0f)) return false;
    *size = static_cast<uint16_t>(value);
    return true;
}

// <width> <height> [COLOR | MONO]: one plane when a word beginning with M follows the height, else three.
int parse_geometry(int argc, CommandArg* argv, LoadRequest* request) {
    if (!size_from(argv[2].value, &request->width) || !size_from(argv[3].value, &request->height))
        return kErrParam;
    request->planes = argc > 4 && argv[4].text[0] == 'M' ? 1 : 3;
    return kOk;
}

// The buffer first, then the files: one, or one per plane (each with its plane's extension; a name with an
// extension of its own names the same file for every plane). All are opened before anything changes, but
// the planes are read one after another, each file to its end before the next begins, so their slots share
// the one buffer.
int open_input(const FormatEntry& format, LoadJob& job) {
    const int files = format.planeExtensions ? job.request.planes : 1;
    const int32_t record = format_record(job.request.width);
    void* buffer = mem_alloc(kStreamBufferBytes + static_cast<size_t>(record));
    if (!buffer) return kErrMemory;
    const char* name = job.request.name;
    for (int i = 0; i < files; ++i) {
        const char* path = build_path(g_settings.picDir, name,
                                      format.planeExtensions ? format.planeExtensions[i] : format.extension);
        if (i == 0 && !format.habits.namesAfterOpening) announce_file(format, "Reading", name, path);
        job.slots[i] = fs_open(path, buffer, kStreamBufferBytes, record, kReadMode);
        if (job.slots[i] >= 0) continue;
        // The files already open are closed again: the load has not begun.
        while (i-- > 0)
            fs_close(job.slots[i]);
        return kErrNotFound;
    }
    if (format.habits.namesAfterOpening) announce_file(format, "Reading", name, g_slots[job.slots[0]].path);
    return kOk;
}

// What a header promises must be something a buffer can hold, and the streams that take its rows must find
// their memory, before anything is given up for it.
int check_header(const FormatEntry& format, const ImageHeader& h) {
    if (h.width == 0 || h.height == 0 || (h.planes != 1 && h.planes != 3)) return kErrAssert;
    const uint32_t streams = format.order == PlaneOrder::kPlanesInTurn ? 1 : h.planes;
    const uint64_t need = uint64_t{streams} * (uint64_t{h.width} + kStreamBufferBytes + 16);
    return mem_free_bytes() < need ? kErrMemory : kOk;
}

int read_rows_of_pixels(const FormatEntry& format, LoadJob& job, const ImageBuffer& img) {
    RowSink sink;
    int rc = sink_open(&sink, img);
    if (rc) return rc;
    if (format.load.readRaster) {
        rc = format.load.readRaster(job, sink);
        if (rc) return rc;
        sink_close(&sink);
        return kOk;
    }
    rc = load_rows_in_bands(format, job, sink, img.height);
    if (rc != kPassNotRun) {
        if (rc) return rc;
        sink_close(&sink);
        return kOk;
    }
    for (uint32_t row = 0; row < img.height; ++row) {
        uint8_t* const* lines = sink_row(&sink, row);
        if (!lines) return kErrFileIo;
        rc = format.load.readRow(job, lines);
        if (rc) return rc;
        if (sink_write(&sink)) return kErrFileIo;
        if (!format.habits.quiet) show_progress(row);
    }
    sink_close(&sink);
    return kOk;
}

int read_plane_rows(const FormatEntry& format, LoadJob& job, const ImageBuffer& img, PlaneStream* s) {
    uint8_t* lines[3] = {};
    for (uint32_t row = 0; row < img.height; ++row) {
        lines[job.plane] = s->data;
        const int rc = format.load.readRow(job, lines);
        if (rc) return rc;
        if (ps_write_line(s) == 0) return kErrFileIo;
        if (!format.habits.quiet) show_progress(row);
    }
    return kOk;
}

// One plane at a time, so that a single stream is open beside the files.
int read_planes_in_turn(const FormatEntry& format, LoadJob& job, const ImageBuffer& img) {
    for (int p = 0; p < img.planes; ++p) {
        const size_t mark = mem_mark();
        job.plane = p;
        PlaneStream* s = ps_open(p, img, kWriteMode);
        if (!s) return kErrFileIo;
        int rc = load_plane_in_bands(format, job, s, img.height);
        if (rc == kPassNotRun) rc = read_plane_rows(format, job, img, s);
        if (rc) return rc;
        ps_close(s);
        mem_release(mark);
    }
    return kOk;
}

// Enough of the start of a file for every signature that claims files.
constexpr long kSignatureBytes = 16;

// The format that reads the opened file: the one chosen, or the one whose signature the file carries. The
// file is left at its start.
int choose_reader(const FormatEntry& chosen, LoadJob& job, const FormatEntry** reader) {
    *reader = &chosen;
    if (!chosen.habits.yieldsToSignatures) return kOk;
    const int slot = job.slots[0];
    const long got = fs_read(slot, kSignatureBytes);
    if (const FormatEntry* claimant = format_claiming_file(fs_current(slot), got)) *reader = claimant;
    return fs_seek(slot, 0) < 0 ? kErrFileIo : kOk;
}

// After the header: the checks, the rotation, NEW's header and the rows.
int load_rows(const FormatEntry& format, LoadJob& job) {
    int rc = check_header(format, job.header);
    if (rc) return rc;
    rc = image_space_check(job.header.width, job.header.height, job.header.planes);
    if (rc) return rc;
    rc = rotate_buffers();
    if (rc) return rc;
    ImageBuffer& img = img_new();
    img.width = job.header.width;
    img.height = job.header.height;
    img.planes = job.header.planes;
    img.flags = job.header.flags;
    if (job.newPalette) g_palette = job.palette;
    rc = format.order == PlaneOrder::kPlanesInTurn ? read_planes_in_turn(format, job, img)
                                                   : read_rows_of_pixels(format, job, img);
    if (rc) return rc;
    const int files = format.planeExtensions ? img.planes : 1;
    for (int i = 0; i < files; ++i)
        fs_close(job.slots[i]);
    if (!format.habits.quiet) con_print("\rDone.    \r\n");
    return kOk;
}

} // namespace

int64_t format_file_size(int slot) {
    return dos_file_size(g_slots[slot].handle);
}

CodecReport console_report() {
    return CodecReport{note_on_console, progress_on_console};
}

void announce_file(const FormatEntry& format, const char* verb, const char* typedName, const char* path) {
    con_print("%s %s...\r\n", verb, format.habits.typedName ? typedName : path);
}

int32_t format_record(uint32_t width) {
    return width > static_cast<uint32_t>(kFormatRecord) ? static_cast<int32_t>(width) : kFormatRecord;
}

int format_load(const FormatEntry& chosen, int argc, CommandArg* argv, bool bySignature) {
    // The counts are the current image's until the rotation; the raw loaders have always forgotten them
    // first, whatever follows, and for the others forgetting them early changes nothing but a recount.
    g_histogram.histogramValid = 0;
    if (argc < chosen.load.minArgs) {
        con_print("%s", chosen.load.syntax);
        return kOk;
    }
    if (argc > chosen.load.maxArgs) warn(kWarnArgsIgnored);
    LoadJob job{};
    job.request.name = argv[1].text;
    int rc = chosen.load.takesGeometry ? parse_geometry(argc, argv, &job.request) : kOk;
    if (rc) return rc;
    rc = open_input(chosen, job);
    if (rc) return rc;
    // The rotation would refuse: the file is not read, so nothing of it is reported either.
    if (g_point.transformPending) return kErrPending;
    const FormatEntry* format = &chosen;
    rc = bySignature ? choose_reader(chosen, job, &format) : kOk;
    if (rc) return rc;
    job.multiImage = g_settings.multiImage != 0;
    job.multiMap = g_settings.multiMap != 0;
    job.palette = g_palette;
    job.report = console_report();
    rc = format->load.readHeader(job);
    if (rc == kOk) rc = load_rows(*format, job);
    if (format->load.release) format->load.release(job);
    return rc;
}
