// PNG files through libpng: the codec of the PNG row.
#pragma once

#include <cstdint>

#include "formats/codec.h"

// The signature and IHDR, with the transformations that bring every colour type and depth to bytes; the
// palette of a palette image. 6 for a bad or unsupported file, 4 for one that cannot hold its rows.
[[nodiscard]] int png_read_header(LoadJob& job);
// Every row, de-interlaced through the pass file when the file is interlaced: 0, 4 or 6 for bad data.
[[nodiscard]] int png_read_raster(LoadJob& job, RowSink& sink);
void png_release_load(LoadJob& job);

// SAVE <name> [INTERLACE] [<level>]: 9 for any other word, or a level outside 0 to 9.
[[nodiscard]] int png_parse_save_options(int argc, CommandArg* argv, SaveJob& job);
[[nodiscard]] int png_prepare_save(SaveJob& job);
[[nodiscard]] int png_write_header(SaveJob& job);
[[nodiscard]] int png_write_raster(SaveJob& job, RowSource& source);
[[nodiscard]] int png_finish_save(SaveJob& job);
void png_release_save(SaveJob& job);

bool png_file_signature(const uint8_t* head, long length);
void png_describe(const DirEntry& entry, char* text, size_t size);
