// One read pass over the three planes of the current image, for the commands that count its colours.
#pragma once

#include <cstdint>

using ColourLineFn = void (*)(void* context, const uint8_t* red, const uint8_t* green, const uint8_t* blue,
                              uint32_t width);

// Opens read streams on planes 0 to 2 of NEW (3 when one cannot be opened), prints "Building histogram...",
// hands every line to fn with the line counter shown, and closes the streams. Returns 0, 3 or 4 (a line that
// cannot be read). The image is not rotated and not changed.
[[nodiscard]] int colour_histogram_pass(ColourLineFn fn, void* context);
