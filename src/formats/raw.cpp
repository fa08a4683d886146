#include "formats/raw.h"

#include <cstring>

#include "store/file_slot.h"

namespace {

int read_line(int slot, uint8_t* line, uint32_t width) {
    const long got = fs_read(slot, width);
    if (got == 0) return kErrEof;
    std::memcpy(line, fs_current(slot), static_cast<size_t>(got));
    std::memset(line + got, 0, width - static_cast<size_t>(got));
    return kOk;
}

} // namespace

int raw_read_header(LoadJob& job) {
    job.header = ImageHeader{job.request.width, job.request.height, job.request.planes, 0};
    return kOk;
}

int raw_read_row(LoadJob& job, uint8_t* const* lines) {
    return read_line(job.slots[job.plane], lines[job.plane], job.request.width);
}

int ip_read_row(LoadJob& job, uint8_t* const* lines) {
    return read_line(job.slots[0], lines[job.plane], job.request.width);
}

bool raw_load_rows(const LoadJob& job, FixedRows* rows) {
    *rows = FixedRows{job.slots[job.plane], 0, job.request.width, spread_plane<1>, nullptr};
    return true;
}

bool raw_save_rows(const SaveJob& job, FixedRows* rows) {
    *rows = FixedRows{job.slot, 0, job.image->width, nullptr, gather_plane};
    return true;
}

// Only the planes are written: no size, palette or raster direction. A mapped image saves its index plane.
int raw_write_row(SaveJob& job, const uint8_t* const* lines) {
    const long width = job.image->width;
    std::memcpy(fs_current(job.slot), lines[job.plane], static_cast<size_t>(width));
    return fs_write(job.slot, width) == width ? kOk : kErrFileIo;
}
