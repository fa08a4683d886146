// Line streams over the plane files of an image buffer.
#pragma once

#include <cstdint>

#include "store/file_slot.h"
#include "store/image.h"

struct PlaneStream {
    uint8_t* data; // read: the line just read; write: where the next line is built
    int slot;
    uint32_t width;
    int atEnd;   // read: end of file met; write: disk ran full
    bool warned; // the out-of-space warning was printed for this stream
};
extern PlaneStream g_streams[kSlotCount];

PlaneStream* ps_open(int plane, const ImageBuffer& buf, int mode);
void ps_close(PlaneStream* s);
long ps_read_line(PlaneStream* s);
// width, or 0 when the line cannot be written: an unusable slot, a Ctrl-C, or a disk that ran full (the
// out-of-space warning is printed once, and every later line fails too).
long ps_write_line(PlaneStream* s);
[[nodiscard]] int ps_seek_line(PlaneStream* s, uint32_t line);
// For writes made past the stream (at offsets, by worker threads): prints the out-of-space warning as
// ps_write_line would, once, and drops the stream's later lines.
void ps_report_out_of_space(PlaneStream* s);
