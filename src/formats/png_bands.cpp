#include "formats/png_bands.h"

#include <algorithm>
#include <csetjmp>
#include <cstring>
#include <new>
#include <utility>
#include <zlib.h>

#include "formats/png_guard.h"
#include "platform/workers.h"
#include "store/plane_pass.h"

namespace {

// Filtered bytes a band: enough that priming each band with the window before it costs little of the
// compression, few enough that every core has bands to take at the sizes that take time.
constexpr size_t kBandBytes = 256 * 1024;
constexpr size_t kWindowBytes = 32 * 1024; // deflate's window: what a band's dictionary holds
constexpr int kWindowBits = 15;
constexpr int kMemLevel = 8;
// deflate's own state at these settings (window, chains, hash heads, pending buffer and its record) with
// room for a zlib that needs a little more.
constexpr size_t kZlibHeapBytes = 288 * 1024;
constexpr size_t kAlign = 64;

enum Filter : uint8_t { kNone, kSub, kUp, kAverage, kPaeth, kFilterCount };

// Where a band's pieces lie in its worker's scratch, the same for every band.
struct BandLayout {
    uint32_t rowBytes;  // a filtered row: the filter byte and the row's bytes
    uint32_t bandLines; // rows a band
    uint32_t dictRows;  // rows before a band whose filtered bytes fill the window
    size_t heap, raw, prev, cur, filtered, dict, out, outBytes, total;
};

// A worker's deflate state and the result of the band it built last, at the start of its scratch.
struct BandState {
    z_stream z;
    bool ready; // z holds an initialised deflate
    size_t heapUsed;
    size_t outBytes;
    uLong adler; // of the band's filtered bytes
};

struct BandRun {
    PngRows rows;
    BandLayout layout;
    png_structp png;
    uLong adler; // of every row collected so far
};

size_t aligned(size_t n) {
    return (n + kAlign - 1) & ~(kAlign - 1);
}

BandLayout layout_of(const PngRows& r) {
    BandLayout l{};
    const uint64_t bits = uint64_t{r.width} * static_cast<uint64_t>(r.planes) * static_cast<uint64_t>(r.depth);
    l.rowBytes = static_cast<uint32_t>(1 + (bits + 7) / 8);
    l.bandLines = static_cast<uint32_t>(std::clamp<size_t>(kBandBytes / l.rowBytes, 1, r.height));
    l.dictRows = static_cast<uint32_t>((kWindowBytes + l.rowBytes - 1) / l.rowBytes);
    const size_t rowsRead = size_t{l.dictRows} + 1 + l.bandLines;
    l.heap = aligned(sizeof(BandState));
    l.raw = l.heap + kZlibHeapBytes;
    l.prev = l.raw + aligned(rowsRead * r.width * static_cast<size_t>(r.planes));
    l.cur = l.prev + aligned(l.rowBytes);
    l.filtered = l.cur + aligned(l.rowBytes);
    l.dict = l.filtered + aligned(l.rowBytes);
    l.out = l.dict + aligned(size_t{l.dictRows} * l.rowBytes);
    l.outBytes = compressBound(static_cast<uLong>(size_t{l.bandLines} * l.rowBytes)) + kAlign;
    l.total = l.out + aligned(l.outBytes);
    return l;
}

BandState& state_of(const BandWorker& w) {
    return *reinterpret_cast<BandState*>(w.scratch);
}

// deflate's memory, from the worker's scratch; given back with the arena.
voidpf heap_alloc(voidpf opaque, uInt items, uInt size) {
    auto* base = static_cast<uint8_t*>(opaque);
    BandState& s = *reinterpret_cast<BandState*>(base);
    const size_t bytes = (size_t{items} * size + 15) & ~size_t{15};
    if (s.heapUsed + bytes > kZlibHeapBytes) return Z_NULL;
    void* p = base + aligned(sizeof(BandState)) + s.heapUsed;
    s.heapUsed += bytes;
    return p;
}

void heap_free(voidpf, voidpf) {}

void prepare_worker(const BandWorker& w) {
    new (w.scratch) BandState{};
}

int start_deflate(const BandWorker& w, int level) {
    BandState& s = state_of(w);
    if (s.ready) return deflateReset(&s.z) == Z_OK ? kOk : kErrAssert;
    s.z.zalloc = heap_alloc;
    s.z.zfree = heap_free;
    s.z.opaque = w.scratch;
    const int rc = deflateInit2(&s.z, level, Z_DEFLATED, -kWindowBits, kMemLevel, Z_DEFAULT_STRATEGY);
    if (rc == Z_MEM_ERROR) return kErrMemory;
    if (rc != Z_OK) return kErrAssert;
    s.ready = true;
    return kOk;
}

// Indexes of `depth` bits, the first pixel in the high bits of the first byte.
void pack_indexes(const uint8_t* line, uint32_t width, int depth, uint8_t* out) {
    const int perByte = 8 / depth;
    for (uint32_t x = 0; x < width; x += static_cast<uint32_t>(perByte)) {
        unsigned byte = 0;
        for (int k = 0; k < perByte; ++k) {
            const unsigned v = x + static_cast<uint32_t>(k) < width ? line[x + static_cast<uint32_t>(k)] : 0;
            byte |= v << (8 - depth * (k + 1));
        }
        *out++ = static_cast<uint8_t>(byte);
    }
}

// A row's bytes as the file holds them before filtering.
void build_row(const PngRows& r, const uint8_t* const* lines, uint8_t* out) {
    if (r.planes == 3)
        gather_rgb(lines, 0, r.width, out);
    else if (r.depth < 8)
        pack_indexes(lines[0], r.width, r.depth, out);
    else
        std::memcpy(out, lines[0], r.width);
}

unsigned weight(uint8_t v) {
    return v < 128 ? v : 256u - v;
}

uint8_t paeth(uint8_t a, uint8_t b, uint8_t c) {
    const int p = a + b - c;
    const int pa = p > a ? p - a : a - p;
    const int pb = p > b ? p - b : b - p;
    const int pc = p > c ? p - c : c - p;
    if (pa <= pb && pa <= pc) return a;
    return pb <= pc ? b : c;
}

uint8_t predict(Filter f, uint8_t a, uint8_t b, uint8_t c) {
    switch (f) {
    case kSub: return a;
    case kUp: return b;
    case kAverage: return static_cast<uint8_t>((a + b) >> 1);
    case kPaeth: return paeth(a, b, c);
    default: return 0;
    }
}

// The filter whose bytes, taken as signed, have the least sum of magnitudes; the first of equals.
Filter choose_filter(const uint8_t* cur, const uint8_t* prev, size_t n, size_t bpp) {
    unsigned long sums[kFilterCount] = {};
    for (size_t i = 0; i < n; ++i) {
        const uint8_t a = i >= bpp ? cur[i - bpp] : 0;
        const uint8_t c = i >= bpp ? prev[i - bpp] : 0;
        const uint8_t x = cur[i];
        sums[kNone] += weight(x);
        sums[kSub] += weight(static_cast<uint8_t>(x - a));
        sums[kUp] += weight(static_cast<uint8_t>(x - prev[i]));
        sums[kAverage] += weight(static_cast<uint8_t>(x - ((a + prev[i]) >> 1)));
        sums[kPaeth] += weight(static_cast<uint8_t>(x - paeth(a, prev[i], c)));
    }
    int best = kNone;
    for (int f = kSub; f < kFilterCount; ++f)
        if (sums[f] < sums[best]) best = f;
    return static_cast<Filter>(best);
}

// The filtered row: its filter's byte, then the row's bytes less their prediction from the row above (prev).
void filter_row(const PngRows& r, const uint8_t* cur, const uint8_t* prev, size_t n, uint8_t* out) {
    const size_t bpp = static_cast<size_t>(r.planes);
    const Filter f = r.filtered ? choose_filter(cur, prev, n, bpp) : kNone;
    out[0] = f;
    for (size_t i = 0; i < n; ++i) {
        const uint8_t a = i >= bpp ? cur[i - bpp] : 0;
        const uint8_t c = i >= bpp ? prev[i - bpp] : 0;
        out[1 + i] = static_cast<uint8_t>(cur[i] - predict(f, a, prev[i], c));
    }
}

// Builds the rows of the band and the window's rows before it from the plane files, filters them, and
// deflates the band's rows primed with the window's.
int build_band(const BandWorker& w, int, uint32_t first, uint32_t count) {
    const BandRun& run = *static_cast<const BandRun*>(w.set->context);
    const PngRows& r = run.rows;
    const BandLayout& l = run.layout;
    int rc = start_deflate(w, r.level);
    if (rc) return rc;
    const uint32_t dictFirst = first > l.dictRows ? first - l.dictRows : 0;
    const uint32_t readFirst = dictFirst > 0 ? dictFirst - 1 : 0;
    const uint32_t rows = first + count - readFirst;
    const uint32_t stored = r.backwards ? r.height - first - count : readFirst;
    uint8_t* raw = w.scratch + l.raw;
    const size_t planeBytes = size_t{rows} * r.width;
    for (int p = 0; p < r.planes; ++p) {
        rc = band_read(w, 0, p, stored, rows, raw + planeBytes * static_cast<size_t>(p));
        if (rc) return rc;
    }
    uint8_t* prev = w.scratch + l.prev;
    uint8_t* cur = w.scratch + l.cur;
    uint8_t* filtered = w.scratch + l.filtered;
    uint8_t* dict = w.scratch + l.dict;
    const size_t n = l.rowBytes - 1;
    std::memset(prev, 0, n);
    BandState& s = state_of(w);
    s.adler = adler32(0, Z_NULL, 0);
    s.z.next_out = w.scratch + l.out;
    s.z.avail_out = static_cast<uInt>(l.outBytes);
    size_t dictBytes = 0;
    const uint8_t* lines[3] = {};
    for (uint32_t y = readFirst; y < first + count; ++y) {
        const uint32_t at = r.backwards ? first + count - 1 - y : y - readFirst;
        for (int p = 0; p < r.planes; ++p)
            lines[p] = raw + planeBytes * static_cast<size_t>(p) + size_t{at} * r.width;
        build_row(r, lines, cur);
        if (y >= dictFirst) filter_row(r, cur, prev, n, filtered);
        std::swap(prev, cur);
        if (y < dictFirst) continue;
        if (y < first) {
            std::memcpy(dict + dictBytes, filtered, l.rowBytes);
            dictBytes += l.rowBytes;
            continue;
        }
        if (y == first && dictBytes > 0 &&
            deflateSetDictionary(&s.z, dict, static_cast<uInt>(dictBytes)) != Z_OK)
            return kErrAssert;
        s.adler = adler32(s.adler, filtered, l.rowBytes);
        s.z.next_in = filtered;
        s.z.avail_in = l.rowBytes;
        if (deflate(&s.z, Z_NO_FLUSH) != Z_OK || s.z.avail_in != 0) return kErrAssert;
    }
    // A sync flush ends the band on a byte boundary with every byte out, so the next band's stream follows.
    const bool last = first + count == r.height;
    const int ended = deflate(&s.z, last ? Z_FINISH : Z_SYNC_FLUSH);
    if (ended != (last ? Z_STREAM_END : Z_OK) || s.z.avail_out == 0) return kErrAssert;
    s.outBytes = l.outBytes - s.z.avail_out;
    return kOk;
}

// The zlib stream's header as zlib writes it for the level: deflate, a 32 KiB window, no dictionary.
void zlib_header(int level, uint8_t out[2]) {
    const unsigned levelFlags = level < 2 ? 0 : level < 6 ? 1 : level == 6 ? 2 : 3;
    unsigned header = ((Z_DEFLATED + ((kWindowBits - 8) << 4)) << 8) | (levelFlags << 6);
    header += 31 - header % 31;
    out[0] = static_cast<uint8_t>(header >> 8);
    out[1] = static_cast<uint8_t>(header);
}

struct Piece {
    const uint8_t* bytes;
    size_t count;
};

// One IDAT chunk of the pieces in turn; libpng adds the length and the CRC.
int write_idat(png_structp png, const Piece* pieces, int count) {
    if (setjmp(png_jmpbuf(png))) return png_guard_code(png);
    size_t length = 0;
    for (int i = 0; i < count; ++i)
        length += pieces[i].count;
    static constexpr png_byte kIdat[] = {'I', 'D', 'A', 'T', 0};
    png_write_chunk_start(png, kIdat, static_cast<png_uint_32>(length));
    for (int i = 0; i < count; ++i)
        if (pieces[i].count > 0) png_write_chunk_data(png, pieces[i].bytes, pieces[i].count);
    png_write_chunk_end(png);
    return kOk;
}

// On the calling thread, band after band: the band's deflate stream as a chunk, the zlib header before the
// first and the adler32 of every row after the last.
int collect_band(const BandWorker& w, uint32_t first, uint32_t count) {
    BandRun& run = *static_cast<BandRun*>(w.set->context);
    const BandState& s = state_of(w);
    run.adler = first == 0 ? s.adler
                           : adler32_combine(run.adler, s.adler, static_cast<z_off_t>(count) * run.layout.rowBytes);
    uint8_t header[2];
    zlib_header(run.rows.level, header);
    const uint8_t trailer[4] = {static_cast<uint8_t>(run.adler >> 24), static_cast<uint8_t>(run.adler >> 16),
                                static_cast<uint8_t>(run.adler >> 8), static_cast<uint8_t>(run.adler)};
    const bool last = first + count == run.rows.height;
    const Piece pieces[] = {{header, first == 0 ? sizeof header : 0},
                            {w.scratch + run.layout.out, s.outBytes},
                            {trailer, last ? sizeof trailer : 0}};
    return write_idat(run.png, pieces, 3);
}

// One thread, or too little work or memory for two: the same bands one after another.
int write_bands_in_turn(PassSet& set, const CodecReport& report) {
    const BandRun& run = *static_cast<const BandRun*>(set.context);
    auto* block = static_cast<uint8_t*>(mem_alloc(run.layout.total + kAlign));
    if (!block) return kErrMemory;
    const BandWorker w{&set, 0, block + (kAlign - reinterpret_cast<uintptr_t>(block) % kAlign) % kAlign};
    prepare_worker(w);
    const uint32_t height = run.rows.height;
    for (uint32_t first = 0; first < height; first += set.bandLines) {
        const uint32_t count = std::min(set.bandLines, height - first);
        int rc = build_band(w, 0, first, count);
        if (rc == kOk) rc = collect_band(w, first, count);
        if (rc) return rc;
        for (uint32_t y = first; y < first + count; ++y)
            report.progress(static_cast<long>(y));
    }
    return kOk;
}

} // namespace

size_t png_bands_memory(const PngRows& rows) {
    return layout_of(rows).total + 4 * kAlign;
}

int png_write_bands(png_structp png, const PngRows& rows, RowSource& source, const CodecReport& report) {
    BandRun run{rows, layout_of(rows), png, 0};
    PassSet set{};
    set.passCount = 1;
    set.build = build_band;
    set.prepare = prepare_worker;
    set.collect = collect_band;
    set.context = &run;
    set.bandLines = run.layout.bandLines;
    set.scratchFixed = run.layout.total;
    const uint32_t bands = (rows.height + set.bandLines - 1) / set.bandLines;
    // Deflate is bound by the processor: a worker for every band, up to every core.
    set.maxWorkers = static_cast<int>(std::min<uint32_t>(bands, kMaxWorkers));
    Pass& p = set.passes[0];
    p.lines = rows.height;
    p.progress.steps = rows.height;
    p.inputCount = rows.planes;
    for (int i = 0; i < rows.planes; ++i)
        p.in[i] = source.planes.streams[i];
    const int rc = pass_run(set);
    return rc == kPassNotRun ? write_bands_in_turn(set, report) : rc;
}
