#include "colour/map_line.h"

#include "core/command.h"

namespace {

void map_plain(MapState& state, uint32_t width, const uint8_t* const* in, uint8_t* out) {
    for (uint32_t x = 0; x < width; ++x)
        out[x] = nearest_colour(*state.cache, *state.grid, Rgb{in[0][x], in[1][x], in[2][x]}, false);
}

uint8_t clamp_level(int v) {
    return static_cast<uint8_t>(v < 0 ? 0 : v > 255 ? 255 : v);
}

// The top six bits with the top two repeated below them: fewer distinct search colours, so the cache answers
// more of them, while 0 and 255 stay reachable.
uint8_t search_level(uint8_t c) {
    return static_cast<uint8_t>((c & 0xFC) | (c >> 6));
}

// Every line runs left to right, and nothing passes from the end of one line to the start of the next.
int map_dithered(MapState& state, uint32_t width, const uint8_t* const* in, uint8_t* out) {
    if (state.newImage) {
        for (ErrorRows& rows : state.errors) {
            const int rc = error_rows_setup(rows, width);
            if (rc) return rc;
        }
        state.newImage = false;
    }
    for (ErrorRows& rows : state.errors)
        error_rows_start_line(rows);
    const uint8_t* palette[3] = {palette_axis(0), palette_axis(1), palette_axis(2)};
    for (uint32_t x = 0; x < width; ++x) {
        uint8_t c[3];
        uint8_t search[3];
        for (int p = 0; p < 3; ++p) {
            const int16_t v = static_cast<int16_t>(error_rows_take(state.errors[p], x) + in[p][x]);
            c[p] = clamp_level(v);
            search[p] = search_level(c[p]);
        }
        const uint8_t k =
            nearest_colour(*state.cache, *state.grid, Rgb{search[0], search[1], search[2]}, true);
        out[x] = k;
        for (int p = 0; p < 3; ++p)
            error_rows_spread(state.errors[p], x, c[p] - palette[p][k]);
    }
    for (ErrorRows& rows : state.errors)
        error_rows_end_line(rows);
    return kOk;
}

} // namespace

int map_line(MapState& state, uint32_t width, const uint8_t* red, const uint8_t* green, const uint8_t* blue,
             uint8_t* out) {
    const uint8_t* in[3] = {red, green, blue};
    if (!state.dither) {
        map_plain(state, width, in, out);
        return kOk;
    }
    return map_dithered(state, width, in, out);
}
