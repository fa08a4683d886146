#include "colour/map_line.h"

#include "core/command.h"

namespace {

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
    dither_pixels(*state.grid, state.errors, in, out, 0, width);
    for (ErrorRows& rows : state.errors)
        error_rows_end_line(rows);
    return kOk;
}

} // namespace

void map_plain(ColourCache& cache, ColourGrid& grid, uint32_t width, const uint8_t* const* in, uint8_t* out) {
    for (uint32_t x = 0; x < width; ++x)
        out[x] = nearest_colour(cache, grid, Rgb{in[0][x], in[1][x], in[2][x]});
}

// The three planes in turn through locals, not arrays, so that the colour stays in registers.
void dither_pixels(ColourGrid& grid, ErrorRows* rows, const uint8_t* const* in, uint8_t* out, uint32_t x0,
                   uint32_t x1) {
    const uint8_t* red = palette_axis(0);
    const uint8_t* green = palette_axis(1);
    const uint8_t* blue = palette_axis(2);
    ErrorRows& r = rows[0];
    ErrorRows& g = rows[1];
    ErrorRows& b = rows[2];
    for (uint32_t x = x0; x < x1; ++x) {
        const uint8_t cr = clamp_level(static_cast<int16_t>(error_rows_take(r, x) + in[0][x]));
        const uint8_t cg = clamp_level(static_cast<int16_t>(error_rows_take(g, x) + in[1][x]));
        const uint8_t cb = clamp_level(static_cast<int16_t>(error_rows_take(b, x) + in[2][x]));
        const uint8_t k =
            grid_search_dithered(grid, Rgb{search_level(cr), search_level(cg), search_level(cb)});
        out[x] = k;
        error_rows_spread(r, x, cr - red[k]);
        error_rows_spread(g, x, cg - green[k]);
        error_rows_spread(b, x, cb - blue[k]);
    }
}

int map_line(MapState& state, uint32_t width, const uint8_t* red, const uint8_t* green, const uint8_t* blue,
             uint8_t* out) {
    const uint8_t* in[3] = {red, green, blue};
    if (!state.dither) {
        map_plain(*state.cache, *state.grid, width, in, out);
        return kOk;
    }
    return map_dithered(state, width, in, out);
}
