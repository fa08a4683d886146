#include "ops/filters.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <utility>

#include "core/arena.h"
#include "core/console.h"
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

// The three middle lines of the window, copied out of it: the output line is plain bytes that might alias the
// window's fields, so a loop reading them through the window would reload them at every byte and could not
// run as vector instructions.
struct Rows {
    const uint8_t* up;
    const uint8_t* mid;
    const uint8_t* down;
    int64_t width;
    explicit Rows(const Window& w) : up(w.rows[1]), mid(w.rows[2]), down(w.rows[3]), width(w.width) {}
    // N: the sum of the eight neighbours of column i.
    int32_t neighbour_sum(int64_t i) const {
        return up[i - 1] + up[i] + up[i + 1] + mid[i - 1] + mid[i + 1] + down[i - 1] + down[i] + down[i + 1];
    }
};

uint8_t clamp_byte(int32_t v) {
    return static_cast<uint8_t>(std::clamp(v, 0, 255));
}

// a + floor((8a - N) * S / 16): the product is 32-bit and the shift arithmetic, which floors.
void sharpen_line(const Window& w, uint8_t* out, const Filter& f) {
    const Rows r(w);
    const int32_t amount = f.amount;
    for (int64_t i = 0; i < r.width; ++i) {
        const int32_t d = 8 * r.mid[i] - r.neighbour_sum(i);
        out[i] = clamp_byte(r.mid[i] + ((d * amount) >> 4));
    }
}

// a + (N - 8a) * S / 144, the quotient truncated toward zero, in 16-bit vector lanes (a signed 32-bit
// division per byte kept the loop scalar): a step of q = |N - 8a| * |S| / 144 from a, toward the sign of the
// product. From |N - 8a| = `saturating` on, q is 255 or more and the byte clamps to 0 or 255 whatever q is,
// so the magnitude is held there and the product stays below 2^16: below 36720 + |S|, or at most 2 |S| for
// |S| of 18360 or more. For that |S| is held at 32767, which gives the same q below 255 as 32768 does.
void smooth_line(const Window& w, uint8_t* out, const Filter& f) {
    constexpr int32_t kSaturated = 255 * 144;
    const Rows r(w);
    const auto size = static_cast<uint16_t>(std::min(std::abs(f.amount), int32_t{INT16_MAX}));
    const auto saturating =
        static_cast<int16_t>(std::min((kSaturated + size - 1) / size, int32_t{INT16_MAX}));
    const int16_t sign = f.amount < 0 ? -1 : 1;
    for (int64_t i = 0; i < r.width; ++i) {
        const auto d = static_cast<int16_t>(sign * (r.neighbour_sum(i) - 8 * r.mid[i]));
        const int16_t magnitude = std::min(static_cast<int16_t>(std::abs(d)), saturating);
        const uint16_t q = static_cast<uint16_t>(magnitude * size) / 144;
        const auto v = static_cast<int16_t>(r.mid[i] + (d < 0 ? -q : q));
        out[i] = static_cast<uint8_t>(std::clamp<int16_t>(v, 0, 255));
    }
}

// Puts the smaller of two bytes first. Branch-free, so a line's worth of these runs as vector instructions.
inline void order(uint8_t& a, uint8_t& b) {
    const uint8_t low = std::min(a, b);
    b = std::max(a, b);
    a = low;
}

// The fifth smallest of nine bytes: an exchange network of 19 steps that leaves it in p[4]. It gives the
// value that keeping the five smallest in an insertion list would, without a branch per byte, which made
// MEDIAN some twenty times slower than the other filters.
inline uint8_t median_of_nine(uint8_t (&p)[9]) {
    order(p[1], p[2]), order(p[4], p[5]), order(p[7], p[8]);
    order(p[0], p[1]), order(p[3], p[4]), order(p[6], p[7]);
    order(p[1], p[2]), order(p[4], p[5]), order(p[7], p[8]);
    order(p[0], p[3]), order(p[5], p[8]), order(p[4], p[7]);
    order(p[3], p[6]), order(p[1], p[4]), order(p[2], p[5]);
    order(p[4], p[7]), order(p[4], p[2]), order(p[6], p[4]);
    order(p[4], p[2]);
    return p[4];
}

