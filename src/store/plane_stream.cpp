#include "store/plane_stream.h"

#include <cstring>

#include "core/arena.h"
#include "core/console.h"
#include "core/settings.h"
#include "platform/dos.h"

PlaneStream g_streams[kSlotCount];

namespace {

// Printed once per stream; after it the stream takes no more lines.
void warn_out_of_space(PlaneStream& s) {
    s.atEnd = 1;
    if (s.warned) return;
    s.warned = true;
    con_print("\rWARNING: Out of space on %s\r\n", g_settings.tempDir);
    con_print("Image data will be lost.\r\n");
}

} // namespace

// The arena block goes back when the file cannot be opened, so a caller that tries again does not lose it.
PlaneStream* ps_open(int plane, const ImageBuffer& buf, int mode) {
    if (plane < 0 || plane > 2 || buf.width == 0) return nullptr;
    const size_t mark = mem_mark();
    void* buffer = mem_alloc(size_t{buf.width} + kStreamBufferBytes);
    if (!buffer) return nullptr;
    const int slot = fs_open_private(plane_path(buf, plane), buffer, kStreamBufferBytes, buf.width, mode);
    if (slot < 0) {
        mem_release(mark);
        return nullptr;
    }
    if (mode == kWriteMode) images_plane_written(buf, plane);
    PlaneStream& s = g_streams[slot];
    s = PlaneStream{};
    s.data = fs_current(slot);
    s.slot = slot;
    s.width = buf.width;
    return &s;
}

void ps_close(PlaneStream* s) {
    if (!s) return;
    const bool writing = g_slots[s->slot].mode == kWriteMode;
    if (fs_close(s->slot) < 0 && writing) warn_out_of_space(*s);
    s->data = nullptr;
}

// Every long command passes here or through ps_write_line at each line, so this is where a Ctrl-C stops one:
// the stream fails as an unusable slot does, and the command returns its failure for that.
long ps_read_line(PlaneStream* s) {
    if (dos_break_pending()) return 0;
    if (s->atEnd) {
        std::memset(s->data, 0, s->width);
        return s->width;
    }
    const long got = fs_read(s->slot, s->width);
    uint8_t* line = fs_current(s->slot);
    if (!line) return 0;
    s->data = line;
    if (got < static_cast<long>(s->width)) {
        s->atEnd = 1;
        std::memset(line + got, 0, s->width - static_cast<uint32_t>(got));
    }
    return s->width;
}

// A disk that ran full fails the line and every later one: the image would not be whole, so the command
// stops there with its failure rather than running on to "Done.".
long ps_write_line(PlaneStream* s) {
    if (dos_break_pending() || s->atEnd) return 0;
    const long result = fs_write(s->slot, s->width);
    s->data = fs_current(s->slot);
    if (result >= 0) return result;
    warn_out_of_space(*s);
    return 0;
}

int ps_seek_line(PlaneStream* s, uint32_t line) {
    s->atEnd = 0;
    const int result = fs_seek(s->slot, int64_t{line} * s->width);
    s->data = fs_current(s->slot);
    return result;
}

void ps_report_out_of_space(PlaneStream* s) {
    warn_out_of_space(*s);
}
