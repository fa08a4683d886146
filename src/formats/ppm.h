// Portable grey and pixel maps (P2, P3, P5, P6): the codec of the PPM row.
#pragma once

#include "formats/codec.h"

// "P", the type digit, width, height and maximum: 0, 4 when the file ends in them, 6 for a type or number
// this reader refuses.
[[nodiscard]] int ppm_read_header(LoadJob& job);
[[nodiscard]] int ppm_read_row(LoadJob& job, uint8_t* const* lines);

const char* ppm_refuse(const ImageBuffer& image); // mapped images have no PPM type
[[nodiscard]] int ppm_parse_save_options(int argc, CommandArg* argv, SaveJob& job);
[[nodiscard]] int ppm_write_header(SaveJob& job);
[[nodiscard]] int ppm_write_row(SaveJob& job, const uint8_t* const* lines);
// Raw (not plain) rows follow the header, each the same bytes.
bool ppm_load_rows(const LoadJob& job, FixedRows* rows);
bool ppm_save_rows(const SaveJob& job, FixedRows* rows);

void ppm_describe(const DirEntry& entry, char* text, size_t size);