// The sixth smallest of the centre c taken three times and its eight neighbours n: with the neighbours
// sorted, three copies of c land at the sixth place unless fewer than three or more than five neighbours lie
// below them, so the result is c held between the third and the sixth neighbour.
inline uint8_t weighted_median(uint8_t c, uint8_t (&n)[8]) {
    order(n[0], n[2]), order(n[1], n[3]), order(n[4], n[6]), order(n[5], n[7]);
    order(n[0], n[4]), order(n[1], n[5]), order(n[2], n[6]), order(n[3], n[7]);
    order(n[0], n[1]), order(n[2], n[3]), order(n[4], n[5]), order(n[6], n[7]);
    order(n[2], n[4]), order(n[3], n[5]);
    order(n[1], n[4]), order(n[3], n[6]);
    order(n[1], n[2]), order(n[3], n[4]), order(n[5], n[6]);
    return std::clamp(c, n[2], n[5]);
}

// The fifth smallest of the nine bytes; with the weighted median the sixth smallest of eleven values, the
// centre counted three times.
void median_line(const Window& w, uint8_t* out, const Filter& f) {
    const Rows r(w);
    const uint8_t *up = r.up, *mid = r.mid, *down = r.down;
    if (f.weighted) {
        for (int64_t i = 0; i < r.width; ++i) {
            uint8_t n[8] = {up[i - 1],  up[i],       up[i + 1], mid[i - 1],
                            mid[i + 1], down[i - 1], down[i],   down[i + 1]};
            out[i] = weighted_median(mid[i], n);
        }
        return;
    }
    for (int64_t i = 0; i < r.width; ++i) {
        uint8_t p[9] = {up[i - 1],  up[i],       up[i + 1], mid[i - 1], mid[i],
                        mid[i + 1], down[i - 1], down[i],   down[i + 1]};
        out[i] = median_of_nine(p);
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

// A band of output lines first .. first + count - 1 needs input lines first - 1 .. first + count, each as one
// bordered buffer of the window's kind, the lines beyond the first and the last repeating them: count + 2
// buffers of width + 4 bytes, then the band's output lines.
int filter_band(const BandWorker& w, int pass, uint32_t first, uint32_t count) {
    const FilterPass& f = *static_cast<const FilterPass*>(w.set->context);
    const uint32_t width = f.window->width;
    const uint32_t height = w.set->passes[pass].lines;
    const size_t stride = width + 2 * kBorder;
    uint8_t* rows = w.scratch + kBorder;
    uint8_t* out = w.scratch + stride * (w.set->bandLines + 2);
    const uint32_t top = first > 0 ? first - 1 : 0;
    const uint32_t bottom = first + count < height ? first + count : height - 1;
    for (uint32_t line = top; line <= bottom; ++line) {
        uint8_t* row = rows + stride * (line + 1 - first);
        const int rc = band_read(w, pass, 0, line, 1, row);
        if (rc) return rc;
        replicate_borders(row, width);
    }
    Window window{};
    window.width = width;
    for (uint32_t k = 0; k < count; ++k) {
        const uint32_t j = first + k;
        const uint32_t above = j > 0 ? j - 1 : 0;
        const uint32_t below = j + 1 < height ? j + 1 : height - 1;
        window.rows[1] = rows + stride * (above + 1 - first);
        window.rows[2] = rows + stride * (j + 1 - first);
        window.rows[3] = rows + stride * (below + 1 - first);
        f.filter->line(window, out + size_t{k} * width, *f.filter);
    }
    return band_write(w, pass, 0, first, count, out);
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
    PlaneBands bands{};
    bands.build = filter_band;
    bands.scratchFixed = 2 * (size_t{w.width} + 2 * kBorder);
    bands.scratchLines = 2 * size_t{w.width} + 2 * kBorder;
    const ImageBuffer* inputs[] = {&img_old()};
    rc = run_planes(inputs, 1, filter_plane, &pass, &bands);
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
