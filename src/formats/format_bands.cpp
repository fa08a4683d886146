/*
 * Moves fixed rows between a format's file and the plane files as one pass cut into bands of
 * lines. The load and save entries ask the codec where its rows lie, describe the pass in a
 * PassSet and hand it to pass_run, with load_band or save_band as the builder of one band. The
 * builders share one FileBands, which they only read, and assemble their rows in the scratch that
 * comes with the worker. When the codec gives no fixed rows or fewer than two workers are
 * available, kPassNotRun goes back before a pass is set up.
 */
#include "formats/format_bands.h"

#include "platform/workers.h"
#include "store/file_offsets.h"
#include "store/file_slot.h"
#include "store/plane_pass.h"

namespace {

// What a band's builder needs: the file's rows, the planes' width and height, and for a save whether the
// file's rows run from the last stored row up (a bottom-up image in a file that is always top row first).
struct FileBands {
    FixedRows rows;
    uint32_t width;
    uint32_t height;
    bool backwards;
};

// Scratch: the band's file rows, then each plane's lines.
uint8_t* plane_lines(const BandWorker& w, const FileBands& f, int plane) {
    const size_t rows = size_t{w.set->bandLines} * f.rows.bytes;
    // The offsets count full bands, so a short last band uses the same layout. With 4 lines a
    // band, 300 bytes a file row and a width of 100, plane 0 starts at 1200 and plane 1 at 1600.
    return w.scratch + rows + size_t{w.set->bandLines} * f.width * static_cast<size_t>(plane);
}

int load_band(const BandWorker& w, int pass, uint32_t first, uint32_t count) {
    const FileBands& f = *static_cast<const FileBands*>(w.set->context);
    const Pass& p = w.set->passes[pass];
    int rc = band_read_file(f.rows.slot, f.rows.first + int64_t{first} * f.rows.bytes,
                            size_t{count} * f.rows.bytes, w.scratch);
    if (rc) return rc;
    uint8_t* lines[3] = {};
    for (uint32_t k = 0; k < count; ++k) {
        for (int o = 0; o < p.outputCount; ++o)
            lines[o] = plane_lines(w, f, o) + size_t{k} * f.width;
        // Splits file row k into line k of each plane, so one read of the file serves all the
        // planes.
        f.rows.spread(w.scratch + size_t{k} * f.rows.bytes, f.width, lines, 0);
    }
    // Bands start their writes at different planes: a file takes one write at a time.
    const int start = static_cast<int>(first / w.set->bandLines % static_cast<uint32_t>(p.outputCount));
    // With three planes, the second band starts at plane 1 and writes planes 1, 2, 0; the fourth
    // starts at plane 0 again.
    for (int k = 0; k < p.outputCount; ++k) {
        const int o = (start + k) % p.outputCount;
        rc = band_write(w, pass, o, first, count, plane_lines(w, f, o));
        if (rc) return rc;
    }
    return kOk;
}

int save_band(const BandWorker& w, int pass, uint32_t first, uint32_t count) {
    const FileBands& f = *static_cast<const FileBands*>(w.set->context);
    const Pass& p = w.set->passes[pass];
    // Of 10 rows taken backwards, the band of file rows 0 to 3 needs stored rows 6 to 9, and a
    // last band of rows 8 and 9 needs stored rows 0 and 1.
    const uint32_t stored = f.backwards ? f.height - first - count : first;
    for (int i = 0; i < p.inputCount; ++i) {
        const int rc = band_read(w, pass, i, stored, count, plane_lines(w, f, i));
        if (rc) return rc;
    }
    const uint8_t* lines[3] = {};
    for (uint32_t k = 0; k < count; ++k) {
        const uint32_t at = f.backwards ? count - 1 - k : k;
        for (int i = 0; i < p.inputCount; ++i)
            lines[i] = plane_lines(w, f, i) + size_t{at} * f.width;
        f.rows.gather(lines, 0, f.width, w.scratch + size_t{k} * f.rows.bytes);
    }
    return band_write_file(w, pass, first, count, w.scratch);
}

PassSet* pass_of(PassSet& set, BandBuilder build, FileBands& f, const FormatEntry& format, int planes) {
    set.passCount = 1;
    set.build = build;
    // Only the address is kept, so f must live until pass_run returns; both callers hold it beside
    // the set.
    set.context = &f;
    // Bytes of scratch for one line of a band: its file row and a line for each plane. This must
    // agree with the offsets in plane_lines.
    set.scratchLines = f.rows.bytes + size_t{f.width} * static_cast<size_t>(planes);
    Pass& p = set.passes[0];
    p.lines = f.height;
    p.progress.steps = format.habits.quiet ? 0 : f.height;
    return &set;
}

// A file holds fixed rows whole: every row's bytes are in it.
bool rows_present(const FixedRows& rows, uint32_t height) {
    const int64_t size = fs_size(rows.slot);
    return rows.first >= 0 && size >= rows.first + int64_t{height} * rows.bytes;
}

int load_in_bands(const FormatEntry& format, const LoadJob& job, PlaneStream* const* out, int planes,
                  uint32_t height) {
    FixedRows rows{};
    if (workers_available() < 2 || !format.load.fixedRows || !format.load.fixedRows(job, &rows))
        return kPassNotRun;
    // A short file is turned away before any plane is written, so the reader that goes row by row
    // still starts with untouched streams.
    if (!rows_present(rows, height)) return kPassNotRun;
    FileBands f{rows, out[0]->width, height, false};
    PassSet set{};
    Pass& p = pass_of(set, load_band, f, format, planes)->passes[0];
    for (int o = 0; o < planes; ++o)
        p.out[o] = out[o];
    p.outputCount = planes;
    return pass_run(set);
}

// After the rows, the slot's own bytes (a header) go out and the file stands after the last row.
int save_in_bands(const FormatEntry& format, const SaveJob& job, PlaneStream* const* in, int planes,
                  bool backwards) {
    FixedRows rows{};
    if (workers_available() < 2 || !format.save.fixedRows || !format.save.fixedRows(job, &rows))
        return kPassNotRun;
    // No size check as in the load: the rows are about to be written, so the file need not hold
    // them yet.
    FileBands f{rows, in[0]->width, job.image->height, backwards};
    PassSet set{};
    Pass& p = pass_of(set, save_band, f, format, planes)->passes[0];
    for (int i = 0; i < planes; ++i)
        p.in[i] = in[i];
    p.inputCount = planes;
    p.file.slot = rows.slot;
    p.file.first = rows.first;
    p.file.rowBytes = rows.bytes;
    const int rc = pass_run(set);
    if (rc) return rc;
    // write_one_file calls the codec's finish step next, which thus finds the file at the end of
    // the rows.
    return fs_seek(rows.slot, rows.first + int64_t{f.height} * rows.bytes) < 0 ? kErrFileIo : kOk;
}

} // namespace

int load_rows_in_bands(const FormatEntry& format, const LoadJob& job, RowSink& sink, uint32_t height) {
    return load_in_bands(format, job, sink.planes.streams, sink.planes.planes, height);
}

int load_plane_in_bands(const FormatEntry& format, const LoadJob& job, PlaneStream* out, uint32_t height) {
    // The one stream is output 0 here whichever plane job.plane names, so the codec's spread fills
    // lines[0].
    return load_in_bands(format, job, &out, 1, height);
}

int save_rows_in_bands(const FormatEntry& format, const SaveJob& job, RowSource& source) {
    return save_in_bands(format, job, source.planes.streams, source.planes.planes, source.backwards);
}

int save_plane_in_bands(const FormatEntry& format, const SaveJob& job, PlaneStream* in) {
    // Planes in turn go out in stored order, just as write_plane_rows reads them.
    return save_in_bands(format, job, &in, 1, false);
}
