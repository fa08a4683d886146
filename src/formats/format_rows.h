// NEW's plane files as the formats meet them: the streams of all planes opened together, a sink that a
// reader fills row by row (in any row order), and a source that a writer reads in its file's row order.
#pragma once

#include <cstdint>

#include "store/image.h"
#include "store/plane_stream.h"

struct PlaneSet {
    PlaneStream* streams[3];
    uint8_t* lines[3]; // each plane's current line: read, or to be written
    int planes;
};
// Opens a stream on every plane of img: 0, or 3 when one cannot be opened.
[[nodiscard]] int planes_open(PlaneSet* set, const ImageBuffer& img, int mode);
// Reads the next line of every plane: 0, or 4 when one cannot be read.
[[nodiscard]] int planes_read_row(PlaneSet* set);
// Writes the lines of every plane: 0, or 3 when a plane file takes nothing.
[[nodiscard]] int planes_write_row(PlaneSet* set);
void planes_close(PlaneSet* set);

// The largest value in the first plane of img, for writers whose colour table must reach every index:
// 0, 3 when the plane cannot be opened, 4 when a line cannot be read.
[[nodiscard]] int plane_largest_sample(const ImageBuffer& img, uint8_t* largest);

// Rows on their way into NEW. A reader asks for the lines of a row, builds the row there and writes it.
struct RowSink {
    PlaneSet planes;
    uint32_t next; // the row the plane files stand at
};
[[nodiscard]] int sink_open(RowSink* sink, const ImageBuffer& img); // 0 or 3
// Where row `row` (counted in storage order) is to be built, a line per plane. Rows may come in any order:
// a row other than the one after the last written is reached by seeking, and rows never written read as
// zeros. nullptr when a plane file cannot seek.
uint8_t* const* sink_row(RowSink* sink, uint32_t row);
// Writes the row built at the lines sink_row gave: 0, or 3 when a plane file takes nothing.
[[nodiscard]] int sink_write(RowSink* sink);
void sink_close(RowSink* sink);

// Rows of NEW on their way into a file, in stored order, or top row first for a file that cannot record a
// bottom-up raster: then the stored rows are read backwards, a block of them at a time.
struct RowSource {
    PlaneSet planes;
    uint32_t width;
    uint32_t height;
    uint32_t given; // rows handed out
    bool backwards;
    uint8_t* block[3];   // backwards: stored rows [blockFirst, blockFirst + blockRows) of each plane
    uint32_t blockSize;  // rows a block can hold
    uint32_t blockFirst; // the block's first stored row
    uint32_t blockRows;  // rows the block holds, 0 before the first is read
    const uint8_t* lines[3];
};
// 0, 2 when the block cannot be had, or 3 when a plane file cannot be opened.
[[nodiscard]] int source_open(RowSource* source, const ImageBuffer& img, bool topRowFirst);
// The next row, a line per plane; nullptr when a plane cannot be read.
const uint8_t* const* source_row(RowSource* source);
void source_close(RowSource* source);
