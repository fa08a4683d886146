/*
 * Keeps the streams of an image's planes in step, so that formats can handle a row as one line per
 * plane. A PlaneSet opens, reads, writes and closes them together; RowSink adds the row the files
 * stand at, and RowSource adds a block for handing rows out in reverse. A sink is used as
 * sink_row, building the row, then sink_write. Line pointers lead into stream buffers or the
 * block, so they are good only until the next row is asked for or written.
 */
#include "formats/format_rows.h"

#include <cstring>

#include "core/arena.h"
#include "core/command.h"
#include "store/file_slot.h"

int planes_open(PlaneSet* set, const ImageBuffer& img, int mode) {
    *set = PlaneSet{};
    for (int p = 0; p < img.planes; ++p) {
        PlaneStream* s = ps_open(p, img, mode);
        if (!s) return kErrFileIo;
        set->streams[p] = s;
        set->lines[p] = s->data;
        // Counted after each success, so when an open fails the set covers just the planes that
        // did open.
        set->planes = p + 1;
    }
    return kOk;
}

int planes_read_row(PlaneSet* set) {
    for (int p = 0; p < set->planes; ++p) {
        if (ps_read_line(set->streams[p]) == 0) return kErrEof;
        set->lines[p] = set->streams[p]->data;
    }
    return kOk;
}

int planes_write_row(PlaneSet* set) {
    for (int p = 0; p < set->planes; ++p) {
        if (ps_write_line(set->streams[p]) == 0) return kErrFileIo;
        // The pointer is fetched again after the write, so the next row is built where the stream
        // now wants it.
        set->lines[p] = set->streams[p]->data;
    }
    return kOk;
}

void planes_close(PlaneSet* set) {
    for (int p = 0; p < set->planes; ++p)
        ps_close(set->streams[p]);
    // With the count at zero, closing the set again does nothing.
    set->planes = 0;
}

int plane_largest_sample(const ImageBuffer& img, uint8_t* largest) {
    const size_t mark = mem_mark();
    PlaneStream* s = ps_open(0, img, kReadMode);
    if (!s) return kErrFileIo;
    // Starting from zero, an image without rows reports 0.
    uint8_t top = 0;
    for (uint32_t y = 0; y < img.height; ++y) {
        if (ps_read_line(s) == 0) return kErrEof;
        for (uint32_t x = 0; x < img.width; ++x)
            top = s->data[x] > top ? s->data[x] : top;
    }
    ps_close(s);
    mem_release(mark);
    *largest = top;
    return kOk;
}

int sink_open(RowSink* sink, const ImageBuffer& img) {
    sink->next = 0;
    return planes_open(&sink->planes, img, kWriteMode);
}

uint8_t* const* sink_row(RowSink* sink, uint32_t row) {
    // Rows in order need no seek: after rows 0 and 1 are written, next is 2 and the lines already
    // point at row 2's place.
    if (row == sink->next) return sink->planes.lines;
    for (int p = 0; p < sink->planes.planes; ++p) {
        PlaneStream* s = sink->planes.streams[p];
        if (ps_seek_line(s, row) < 0) return nullptr;
        sink->planes.lines[p] = s->data;
    }
    sink->next = row;
    return sink->planes.lines;
}

int sink_write(RowSink* sink) {
    ++sink->next;
    return planes_write_row(&sink->planes);
}

void sink_close(RowSink* sink) {
    planes_close(&sink->planes);
}

int source_open(RowSource* source, const ImageBuffer& img, bool topRowFirst) {
    *source = RowSource{};
    source->width = img.width;
    source->height = img.height;
    // Both are needed: an image stored top row first already has the order such a file wants.
    source->backwards = topRowFirst && (img.flags & kFlagBottomUp);
    if (source->backwards) {
        // About one stream buffer of rows a plane: as much as one read of the plane file brings.
        const uint32_t rows = kStreamBufferBytes / img.width;
        // A row wider than the stream buffer divides to 0, yet the block must hold at least one.
        source->blockSize = rows > 0 ? rows : 1;
        for (int p = 0; p < img.planes; ++p) {
            source->block[p] = static_cast<uint8_t*>(mem_alloc(size_t{source->blockSize} * img.width));
            if (!source->block[p]) return kErrMemory;
        }
    }
    return planes_open(&source->planes, img, kReadMode);
}

namespace {

// Reads stored rows [first, first + rows) of every plane into the block.
int fill_block(RowSource* source, uint32_t first, uint32_t rows) {
    for (int p = 0; p < source->planes.planes; ++p) {
        PlaneStream* s = source->planes.streams[p];
        // Blocks are taken from the end of the plane towards its start, so each fill has to seek
        // back.
        if (ps_seek_line(s, first) < 0) return kErrEof;
        for (uint32_t i = 0; i < rows; ++i) {
            if (ps_read_line(s) == 0) return kErrEof;
            // Copied out because the stream's line is replaced by the next read.
            std::memcpy(source->block[p] + size_t{i} * source->width, s->data, source->width);
        }
    }
    source->blockFirst = first;
    source->blockRows = rows;
    return kOk;
}

} // namespace

const uint8_t* const* source_row(RowSource* source) {
    const int planes = source->planes.planes;
    if (!source->backwards) {
        if (planes_read_row(&source->planes)) return nullptr;
        for (int p = 0; p < planes; ++p)
            source->lines[p] = source->planes.lines[p];
        ++source->given;
        return source->lines;
    }
    // The top row is the last stored one; each block ends at the row wanted and reaches back from it.
    const uint32_t row = source->height - 1 - source->given;
    // With 10 rows and a block of 4, row 9 loads rows 6 to 9, row 5 loads 2 to 5, and row 1 loads
    // the remaining 0 and 1. Ask for no more than height rows, or the unsigned row number wraps.
    if (source->blockRows == 0 || row < source->blockFirst) {
        const uint32_t first = row + 1 > source->blockSize ? row + 1 - source->blockSize : 0;
        if (fill_block(source, first, row + 1 - first)) return nullptr;
    }
    for (int p = 0; p < planes; ++p)
        source->lines[p] = source->block[p] + size_t{row - source->blockFirst} * source->width;
    ++source->given;
    return source->lines;
}

void source_close(RowSource* source) {
    // Only the streams are closed; the block's memory is not given back here.
    planes_close(&source->planes);
}
