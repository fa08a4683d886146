#include "ops/geometry_rescale.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <type_traits>
#include <utility>

#include "core/arena.h"
#include "core/console.h"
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

// floor(v * w / p) for a byte v and 0 <= w <= p <= 65535: v * W / 2^24 rounded down, with W = w * 2^24 / p
// rounded up, is exact for every byte since 2^24 >= 255 p. W (at most 2^24) is kept in two 16-bit halves so
// that a line of shares runs in 16-bit vector lanes: v * (W >> 16), and its sum with the high half of
// v * (W & 0xffff), stay below 2^16. A division per byte was most of the resampling's time.
struct Fraction {
    uint16_t high;
    uint16_t low;
};

Fraction fraction(uint32_t w, uint32_t p) {
    const uint64_t scaled = ((uint64_t{w} << 24) + p - 1) / p;
    return {static_cast<uint16_t>(scaled >> 16), static_cast<uint16_t>(scaled)};
}

uint16_t share(uint16_t v, Fraction f) {
    const auto whole = static_cast<uint16_t>(v * f.high);
    const auto part = static_cast<uint16_t>((uint32_t{v} * f.low) >> 16);
    return static_cast<uint16_t>(static_cast<uint16_t>(whole + part) >> 8);
}

// a + (b - a) * w / p, the quotient truncated toward zero: the share of the distance, taken toward b.
uint8_t between(uint8_t a, uint8_t b, Fraction f) {
    const uint16_t q = share(static_cast<uint16_t>(b < a ? a - b : b - a), f);
    return static_cast<uint8_t>(b < a ? a - q : a + q);
}

// floor(x / n) for 0 <= x < 2^24, n <= 65535 and a quotient below 256, as a float division, which runs as a
// vector instruction where an integer division does not: x and n are exact as floats, and the quotient
// rounded to the nearest float (within 2^-17 below 256) stays short of the next integer, at least
// 1 / n > 2^-16 above it, and at or above the integer below it.
int32_t quotient(int32_t x, float n) {
    return static_cast<int32_t>(static_cast<float>(x) / n);
}

// A line of fractions, the halves apart so that both load as whole vectors.
struct Fractions {
    uint16_t* high;
    uint16_t* low;
    void set(uint32_t i, Fraction f) const {
        high[i] = f.high;
        low[i] = f.low;
    }
};

// An array in the arena on a 16-byte boundary (the arena hands out even addresses only); nullptr when memory
// is short.
template <class T> T* arena_array(size_t count) {
    size_t room = count * sizeof(T) + 16;
    void* block = mem_alloc(room);
    if (!block) return nullptr;
    return static_cast<T*>(std::align(16, count * sizeof(T), block, room));
}

bool arena_fractions(Fractions* f, size_t count) {
    f->high = arena_array<uint16_t>(count);
    f->low = arena_array<uint16_t>(count);
    return f->high && f->low;
}

// Enlarging: for each destination byte the source byte on its left and the fraction of the way to the next
// one.
struct Enlargement {
    uint32_t* left;
    Fractions towards;
};

// Reducing: each source byte gives `own` of itself to the destination byte it lies in and, on a boundary,
// `carried` of itself to the next one (kept at the index of the byte after it); a destination byte ends
// before source byte ends[k].
struct Reduction {
    Fractions own;
    Fractions carried;
    uint32_t* ends;
};

// How a line of `from` bytes becomes one of `to` bytes, worked out once for the whole command: resampling a
// line is then a gather through tables and loops that run as vector instructions. The tables hold a line's
// worth of entries each.
struct LinePlan {
    uint32_t from;
    uint32_t to;
    Enlargement grow;
    Reduction shrink;
};

// What resampling a line writes as it goes, a line's worth each; every thread has its own. Enlarging: each
// source byte paired with its right neighbour (the last with itself) and the pairs gathered for the
// destination bytes, one 16-bit load each. Reducing: the parts each source position receives, their running
// sums (sums[j]: the parts before j) and those sums at the ends of the destination bytes.
struct LineWork {
    uint16_t* neighbours;
    uint16_t* pairs;
    uint16_t* parts;
    uint32_t* sums;
    uint32_t* totals;
};

