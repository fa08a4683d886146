#include "formats/format_driver.h"

#include <cstring>

#include "core/arena.h"
#include "core/console.h"
#include "core/settings.h"
#include "formats/format_bands.h"
#include "store/file_slot.h"
#include "store/image.h"
#include "store/point_state.h"

namespace {

// The saver of a format that is read only: says so, and reports what a real saver would refuse.
int save_not_implemented(const ImageBuffer& img) {
    con_print("Sorry, this file operation is not implemented.\n");
    if (g_point.transformPending) return kErrPending;
    if (img.planes == 0) return kErrEmpty;
    return kOk;
}

// False after the syntax line: the command has no name.
bool arguments_taken(const FormatEntry& format, int argc) {
    if (argc > format.save.maxArgs) warn(kWarnArgsIgnored);
    if (argc >= 2) return true;
    con_print("%s", format.save.syntax);
    return false;
}

int write_rows(const FormatEntry& format, SaveJob& job, RowSource& source) {
    if (format.save.writeRaster) return format.save.writeRaster(job, source);
    for (uint32_t row = 0; row < job.image->height; ++row) {
        const uint8_t* const* lines = source_row(&source);
        if (!lines) return kErrEof;
        const int rc = format.save.writeRow(job, lines);
        if (rc) return rc;
        if (!format.habits.quiet) show_progress(row);
    }
    return kOk;
}

// The image's planes together into one file.
int write_one_file(const FormatEntry& format, SaveJob& job) {
    const ImageBuffer& img = *job.image;
    const char* path = build_path(g_settings.picDir, job.name, format.extension);
    announce_file(format, "Writing", job.name, path);
    const int32_t record = format_record(img.width);
    void* buffer = mem_alloc(kStreamBufferBytes + static_cast<size_t>(record));
    if (!buffer) return kErrMemory;
    job.slot = fs_open(path, buffer, kStreamBufferBytes, record, kWriteMode);
    if (job.slot < 0) return format.habits.createFailure;
    int rc = format.save.writeHeader ? format.save.writeHeader(job) : kOk;
    if (rc) return rc;
    RowSource source;
    rc = source_open(&source, img, format.save.topRowFirst);
    if (rc) return rc;
    rc = save_rows_in_bands(format, job, source);
    if (rc == kPassNotRun) rc = write_rows(format, job, source);
    if (rc) return rc;
    rc = format.save.finish ? format.save.finish(job) : kOk;
    if (rc) return rc;
    source_close(&source);
    // The last buffer reaches the disk only when the file is closed; a loss then fails the save as well.
    if (fs_close(job.slot) < 0) return kErrFileIo;
    if (!format.habits.quiet) con_print("\rDone.    \r\n");
    return kOk;
}

// A name with an extension of its own names one file for every plane. A load reads that file into each plane,
// which serves a grey or mapped image; a colour image written so would keep only its last plane under a
// header of nothing, so its save is refused before anything is written.
int check_distinct_plane_files(const FormatEntry& format, const SaveJob& job) {
    if (job.image->planes == 1) return kOk;
    char first[kPathMax];
    std::strcpy(first, build_path(g_settings.picDir, job.name, format.planeExtensions[0]));
    if (std::strcmp(first, build_path(g_settings.picDir, job.name, format.planeExtensions[1])) != 0)
        return kOk;
    con_print("A color image needs a file for each plane: give the name without an extension.\r\n");
    return kErrParam;
}

int write_plane_rows(const FormatEntry& format, SaveJob& job, PlaneStream* s) {
    const uint8_t* lines[3] = {};
    for (uint32_t row = 0; row < job.image->height; ++row) {
        if (ps_read_line(s) == 0) return kErrEof;
        lines[job.plane] = s->data;
        const int rc = format.save.writeRow(job, lines);
        if (rc) return rc;
        if (!format.habits.quiet) show_progress(row);
    }
    return kOk;
}

// A file per plane, one after another, through one buffer.
int write_planes_in_turn(const FormatEntry& format, SaveJob& job) {
    const ImageBuffer& img = *job.image;
    const int rc = check_distinct_plane_files(format, job);
    if (rc) return rc;
    announce_file(format, "Writing", job.name,
                  build_path(g_settings.picDir, job.name, format.planeExtensions[0]));
    const int32_t record = format_record(img.width);
    void* buffer = mem_alloc(kStreamBufferBytes + static_cast<size_t>(record));
    if (!buffer) return kErrMemory;
    const size_t mark = mem_mark();
    for (int p = 0; p < img.planes; ++p) {
        job.plane = p;
        const char* path = build_path(g_settings.picDir, job.name, format.planeExtensions[p]);
        job.slot = fs_open(path, buffer, kStreamBufferBytes, record, kWriteMode);
        if (job.slot < 0) return format.habits.createFailure;
        PlaneStream* s = ps_open(p, img, kReadMode);
        if (!s) return kErrFileIo;
        int rc = save_plane_in_bands(format, job, s);
        if (rc == kPassNotRun) rc = write_plane_rows(format, job, s);
        if (rc) return rc;
        ps_close(s);
        if (fs_close(job.slot) < 0) return kErrFileIo;
        mem_release(mark);
    }
    if (!format.habits.quiet) con_print("\rDone.    \r\n");
    return kOk;
}

} // namespace

int format_save(const FormatEntry& format, int argc, CommandArg* argv) {
    const ImageBuffer& img = img_new();
    if (!format.save.writeRow && !format.save.writeRaster) return save_not_implemented(img);
    if (format.habits.argumentsFirst && !arguments_taken(format, argc)) return kOk;
    if (g_point.transformPending) return kErrPending;
    if (img.planes == 0) return kErrEmpty;
    if (const char* refusal = format.save.refuse ? format.save.refuse(img) : nullptr) {
        con_print("%s", refusal);
        return kOk;
    }
    if (!format.habits.argumentsFirst && !arguments_taken(format, argc)) return kOk;
    SaveJob job{};
    job.name = argv[1].text;
    job.image = &img;
    job.paletteSetting = g_settings.palette;
    job.slot = -1;
    job.report = console_report();
    int rc = format.save.parseOptions ? format.save.parseOptions(argc, argv, job) : kOk;
    if (rc) return rc;
    rc = format.save.prepare ? format.save.prepare(job) : kOk;
    if (rc == kOk)
        rc = format.order == PlaneOrder::kPlanesInTurn ? write_planes_in_turn(format, job)
                                                       : write_one_file(format, job);
    if (format.save.release) format.save.release(job);
    return rc;
}
