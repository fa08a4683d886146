// The temporary file that brings the rows of an interlaced image into the other order: the reader keeps the
// even rows there until the last pass brings the odd ones between them, and the writer sorts the rows into
// pass order. Each row is put at its record number and the records are read back one after another, so one
// file does what would otherwise take a file per pass (and a file slot each).
#pragma once

#include <cstdint>

#include "store/file_slot.h"

struct PassFile {
    int slot; // -1 while the file is not open
    uint32_t width;
    bool created;
    void* buffer;
    char path[kPathMax];
};

// Creates the pass file (intpass0.tmp) among the temporary files for records of width bytes: 0, 2 (no
// buffer) or 3.
[[nodiscard]] int pass_file_create(PassFile* f, uint32_t width);
// Stores a row as the given record: 0, or 3 when it cannot be written.
[[nodiscard]] int pass_file_put(PassFile* f, uint32_t record, const uint8_t* row);
// Switches to reading from the first record: 0, or 3 when rows were lost on the disk or the file cannot be
// opened.
[[nodiscard]] int pass_file_start_reading(PassFile* f);
// The next record, or nullptr when no whole record is left.
const uint8_t* pass_file_next(PassFile* f);
// Closes and deletes the file; one that cannot be deleted is reported with cannotRemove (its %s the path).
void pass_file_remove(PassFile* f, const char* cannotRemove);