// The work arrays a plan needs, carved one after another from `at` on 16-byte boundaries; with a null `at`
// only the bytes they take are counted. Returns those bytes.
size_t carve_work(const LinePlan& plan, uint8_t* at, LineWork* work) {
    size_t used = 0;
    auto take = [&](auto*& array, size_t count) {
        used = (used + 15) & ~size_t{15};
        array = at ? reinterpret_cast<std::remove_reference_t<decltype(array)>>(at + used) : nullptr;
        used += count * sizeof(*array);
    };
    *work = LineWork{};
    const uint32_t n = plan.from;
    const uint32_t m = plan.to;
    if (n == m || n == 2 * m || m == 2 * n) return used;
    if (n < m) {
        take(work->neighbours, n);
        take(work->pairs, m);
        return used;
    }
    take(work->parts, n);
    take(work->sums, size_t{n} + 1);
    take(work->totals, size_t{m} + 1);
    return used;
}

// Linear interpolation at source position k * n / m; past the last source byte the last byte repeats.
int plan_enlargement(Enlargement* e, uint32_t n, uint32_t m) {
    e->left = arena_array<uint32_t>(m);
    if (!arena_fractions(&e->towards, m) || !e->left) return kErrMemory;
    Phase phase{static_cast<int32_t>(n), static_cast<int32_t>(m)};
    uint32_t i = 0;
    for (uint32_t k = 0; k < m; ++k) {
        e->left[k] = i;
        e->towards.set(k, fraction(static_cast<uint32_t>(phase.t), m));
        if (phase.advance()) ++i;
    }
    return kOk;
}

// Each destination byte is the average over the n / m source bytes it covers; a source byte on a boundary is
// split between its two neighbours, each share rounded down. The phase passes n exactly m times in all, so
// there are exactly m boundaries, the last at the last source byte.
int plan_reduction(Reduction* r, uint32_t n, uint32_t m) {
    r->ends = arena_array<uint32_t>(m);
    if (!arena_fractions(&r->own, n) || !arena_fractions(&r->carried, n) || !r->ends) return kErrMemory;
    const Fraction whole = fraction(m, m);
    const Fraction none = fraction(0, m);
    Phase phase{static_cast<int32_t>(m), static_cast<int32_t>(n)};
    uint32_t k = 0;
    r->carried.set(0, none);
    for (uint32_t j = 0; j < n; ++j) {
        Fraction own = whole;
        Fraction carried = none;
        if (phase.advance()) {
            const auto t = static_cast<uint32_t>(phase.t);
            own = fraction(m - t, m);
            carried = fraction(t, m);
            r->ends[k++] = j + 1;
        }
        r->own.set(j, own);
        if (j + 1 < n) r->carried.set(j + 1, carried);
    }
    return k == m ? kOk : kErrAssert;
}

// The tables, and the work arrays of the calling thread.
int plan_lines(LinePlan* plan, LineWork* work, uint32_t n, uint32_t m) {
    plan->from = n;
    plan->to = m;
    int rc = kOk;
    if (n < m && m != 2 * n) rc = plan_enlargement(&plan->grow, n, m);
    if (n > m && n != 2 * m) rc = plan_reduction(&plan->shrink, n, m);
    if (rc) return rc;
    const size_t bytes = carve_work(*plan, nullptr, work);
    auto* block = bytes ? arena_array<uint8_t>(bytes) : nullptr;
    if (bytes && !block) return kErrMemory;
    carve_work(*plan, block, work);
    return kOk;
}

// The tables' pointers are copied into locals: the destination bytes might alias the plan's fields, which a
// loop reading them through the plan would reload at every byte and could not run as vector instructions.
void enlarge_line(const Enlargement& e, const LineWork& work, const uint8_t* s, uint32_t n, uint8_t* d,
                  uint32_t m) {
    uint16_t* neighbours = work.neighbours;
    for (uint32_t i = 0; i + 1 < n; ++i)
        neighbours[i] = static_cast<uint16_t>(s[i] | s[i + 1] << 8);
    neighbours[n - 1] = static_cast<uint16_t>(s[n - 1] | s[n - 1] << 8);
    const uint32_t* left = e.left;
    uint16_t* pairs = work.pairs;
    for (uint32_t k = 0; k < m; ++k)
        pairs[k] = neighbours[left[k]];
    const uint16_t* high = e.towards.high;
    const uint16_t* low = e.towards.low;
    for (uint32_t k = 0; k < m; ++k) {
        const auto a = static_cast<uint8_t>(pairs[k]);
        const auto b = static_cast<uint8_t>(pairs[k] >> 8);
        d[k] = between(a, b, Fraction{high[k], low[k]});
    }
}

