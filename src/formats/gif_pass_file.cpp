#include "formats/gif_pass_file.h"

#include <cstring>

#include "core/arena.h"
#include "core/command.h"
#include "core/console.h"
#include "platform/dos.h"
#include "store/image.h"

namespace {
constexpr uint32_t kPassBuffer = kStreamBufferBytes;
} // namespace

// The pass file is one of the instance's temporary files, in its own directory beside the plane files.
int pass_file_create(PassFile* f, uint32_t width) {
    *f = PassFile{};
    f->slot = -1;
    f->width = width;
    f->buffer = mem_alloc(size_t{kPassBuffer} + width);
    if (!f->buffer) return kErrMemory;
    std::strcpy(f->path, temp_file_path(kPassFileName));
    f->slot = fs_open_private(f->path, f->buffer, kPassBuffer, static_cast<int32_t>(width), kWriteMode);
    if (f->slot < 0) return kErrFileIo;
    f->created = true;
    return kOk;
}

int pass_file_put(PassFile* f, uint32_t record, const uint8_t* row) {
    if (fs_seek(f->slot, int64_t{record} * f->width) < 0) return kErrFileIo;
    std::memcpy(fs_current(f->slot), row, f->width);
    return fs_write(f->slot, f->width) == static_cast<long>(f->width) ? kOk : kErrFileIo;
}

// Closing reports rows that the disk did not take; reopening alone would lose that news.
int pass_file_start_reading(PassFile* f) {
    const int lost = fs_close(f->slot);
    f->slot = -1;
    if (lost < 0) return kErrFileIo;
    f->slot = fs_open_private(f->path, f->buffer, kPassBuffer, static_cast<int32_t>(f->width), kReadMode);
    return f->slot < 0 ? kErrFileIo : kOk;
}

const uint8_t* pass_file_next(PassFile* f) {
    if (fs_read(f->slot, f->width) < static_cast<long>(f->width)) return nullptr;
    return fs_current(f->slot);
}

void pass_file_remove(PassFile* f, const char* cannotRemove) {
    if (f->slot >= 0) fs_close(f->slot);
    f->slot = -1;
    if (f->created && dos_delete_private(f->path) != 0) con_print(cannotRemove, f->path);
    f->created = false;
}
