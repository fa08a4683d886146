#include "ops/filters.h"

#include <algorithm>
#include <cstring>
#include <initializer_list>
#include <utility>

#include "interp/arena.h"
#include "interp/console.h"
#include "ops/line_driver.h"

namespace {

// Five input lines around the output line j: rows[0] holds line j - 2, rows[2] line j, rows[4] line j + 2.
// Each buffer has two bytes of border on either side, copies of the edge bytes, so every pixel has a full
// neighbourhood and index -2 .. width + 1 is valid.
constexpr int kWindow = 5;
constexpr uint32_t kBorder = 2;

struct Window {
    uint8_t* rows[kWindow];
    uint32_t width;
};

struct Filter;
using FilterLine = void (*)(const Window& w, uint8_t* out, const Filter& f);

// The line routine in force and its parameters.
struct Filter {
    FilterLine line;
    int32_t amount; // sharpness or smoothness in sixteenths
    bool weighted;  // median with the centre counted three times
};

void replicate_borders(uint8_t* row, uint32_t width) {
    row[-2] = row[-1] = row[0];
    row[width] = row[width + 1] = row[width - 1];
}

// A whole buffer, borders included: the stand-in for a line beyond the first or the last.
void copy_row(uint8_t* to, const uint8_t* from, uint32_t width) {
    std::memcpy(to - kBorder, from - kBorder, width + 2 * kBorder);
}

int load_row(PlaneStream* in, uint8_t* row, uint32_t width) {
    const int rc = read_line(in);
    if (rc) return rc;
    std::memcpy(row, in->data, width);
    replicate_borders(row, width);
    return kOk;
}

// Line 0 fills the slots for lines -2, -1 and 0; a line that does not exist (images of one or two lines) is
// a copy of the last one.
int fill_window(PlaneStream* in, Window& w, uint32_t height) {
    int rc = load_row(in, w.rows[2], w.width);
    if (rc) return rc;
    copy_row(w.rows[0], w.rows[2], w.width);
    copy_row(w.rows[1], w.rows[2], w.width);
    for (uint32_t slot = 3; slot < kWindow; ++slot) {
        if (slot - 2 < height) {
            rc = load_row(in, w.rows[slot], w.width);
            if (rc) return rc;
            continue;
        }
        copy_row(w.rows[slot], w.rows[slot - 1], w.width);
    }
    return kOk;
}

// Moves every line up one slot; the oldest buffer takes the newest line. Only pointers move.
int advance_window(PlaneStream* in, Window& w, uint32_t next, uint32_t height) {
    uint8_t* oldest = w.rows[0];
    std::move(w.rows + 1, w.rows + kWindow, w.rows);
    w.rows[kWindow - 1] = oldest;
    if (next < height) return load_row(in, oldest, w.width);
    copy_row(oldest, w.rows[kWindow - 2], w.width);
    return kOk;
}

// N: the sum of the eight neighbours of column i.
int32_t neighbour_sum(const Window& w, int64_t i) {
    const uint8_t* up = w.rows[1];
    const uint8_t* mid = w.rows[2];
    const uint8_t* down = w.rows[3];
    return up[i - 1] + up[i] + up[i + 1] + mid[i - 1] + mid[i + 1] + down[i - 1] + down[i] + down[i + 1];
}

uint8_t clamp_byte(int32_t v) {
    return static_cast<uint8_t>(std::clamp(v, 0, 255));
}

// a + floor((8a - N) * S / 16): the product is 32-bit and the shift arithmetic, which floors.
void sharpen_line(const Window& w, uint8_t* out, const Filter& f) {
    const uint8_t* mid = w.rows[2];
    for (uint32_t i = 0; i < w.width; ++i) {
        const int32_t d = 8 * mid[i] - neighbour_sum(w, i);
        out[i] = clamp_byte(mid[i] + ((d * f.amount) >> 4));
    }
}

// a + (N - 8a) * S / 144, the quotient truncated toward zero.
void smooth_line(const Window& w, uint8_t* out, const Filter& f) {
    const uint8_t* mid = w.rows[2];
    for (uint32_t i = 0; i < w.width; ++i) {
        const int32_t d = neighbour_sum(w, i) - 8 * mid[i];
        out[i] = clamp_byte(mid[i] + d * f.amount / 144);
    }
}

// Keeps the `count` smallest values seen so far in increasing order; a new value is inserted at its place and
// the largest drops off the end.
template <int count> struct SmallestKept {
    uint8_t v[count];
    int filled = 0;
    void add(uint8_t x) {
        int k = filled < count ? filled++ : count;
        if (k == count && x >= v[count - 1]) return;
        if (k == count) --k;
        while (k > 0 && v[k - 1] > x) {
            v[k] = v[k - 1];
            --k;
        }
        v[k] = x;
    }
};

// The fifth smallest of the nine bytes, entered row by row; with the weighted median the sixth smallest of
// eleven values: the centre three times, then its eight neighbours row by row.
void median_line(const Window& w, uint8_t* out, const Filter& f) {
    const uint8_t* up = w.rows[1];
    const uint8_t* mid = w.rows[2];
    const uint8_t* down = w.rows[3];
    for (int64_t i = 0; i < w.width; ++i) {
        if (f.weighted) {
            SmallestKept<6> kept;
            for (uint8_t x : {mid[i], mid[i], mid[i], up[i - 1], up[i], up[i + 1], mid[i - 1], mid[i + 1],
                              down[i - 1], down[i], down[i + 1]})
                kept.add(x);
            out[i] = kept.v[5];
            continue;
        }
        SmallestKept<5> kept;
        for (uint8_t x :
             {up[i - 1], up[i], up[i + 1], mid[i - 1], mid[i], mid[i + 1], down[i - 1], down[i], down[i + 1]})
            kept.add(x);
        out[i] = kept.v[4];
    }
}

struct FilterPass {
    const Filter* filter;
    Window* window;
};

int filter_plane(PlaneStream* const* in, PlaneStream* out, int, void* context) {
    const FilterPass& pass = *static_cast<const FilterPass*>(context);
    Window& w = *pass.window;
    const uint32_t height = img_new().height;
    int rc = fill_window(in[0], w, height);
    if (rc) return rc;
    for (uint32_t j = 0; j < height; ++j) {
        pass.filter->line(w, out->data, *pass.filter);
        rc = write_line(out);
        if (rc) return rc;
        rc = advance_window(in[0], w, j + 3, height);
        if (rc) return rc;
        show_progress(j);
    }
    return kOk;
}

// The empty image is refused (7) before the rotation, which would otherwise copy the empty header over the
// previous image's and leave nothing for UNDO.
int run_filter(const Filter& f) {
    if (img_new().planes == 0) return kErrEmpty;
    int rc = rotate_buffers();
    if (rc) return rc;
    con_print("Working...\r\n");
    Window w{};
    w.width = img_new().width;
    for (uint8_t*& row : w.rows) {
        auto* block = static_cast<uint8_t*>(mem_alloc(w.width + 2 * kBorder));
        if (!block) return kErrMemory;
        row = block + kBorder;
    }
    FilterPass pass{&f, &w};
    const ImageBuffer* inputs[] = {&img_old()};
    rc = run_planes(inputs, 1, filter_plane, &pass);
    if (rc) return rc;
    con_print("\rDone.    \r\n");
    warn(kWarnInfoLoss);
    return kOk;
}

// S in sixteenths: 16 without an argument, else the argument times 16, truncated. It is a 16-bit amount; a
// larger one saturates there rather than wrapping to another amount, perhaps of the other sign or 0.
int amount_filter(int argc, CommandArg* argv, FilterLine line, const char* zeroMessage) {
    if (refuse_mapped()) return kOk;
    int32_t amount = 16;
    if (argc > 1) {
        if (argc > 2) warn(kWarnArgsIgnored);
        amount = std::clamp<int32_t>(arg_integer(argv[1].value * 16.0f), INT16_MIN, INT16_MAX);
    }
    if (amount == 0) {
        con_print(zeroMessage);
        return kOk;
    }
    return run_filter(Filter{line, amount, false});
}

} // namespace

int cmd_sharpen(int argc, CommandArg* argv) {
    return amount_filter(argc, argv, sharpen_line, "Sharpness of 0 specified; this has no effect.\r\n");
}

int cmd_smooth(int argc, CommandArg* argv) {
    return amount_filter(argc, argv, smooth_line, "Smoothness of 0 specified; this has no effect.\r\n");
}

int cmd_median(int argc, CommandArg* argv) {
    if (refuse_mapped()) return kOk;
    const bool weighted = argc == 2 && argv[1].text[0] == 'W';
    if (argc > 1 && !weighted) warn(kWarnArgsIgnored);
    return run_filter(Filter{median_line, 0, weighted});
}