// The parts each source position receives, their running sums, the sums at the boundaries; a destination
// byte is the difference of two of these scaled by m / n.
void reduce_line(const Reduction& r, const LineWork& work, const uint8_t* s, uint32_t n, uint8_t* d,
                 uint32_t m) {
    const uint16_t* ownHigh = r.own.high;
    const uint16_t* ownLow = r.own.low;
    const uint16_t* carriedHigh = r.carried.high;
    const uint16_t* carriedLow = r.carried.low;
    uint16_t* parts = work.parts;
    parts[0] = share(s[0], Fraction{ownHigh[0], ownLow[0]});
    for (uint32_t j = 1; j < n; ++j)
        parts[j] = static_cast<uint16_t>(share(s[j], Fraction{ownHigh[j], ownLow[j]}) +
                                         share(s[j - 1], Fraction{carriedHigh[j], carriedLow[j]}));
    uint32_t* sums = work.sums;
    uint32_t sum = 0;
    sums[0] = 0;
    for (uint32_t j = 0; j < n; ++j) {
        sum += parts[j];
        sums[j + 1] = sum;
    }
    const uint32_t* ends = r.ends;
    uint32_t* totals = work.totals;
    totals[0] = 0;
    for (uint32_t k = 0; k < m; ++k)
        totals[k + 1] = sums[ends[k]];
    const auto length = static_cast<float>(n);
    const auto scale = static_cast<int32_t>(m);
    for (uint32_t k = 0; k < m; ++k)
        d[k] =
            static_cast<uint8_t>(quotient(static_cast<int32_t>(totals[k + 1] - totals[k]) * scale, length));
}

// Halving and doubling, the common factors, each in one loop of vector instructions instead of the scalar
// running sums or gathers of the general lines. Halving splits no source byte: each destination byte is the
// mean of two source bytes rounded down, as the running sums would give. Doubling puts byte 2i on source
// byte i and byte 2i + 1 halfway to the next (the last byte repeating), as the interpolation would.
// The indexes are 64-bit: 2k in 32 bits might wrap, for all the compiler knows, and it would not treat the
// accesses as one stride then.
void halve_line(const uint8_t* s, uint8_t* d, size_t m) {
    for (size_t k = 0; k < m; ++k)
        d[k] = static_cast<uint8_t>((s[2 * k] + s[2 * k + 1]) >> 1);
}

void double_line(const uint8_t* s, uint8_t* d, size_t n) {
    const Fraction half = fraction(1, 2);
    for (size_t i = 0; i + 1 < n; ++i) {
        d[2 * i] = s[i];
        d[2 * i + 1] = between(s[i], s[i + 1], half);
    }
    d[2 * n - 2] = s[n - 1];
    d[2 * n - 1] = s[n - 1];
}

void resample(const LinePlan& plan, const LineWork& work, const uint8_t* s, uint8_t* d) {
    if (plan.from == plan.to) {
        std::memcpy(d, s, plan.from);
        return;
    }
    if (plan.from == 2 * plan.to) {
        halve_line(s, d, plan.to);
        return;
    }
    if (plan.to == 2 * plan.from) {
        double_line(s, d, plan.from);
        return;
    }
    if (plan.from < plan.to) {
        enlarge_line(plan.grow, work, s, plan.from, d, plan.to);
        return;
    }
    reduce_line(plan.shrink, work, s, plan.from, d, plan.to);
}

struct Rescale {
    uint32_t oldWidth;
    uint32_t oldHeight;
    uint32_t newWidth;
    uint32_t newHeight;
    LinePlan lines;
    LineWork work; // the calling thread's
};

// The height loops below are written once for both ways of running them: an input side with next(d), which
// reads the next input line and resamples it to the new width at d, and an output side with line() (where
// the next output line is built), put() (once it is) and show(n) (the line counter).

// One thread: the plane streams.
struct StreamInput {
    PlaneStream* in;
    const Rescale& r;
    int next(uint8_t* d) {
        const int rc = read_line(in);
        if (rc) return rc;
        resample(r.lines, r.work, in->data, d);
        return kOk;
    }
};

