// LOAD and SAVE of fixed rows (codec.h) in bands on the worker threads, reading and writing the format file
// at its rows' offsets through its slot's handle. Each returns kPassNotRun when it did nothing: one thread,
// rows that are not fixed, a file shorter than its rows (one thread then reads it and finds where it ends),
// or too little memory; the caller then moves the rows itself.
#pragma once

#include "formats/codec.h"
#include "store/plane_pass.h"

// Every row of every plane into the sink's plane files, the line counter shown unless the format is quiet.
[[nodiscard]] int load_rows_in_bands(const FormatEntry& format, const LoadJob& job, RowSink& sink,
                                     uint32_t height);
// The rows of job.plane into the stream, for a format of planes in turn.
[[nodiscard]] int load_plane_in_bands(const FormatEntry& format, const LoadJob& job, PlaneStream* out,
                                      uint32_t height);

// Every row from the source's plane files into the job's file after what its slot holds; the file then
// stands after the last row. A row the disk did not take fails the save (3) where one thread would have
// failed, or makes the file's close fail.
[[nodiscard]] int save_rows_in_bands(const FormatEntry& format, const SaveJob& job, RowSource& source);
// The rows of job.plane from the stream into the job's file, for a format of planes in turn.
[[nodiscard]] int save_plane_in_bands(const FormatEntry& format, const SaveJob& job, PlaneStream* in);
