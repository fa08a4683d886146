// JPEG files through libjpeg-turbo: the codec of the JPEG row.
#pragma once

#include <cstdint>

#include "formats/codec.h"

// The markers up to the first scan and the start of decompression, which for a progressive (or otherwise
// multi-scan) file reads every scan into libjpeg's coefficient memory: such a file is wholly read, and may be
// refused, before the buffers rotate. 2 when the coefficients would pass the memory limit, 4 for a cut file,
// 6 for a bad one.
[[nodiscard]] int jpeg_read_header(LoadJob& job);
[[nodiscard]] int jpeg_read_row(LoadJob& job, uint8_t* const* lines);
void jpeg_release_load(LoadJob& job);

// SAVE <name> [<quality>]: a quality from 1 to 100 (90 when none is given); 9 for anything else.
[[nodiscard]] int jpeg_parse_save_options(int argc, CommandArg* argv, SaveJob& job);
[[nodiscard]] int jpeg_write_header(SaveJob& job);
[[nodiscard]] int jpeg_write_row(SaveJob& job, const uint8_t* const* lines);
[[nodiscard]] int jpeg_finish_save(SaveJob& job);
void jpeg_release_save(SaveJob& job);

bool jpeg_file_signature(const uint8_t* head, long length);
void jpeg_describe(const DirEntry& entry, char* text, size_t size);