struct StreamOutput {
    PlaneStream* out;
    uint8_t* line() { return out->data; }
    int put() { return write_line(out); }
    void show(uint32_t n) { show_progress(n); }
};

// A worker: the input lines from `line` on, read a batch at a time; the band's output lines one after
// another, written by the band.
struct BandInput {
    const BandWorker& w;
    int pass;
    const Rescale& r;
    LineWork work;
    uint8_t* batch;
    uint32_t batchLines;
    uint32_t line; // the next input line
    uint32_t held = 0;
    uint32_t used = 0;
    int next(uint8_t* d) {
        if (used == held) {
            held = std::min(batchLines, r.oldHeight - line);
            used = 0;
            const int rc = band_read(w, pass, 0, line, held, batch);
            if (rc) return rc;
        }
        resample(r.lines, work, batch + size_t{used} * r.oldWidth, d);
        ++used;
        ++line;
        return kOk;
    }
};

struct BandOutput {
    uint8_t* at;
    uint32_t width;
    uint8_t* line() { return at; }
    int put() {
        at += width;
        return kOk;
    }
    void show(uint32_t) {}
};

// Output lines first .. first + count - 1 from input lines first on.
template <class In, class Out> int same_height(In& in, Out& out, uint32_t first, uint32_t count) {
    for (uint32_t j = first; j < first + count; ++j) {
        int rc = in.next(out.line());
        if (rc) return rc;
        rc = out.put();
        if (rc) return rc;
        out.show(j);
    }
    return kOk;
}

// The input line that output line j lies below, and how far (in 1 / newHeight) it lies towards the next.
uint32_t line_above(const Rescale& r, uint32_t j) {
    return static_cast<uint32_t>(uint64_t{j} * r.oldHeight / r.newHeight);
}
int32_t way_below(const Rescale& r, uint32_t j) {
    return static_cast<int32_t>(uint64_t{j} * r.oldHeight % r.newHeight);
}

// Two resampled lines A and B (a and b hold newWidth bytes); each output line lies t / newHeight of the way
// from A to B. Output lines first .. first + count - 1, the input side at the line above output line first.
template <class In, class Out>
int enlarge_height(In& in, Out& out, const Rescale& r, uint8_t* a, uint8_t* b, uint32_t first,
                   uint32_t count) {
    const uint32_t width = r.newWidth;
    uint32_t read = line_above(r, first);
    const auto take_next = [&](uint8_t* into, const uint8_t* otherwise) {
        if (read == r.oldHeight) {
            std::memcpy(into, otherwise, width);
            return int{kOk};
        }
        ++read;
        return in.next(into);
    };
    int rc = take_next(a, a);
    if (rc) return rc;
    rc = take_next(b, a);
    if (rc) return rc;
    const auto h1 = static_cast<int32_t>(r.newHeight);
    Phase phase{static_cast<int32_t>(r.oldHeight), h1};
    phase.t = way_below(r, first);
    for (uint32_t j = first; j < first + count; ++j) {
        uint8_t* line = out.line();
        if (phase.t == 0) {
            // On line A itself, as every other line is when doubling: nothing to interpolate.
            std::memcpy(line, a, width);
        } else {
            const Fraction f = fraction(static_cast<uint32_t>(phase.t), r.newHeight);
            for (uint32_t k = 0; k < width; ++k)
                line[k] = between(a[k], b[k], f);
        }
        if (phase.advance()) {
            std::swap(a, b);
            rc = take_next(b, a);
            if (rc) return rc;
        }
        rc = out.put();
        if (rc) return rc;
        out.show(j);
    }
    return kOk;
}

// The input line on which output line m ends (it gives the rest of itself to line m + 1), and the output
// lines written once input line j is read.
uint32_t boundary_of(const Rescale& r, uint32_t m) {
    const uint64_t reach = uint64_t{m + 1} * r.oldHeight;
    return static_cast<uint32_t>((reach + r.newHeight - 1) / r.newHeight - 1);
}
uint32_t written_after(const Rescale& r, uint32_t j) {
    return static_cast<uint32_t>(uint64_t{j + 1} * r.newHeight / r.oldHeight);
}

