// Portable grey and pixel maps (P2, P3, P5, P6): the loader and saver of the PPM format row.
#pragma once

#include "core/command.h"
#include "formats/codec.h"

int ppm_load(int argc, CommandArg* argv);
int ppm_save(int argc, CommandArg* argv);

void ppm_describe(const DirEntry& entry, char* text, size_t size);
