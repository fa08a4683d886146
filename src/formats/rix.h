// RIX256: a mapped image with a 6-bit palette, read only.
#pragma once

#include "formats/codec.h"

// Size and palette: 0, 4 when the file ends in them, 7 for a width of 0 or above 1024 or a height of 0.
[[nodiscard]] int rix_read_header(LoadJob& job);
[[nodiscard]] int rix_read_row(LoadJob& job, uint8_t* const* lines); // 4 for a line cut short