// One resampled line (newWidth bytes) and a 32-bit sum per column; a line on a boundary is split between two
// output lines. Output lines first .. first + count - 1, the input side at the boundary before output line
// first (at line 0 for the first line).
template <class In, class Out>
int reduce_height(In& in, Out& out, const Rescale& r, uint8_t* line, uint32_t* acc, uint32_t first,
                  uint32_t count) {
    const uint32_t width = r.newWidth;
    std::memset(acc, 0, size_t{width} * sizeof(uint32_t));
    const uint32_t h1 = r.newHeight;
    const auto oldHeight = static_cast<float>(r.oldHeight);
    Phase phase{static_cast<int32_t>(h1), static_cast<int32_t>(r.oldHeight)};
    uint32_t j = 0;
    if (first > 0) {
        const uint32_t boundary = boundary_of(r, first - 1);
        phase.t = static_cast<int32_t>(uint64_t{boundary + 1} * h1 - uint64_t{first} * r.oldHeight);
        const int rc = in.next(line);
        if (rc) return rc;
        const Fraction lower = fraction(static_cast<uint32_t>(phase.t), h1);
        for (uint32_t k = 0; k < width; ++k)
            acc[k] = share(line[k], lower);
        j = boundary + 1;
    }
    uint32_t written = first;
    for (; j < r.oldHeight && written < first + count; ++j) {
        int rc = in.next(line);
        if (rc) return rc;
        if (!phase.advance()) {
            for (uint32_t k = 0; k < width; ++k)
                acc[k] += line[k];
        } else {
            const auto t = static_cast<uint32_t>(phase.t);
            const Fraction upper = fraction(h1 - t, h1);
            const Fraction lower = fraction(t, h1);
            uint8_t* result = out.line();
            for (uint32_t k = 0; k < width; ++k) {
                const auto sum = static_cast<int32_t>(acc[k] + share(line[k], upper));
                result[k] = static_cast<uint8_t>(quotient(sum * static_cast<int32_t>(h1), oldHeight));
                acc[k] = share(line[k], lower);
            }
            rc = out.put();
            if (rc) return rc;
            ++written;
        }
        out.show(written);
    }
    return kOk;
}

int rescale_plane(PlaneStream* const* in, PlaneStream* out, int, void* context) {
    const Rescale& r = *static_cast<const Rescale*>(context);
    StreamInput input{in[0], r};
    StreamOutput output{out};
    if (r.newHeight == r.oldHeight) return same_height(input, output, 0, r.newHeight);
    const uint32_t width = r.newWidth;
    if (r.newHeight > r.oldHeight) {
        auto* a = static_cast<uint8_t*>(mem_alloc(width));
        auto* b = static_cast<uint8_t*>(mem_alloc(width));
        if (!a || !b) return kErrMemory;
        return enlarge_height(input, output, r, a, b, 0, r.newHeight);
    }
    auto* line = static_cast<uint8_t*>(mem_alloc(width));
    auto* acc = arena_array<uint32_t>(width);
    if (!line || !acc) return kErrMemory;
    return reduce_height(input, output, r, line, acc, 0, r.newHeight);
}

// A worker's scratch, after the band's output lines: its work arrays, two resampled lines (or one and the
// sums), and a batch of input lines.
struct BandScratch {
    uint8_t* a;
    uint8_t* b;
    uint32_t* acc;
    uint8_t* batch;
    uint32_t batchLines;
    LineWork work;
};

constexpr size_t kBatchBytes = 64 * 1024;

size_t align16(size_t n) {
    return (n + 15) & ~size_t{15};
}

// Carves the scratch from `at`, or with a null `at` only counts its bytes.
size_t carve_band(const Rescale& r, uint8_t* at, BandScratch* s) {
    s->batchLines = static_cast<uint32_t>(std::max<size_t>(1, kBatchBytes / r.oldWidth));
    size_t used = align16(carve_work(r.lines, at, &s->work));
    const auto place = [&](size_t bytes) {
        uint8_t* p = at ? at + used : nullptr;
        used += align16(bytes);
        return p;
    };
    s->a = place(r.newWidth);
    s->b = place(r.newWidth);
    s->acc = reinterpret_cast<uint32_t*>(place(size_t{r.newWidth} * sizeof(uint32_t)));
    s->batch = place(size_t{s->batchLines} * r.oldWidth);
    return used;
}

