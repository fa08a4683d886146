#include "ops/geometry_rescale.h"

#include <bit>
#include <cstring>
#include <memory>
#include <utility>

#include "interp/arena.h"
#include "interp/console.h"
#include "ops/line_driver.h"

namespace {

// The position between two source samples, in steps of 1 / period: each destination sample moves it on by
// step, and advance says when it has passed the next source sample. Both directions and both kinds of
// resampling walk their samples this way.
struct Phase {
    int32_t step;
    int32_t period;
    int32_t t = 0;
    bool advance() {
        t += step;
        if (t < period) return false;
        t -= period;
        return true;
    }
};

// Division by a line length fixed for the whole line, truncated toward zero like "/", as a multiply and a
// shift: a hardware division per byte was most of the resampling's time. Exact for |x| < 2^25, which every
// dividend below stays under (at most 255 times two 16-bit lengths).
struct Divisor {
    uint64_t magic;
    int shift;
    explicit Divisor(uint32_t m) : magic(0), shift(25 + std::bit_width(m)) {
        magic = ((uint64_t{1} << shift) + m - 1) / m;
    }
    int32_t of(int32_t x) const {
        const auto magnitude = static_cast<uint64_t>(x < 0 ? -int64_t{x} : x);
        const auto q = static_cast<int32_t>((magnitude * magic) >> shift);
        return x < 0 ? -q : q;
    }
};

// Linear interpolation at source position k * n / m; past the last source byte the last byte repeats.
void enlarge_line(const uint8_t* s, int32_t n, uint8_t* d, int32_t m) {
    int32_t a = s[0];
    int32_t b = n > 1 ? s[1] : s[0];
    int32_t i = 0;
    Phase phase{n, m};
    const Divisor byM(static_cast<uint32_t>(m));
    for (int32_t k = 0; k < m; ++k) {
        d[k] = static_cast<uint8_t>(a + byM.of((b - a) * phase.t));
        if (!phase.advance()) continue;
        ++i;
        a = b;
        if (i + 1 < n) b = s[i + 1];
    }
}

// Each destination byte is the average over the n / m source bytes it covers; a source byte on a boundary is
// split between its two neighbours. The phase passes n exactly m times in all, so exactly m bytes are
// emitted.
void reduce_line(const uint8_t* s, int32_t n, uint8_t* d, int32_t m) {
    int32_t acc = 0;
    Phase phase{m, n};
    const Divisor byM(static_cast<uint32_t>(m));
    const Divisor byN(static_cast<uint32_t>(n));
    for (int32_t j = 0; j < n; ++j) {
        if (!phase.advance()) {
            acc += s[j];
            continue;
        }
        acc += byM.of(s[j] * (m - phase.t));
        *d++ = static_cast<uint8_t>(byN.of(acc * m));
        acc = byM.of(s[j] * phase.t);
    }
}

constexpr int32_t kDifferences = 511; // b - a for two bytes: -255 to 255

struct Rescale {
    uint32_t oldHeight;
    uint32_t newWidth;
    uint32_t newHeight;
};

// Reads the next input line and resamples it to the new width at d.
int next_line(PlaneStream* in, uint8_t* d, uint32_t newWidth) {
    const int rc = read_line(in);
    if (rc) return rc;
    resample_line(in->data, in->width, d, newWidth);
    return kOk;
}

int same_height(PlaneStream* in, PlaneStream* out, const Rescale& r) {
    for (uint32_t j = 0; j < r.newHeight; ++j) {
        int rc = next_line(in, out->data, r.newWidth);
        if (rc) return rc;
        rc = write_line(out);
        if (rc) return rc;
        show_progress(j);
    }
    return kOk;
}

// Two resampled lines A and B; each output line lies t / newHeight of the way from A to B.
int enlarge_height(PlaneStream* in, PlaneStream* out, const Rescale& r) {
    auto* a = static_cast<uint8_t*>(mem_alloc(r.newWidth));
    auto* b = static_cast<uint8_t*>(mem_alloc(r.newWidth));
    if (!a || !b) return kErrMemory;
    int rc = next_line(in, a, r.newWidth);
    if (rc) return rc;
    uint32_t read = 1;
    const auto take_next = [&](uint8_t* into, const uint8_t* otherwise) {
        if (read == r.oldHeight) {
            std::memcpy(into, otherwise, r.newWidth);
            return int{kOk};
        }
        ++read;
        return next_line(in, into, r.newWidth);
    };
    rc = take_next(b, a);
    if (rc) return rc;
    const auto h1 = static_cast<int32_t>(r.newHeight);
    Phase phase{static_cast<int32_t>(r.oldHeight), h1};
    // The step (b - a) * t / h1 of a whole output line from a table of the 511 differences: one division per
    // difference instead of one per byte.
    auto* steps = static_cast<int16_t*>(mem_alloc(2 * kDifferences + 2));
    if (!steps) return kErrMemory;
    for (uint32_t j = 0; j < r.newHeight; ++j) {
        for (int32_t d = -255; d <= 255; ++d)
            steps[d + 255] = static_cast<int16_t>(d * phase.t / h1);
        uint8_t* line = out->data;
        for (uint32_t k = 0; k < r.newWidth; ++k)
            line[k] = static_cast<uint8_t>(a[k] + steps[b[k] - a[k] + 255]);
        if (phase.advance()) {
            std::swap(a, b);
            rc = take_next(b, a);
            if (rc) return rc;
        }
        rc = write_line(out);
        if (rc) return rc;
        show_progress(j);
    }
    return kOk;
}

// One resampled line and a 32-bit sum per column; a line on a boundary is split between two output lines.
int reduce_height(PlaneStream* in, PlaneStream* out, const Rescale& r) {
    auto* line = static_cast<uint8_t*>(mem_alloc(r.newWidth));
    // The arena hands out even addresses only; the sums want 4-byte alignment.
    const size_t bytes = size_t{r.newWidth} * sizeof(int32_t);
    size_t room = bytes + 2;
    void* block = mem_alloc(room);
    if (!line || !block) return kErrMemory;
    auto* acc = static_cast<int32_t*>(std::align(alignof(int32_t), bytes, block, room));
    if (!acc) return kErrAssert;
    std::memset(acc, 0, bytes);
    int32_t upper[256];
    int32_t lower[256];
    const auto h0 = static_cast<int32_t>(r.oldHeight);
    const auto h1 = static_cast<int32_t>(r.newHeight);
    Phase phase{h1, h0};
    uint32_t written = 0;
    for (uint32_t j = 0; j < r.oldHeight; ++j) {
        int rc = next_line(in, line, r.newWidth);
        if (rc) return rc;
        if (!phase.advance()) {
            for (uint32_t k = 0; k < r.newWidth; ++k)
                acc[k] += line[k];
        } else {
            // The two shares of a boundary line from tables of the 256 byte values, not a division per byte.
            const int32_t t = phase.t;
            for (int32_t v = 0; v < 256; ++v) {
                upper[v] = v * (h1 - t) / h1;
                lower[v] = v * t / h1;
            }
            uint8_t* result = out->data;
            for (uint32_t k = 0; k < r.newWidth; ++k) {
                const int32_t sum = acc[k] + upper[line[k]];
                result[k] = static_cast<uint8_t>(sum * h1 / h0);
                acc[k] = lower[line[k]];
            }
            rc = write_line(out);
            if (rc) return rc;
            ++written;
        }
        show_progress(written);
    }
    return kOk;
}

int rescale_plane(PlaneStream* const* in, PlaneStream* out, int, void* context) {
    const Rescale& r = *static_cast<const Rescale*>(context);
    if (r.newHeight == r.oldHeight) return same_height(in[0], out, r);
    if (r.newHeight > r.oldHeight) return enlarge_height(in[0], out, r);
    return reduce_height(in[0], out, r);
}

// A size as it may be stored: 1 to the largest line the streams hold, truncated toward zero; 0 when refused.
// Sizes are computed wide, so a result that does not fit 16 bits is refused instead of wrapping to another.
uint32_t checked_size(double size) {
    return size >= 1 && size < kMaxImageSide + 1.0 ? static_cast<uint32_t>(size) : 0;
}

// New width and height from the arguments; 0 in either for a refused size.
void new_size(int argc, CommandArg* argv, uint32_t w0, uint32_t h0, uint32_t* w1, uint32_t* h1) {
    if (argc == 2) {
        const double f = argv[1].value;
        *w1 = f > 0 ? checked_size(w0 * f) : 0;
        *h1 = f > 0 ? checked_size(h0 * f) : 0;
        return;
    }
    const int64_t first = arg_integer(argv[1].value);
    const int64_t second = arg_integer(argv[2].value);
    if (argv[1].text[0] == '?') {
        *h1 = checked_size(static_cast<double>(second));
        *w1 = checked_size(static_cast<double>(second * w0 / h0));
        return;
    }
    if (argv[2].text[0] == '?') {
        *w1 = checked_size(static_cast<double>(first));
        *h1 = checked_size(static_cast<double>(first * h0 / w0));
        return;
    }
    *w1 = checked_size(static_cast<double>(first));
    *h1 = checked_size(static_cast<double>(second));
}

} // namespace

