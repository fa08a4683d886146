// Headerless plane files: RAW (RLOAD, RSAVE), a file per plane, and IP, every plane in turn in one file.
// Neither says its size: a load takes width, height and planes from the command.
#pragma once

#include "formats/codec.h"

// NEW's header from the command's geometry, top-down and not mapped.
[[nodiscard]] int raw_read_header(LoadJob& job);
// One line of the plane in turn, from that plane's file (RAW) or the one file (IP). A line of which nothing
// can be read ends the load (4); one that ends early is taken whole, its missing bytes zeros.
[[nodiscard]] int raw_read_row(LoadJob& job, uint8_t* const* lines);
[[nodiscard]] int ip_read_row(LoadJob& job, uint8_t* const* lines);
// One line into the plane's file: 0, or 3 when the file takes less.
[[nodiscard]] int raw_write_row(SaveJob& job, const uint8_t* const* lines);
// A RAW file's lines are its rows, from its start.
bool raw_load_rows(const LoadJob& job, FixedRows* rows);
bool raw_save_rows(const SaveJob& job, FixedRows* rows);