// Where a band's input begins: its first output line's line, the line above it, or the boundary before it.
uint32_t band_input(const Rescale& r, uint32_t first) {
    if (r.newHeight == r.oldHeight) return first;
    if (r.newHeight > r.oldHeight) return line_above(r, first);
    return first > 0 ? boundary_of(r, first - 1) : 0;
}

int rescale_band(const BandWorker& w, int pass, uint32_t first, uint32_t count) {
    const Rescale& r = *static_cast<const Rescale*>(w.set->context);
    uint8_t* out = w.scratch;
    BandScratch s{};
    carve_band(r, out + align16(size_t{w.set->bandLines} * r.newWidth), &s);
    BandInput input{w, pass, r, s.work, s.batch, s.batchLines, band_input(r, first)};
    BandOutput output{out, r.newWidth};
    int rc = kOk;
    if (r.newHeight == r.oldHeight) rc = same_height(input, output, first, count);
    if (r.newHeight > r.oldHeight) rc = enlarge_height(input, output, r, s.a, s.b, first, count);
    if (r.newHeight < r.oldHeight) rc = reduce_height(input, output, r, s.a, s.acc, first, count);
    if (rc) return rc;
    return band_write(w, pass, 0, first, count, out);
}

// Reducing in height shows the lines written after every input line.
long reduced_step(const void* context, uint32_t step) {
    return static_cast<long>(written_after(*static_cast<const Rescale*>(context), step));
}
uint32_t reduced_needs(const void* context, uint32_t step) {
    return written_after(*static_cast<const Rescale*>(context), step);
}

PlaneBands rescale_bands(const Rescale& r) {
    PlaneBands bands{};
    bands.build = rescale_band;
    BandScratch counted{};
    bands.scratchFixed = carve_band(r, nullptr, &counted) + 16; // the output lines' end rounded up to 16
    bands.scratchLines = r.newWidth;
    if (r.newHeight < r.oldHeight) {
        bands.progress = PassProgress{r.oldHeight, reduced_step, reduced_needs, &r};
    }
    return bands;
}

// A size as it may be stored: 1 to the largest line the streams hold, truncated toward zero; 0 when refused.
// Sizes are computed wide, so a result that does not fit 16 bits is refused instead of wrapping to another.
uint32_t checked_size(double size) {
    return size >= 1 && size < kMaxImageSide + 1.0 ? static_cast<uint32_t>(size) : 0;
}

// New width and height from the arguments; 0 in either for a refused size.
void new_size(int argc, CommandArg* argv, uint32_t w0, uint32_t h0, uint32_t* w1, uint32_t* h1) {
    if (argc == 2) {
        // The factor's decimal digits, not its binary value: RESCALE 0.7 on 320 x 200 gives 224 x 140.
        const bool positive = argv[1].value > 0;
        *w1 = positive ? checked_size(decimal_times(argv[1].text, w0)) : 0;
        *h1 = positive ? checked_size(decimal_times(argv[1].text, h0)) : 0;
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

int resample_line(const uint8_t* s, uint32_t n, uint8_t* d, uint32_t m) {
    const size_t mark = mem_mark();
    LinePlan plan{};
    LineWork work{};
    const int rc = plan_lines(&plan, &work, n, m);
    if (rc == kOk) resample(plan, work, s, d);
    mem_release(mark);
    return rc;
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
    // The line tables before the rotation, so that a lack of room for them leaves both images as they were.
    Rescale r{w0, h0, w1, h1, {}, {}};
    int rc = plan_lines(&r.lines, &r.work, w0, w1);
    if (rc) return rc;
    rc = rotate_buffers();
    if (rc) return rc;
    img_new().width = static_cast<uint16_t>(w1);
    img_new().height = static_cast<uint16_t>(h1);
    con_print("Rescaling to %u x %u...\r\n", w1, h1);
    const ImageBuffer* inputs[] = {&img_old()};
    const PlaneBands bands = rescale_bands(r);
    rc = run_planes(inputs, 1, rescale_plane, &r, &bands);
    if (rc) return rc;
    con_print("\rDone.    \r\n");
    if (w1 < w0 || h1 < h0) warn(kWarnInfoLoss);
    return kOk;
}