void resample_line(const uint8_t* s, uint32_t n, uint8_t* d, uint32_t m) {
    if (n == m) {
        std::memcpy(d, s, n);
        return;
    }
    if (n < m) {
        enlarge_line(s, static_cast<int32_t>(n), d, static_cast<int32_t>(m));
        return;
    }
    reduce_line(s, static_cast<int32_t>(n), d, static_cast<int32_t>(m));
}

// The empty image is refused before the sizes are worked out, since a size kept in proportion divides by the
// current width or height.
int cmd_rescale(int argc, CommandArg* argv) {
    if (refuse_mapped()) return kOk;
    if (argc == 1) {
        con_print("Syntax is RESCALE <width> <height>.\r\n");
        return kOk;
    }
    const ImageBuffer& img = img_new();
    if (img.planes == 0) return kErrEmpty;
    const uint32_t w0 = img.width;
    const uint32_t h0 = img.height;
    uint32_t w1 = 0;
    uint32_t h1 = 0;
    new_size(argc, argv, w0, h0, &w1, &h1);
    if (w1 == 0 || h1 == 0) return kErrParam;
    int rc = rotate_buffers();
    if (rc) return rc;
    img_new().width = static_cast<uint16_t>(w1);
    img_new().height = static_cast<uint16_t>(h1);
    con_print("Rescaling to %u x %u...\r\n", w1, h1);
    Rescale r{h0, w1, h1};
    const ImageBuffer* inputs[] = {&img_old()};
    rc = run_planes(inputs, 1, rescale_plane, &r);
    if (rc) return rc;
    con_print("\rDone.    \r\n");
    if (w1 < w0 || h1 < h0) warn(kWarnInfoLoss);
    return kOk;
}
