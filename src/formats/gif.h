// GIF files: GLOAD and GSAVE, which are also the loader and saver of the GIF row of the format table.
#pragma once

#include <cstdint>

#include "core/command.h"
#include "formats/codec.h"

int gif_load(int argc, CommandArg* argv);
int gif_save(int argc, CommandArg* argv);

// What outlives a GIF command: the background index of the last screen descriptor read, which the writer
// puts into the screen descriptors it writes.
struct GifState {
    uint8_t gifBackground;
};
extern GifState g_gif;
void gif_state_reset();

// A file that begins with "GIF".
bool gif_signature(const uint8_t* head, long length);
void gif_describe(const DirEntry& entry, char* text, size_t size);
