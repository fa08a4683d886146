// GIF files: the codec of the GIF row (GLOAD and GSAVE), and what outlives a GIF command.
#pragma once

#include <cstdint>

#include "formats/codec.h"

// The screen descriptor, the blocks before the first image and that image's descriptor: NEW's header, the
// Palette's new entries and, with MULTIIMAGE, the screen store, which must fit the memory.
[[nodiscard]] int gif_read_header(LoadJob& job);
// The images and blocks that follow, each line placed as the settings say: 0, or the first failure.
[[nodiscard]] int gif_read_raster(LoadJob& job, RowSink& sink);

const char* gif_refuse(const ImageBuffer& image); // bottom-up or colour images cannot be written
[[nodiscard]] int gif_parse_save_options(int argc, CommandArg* argv, SaveJob& job);
[[nodiscard]] int gif_prepare_save(SaveJob& job);
[[nodiscard]] int gif_write_header(SaveJob& job);
[[nodiscard]] int gif_write_raster(SaveJob& job, RowSource& source);
[[nodiscard]] int gif_finish_save(SaveJob& job);
void gif_release_save(SaveJob& job);

// A file that begins with "GIF".
bool gif_signature(const uint8_t* head, long length);
void gif_describe(const DirEntry& entry, char* text, size_t size);

// What outlives a GIF command: the background index of the last screen descriptor read, which the writer
// puts into the screen descriptors it writes.
struct GifState {
    uint8_t gifBackground;
};
extern GifState g_gif;
void gif_state_reset();
