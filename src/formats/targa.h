// Targa files: the codec of the TARGA row (TLOAD and TSAVE).
#pragma once

#include "formats/codec.h"

// Header, ID field and colour map: the kind of file, NEW's header and the Palette's new entries.
[[nodiscard]] int tga_read_header(LoadJob& job);
// The next stored row, uncompressed or run-length; a packet may run on from one row into the next.
[[nodiscard]] int tga_read_row(LoadJob& job, uint8_t* const* lines);

// <bits> and COMPRESSED in any order, the last number winning: 0, or 9 for a depth a colour image cannot
// take.
[[nodiscard]] int tga_parse_save_options(int argc, CommandArg* argv, SaveJob& job);
// The compression notice and the colour map's length: 0, or the code of a plane that cannot be read.
[[nodiscard]] int tga_prepare_save(SaveJob& job);
[[nodiscard]] int tga_write_header(SaveJob& job); // header and colour map: 0 or 3
[[nodiscard]] int tga_write_row(SaveJob& job, const uint8_t* const* lines);
// Uncompressed rows follow the header and colour map, each the same bytes.
bool tga_load_rows(const LoadJob& job, FixedRows* rows);
bool tga_save_rows(const SaveJob& job, FixedRows* rows);

void tga_describe(const DirEntry& entry, char* text, size_t size);
