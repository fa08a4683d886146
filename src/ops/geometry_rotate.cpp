#include "ops/geometry_rotate.h"

#include <algorithm>
#include <atomic>
#include <cstring>

#include "core/arena.h"
#include "core/console.h"
#include "ops/line_driver.h"
#include "platform/workers.h"

namespace {

// Room a plane stream takes from the arena beside its line: the file slot's buffer.
constexpr uint64_t kStreamBytes = kStreamBufferBytes;
// A block as large as a plane starts on a 16-byte boundary, which may cost up to that much.
constexpr uint64_t kAlignSlack = 16;

// Where input byte (line j, column x) lands in the turned plane: start + perLine * j + perColumn * x.
struct Scatter {
    int64_t start;
    int64_t perColumn;
    int64_t perLine;
};

// q = 1 is a clockwise quarter turn of the picture as displayed; on a bottom-up image the lines run the
// other way up, so a clockwise turn there moves bytes the way an anticlockwise one does on a top-down image.
Scatter scatter_for(int q, bool bottomUp, int64_t oldWidth, int64_t oldHeight) {
    const int64_t newWidth = q == 2 ? oldWidth : oldHeight;
    if (q == 2) return {newWidth * oldHeight - 1, -1, -newWidth};
    const bool towardsLastColumn = (q == 1) != bottomUp;
    // to line x, column oldHeight - 1 - j
    if (towardsLastColumn) return {oldHeight - 1, newWidth, -1};
    // to line oldWidth - 1 - x, column j
    return {(oldWidth - 1) * newWidth, -newWidth, 1};
}

// Turn count: 1, 2 or 3 as given; anything above 3 is an angle in degrees, taken in whole quarter turns.
int turn_count(int argc, CommandArg* argv) {
    if (argc < 2) return 1;
    const int32_t q = arg_integer(argv[1].value);
    return q > 3 ? (q % 360) / 90 : q;
}

// Lines gathered before they are scattered: a quarter turn sends each byte of a line to another line of the
// turned plane, so one line at a time touches a cache line (and often a page) per byte; a block of lines
// lands as runs of adjacent bytes.
constexpr uint32_t kBlockBytes = 512 * 1024;
constexpr uint32_t kMaxBlockLines = 64;

struct LineBlock {
    uint8_t* bytes; // lines of the block one after another; null: lines go one at a time
    uint32_t lines;
};

// The block is only a speed-up, so it takes what room is left after the turned plane and the stream.
LineBlock line_block(uint32_t width) {
    uint32_t lines = kBlockBytes / width;
    if (lines > kMaxBlockLines) lines = kMaxBlockLines;
    if (lines < 2) return {nullptr, 1};
    const uint64_t stream = kStreamBytes + width;
    if (uint64_t{lines} * width + stream + kAlignSlack > mem_free_bytes()) return {nullptr, 1};
    return {static_cast<uint8_t*>(mem_alloc(size_t{lines} * width)), lines};
}

// Columns x0 .. x1 - 1 of `count` lines, `stride` bytes apart from `lines` (which holds column x0 first), in
// tiles of 64 columns, so that the turned lines one tile writes stay in the cache until all the block's lines
// have added their bytes to them.
void scatter_columns(const uint8_t* lines, uint32_t count, uint32_t stride, uint32_t x0, uint32_t x1,
                     uint8_t* turned, int64_t first, const Scatter& s) {
    constexpr uint32_t kTileColumns = 64;
    for (uint32_t t0 = x0; t0 < x1; t0 += kTileColumns) {
        const uint32_t t1 = x1 - t0 < kTileColumns ? x1 : t0 + kTileColumns;
        for (uint32_t k = 0; k < count; ++k) {
            const uint8_t* from = lines + size_t{k} * stride - x0;
            uint8_t* to = turned + first + s.perLine * k;
            for (uint32_t x = t0; x < t1; ++x)
                to[s.perColumn * x] = from[x];
        }
    }
}

void scatter_lines(const uint8_t* lines, uint32_t count, uint32_t width, uint8_t* turned, int64_t first,
                   const Scatter& s) {
    scatter_columns(lines, count, width, 0, width, turned, first, s);
}

// While a plane is written, the next one is read into the turned plane strip by strip: a strip of output
// lines is free once all its lines are written, and its bytes come from a range of input columns (quarter
// turns) or of input lines (half turn), so a strip is filled without touching the lines still to be written.
constexpr uint32_t kStrips = 8;

// What of the input a strip of output lines needs: lines fromLine .. toLine - 1, columns fromColumn ..
// toColumn - 1.
struct StripInput {
    uint32_t fromLine, toLine, fromColumn, toColumn;
};

// What the workers share: the turned plane and where bytes land in it; for reading the next plane beside the
// writing, its stream and how far each strip is written.
struct Turn {
    uint8_t* turned = nullptr;
    const Scatter* scatter = nullptr;
    PlaneStream* next = nullptr; // null: nothing is read beside the writing
    bool halfTurn = false;
    uint32_t oldWidth = 0, oldHeight = 0;
    uint32_t stripLines = 0, strips = 0;
    uint32_t blockLines = 0, blocksPerStrip = 0; // a strip is read in blocks of input lines
    std::atomic<uint32_t> written[kStrips] = {};
    std::atomic<uint32_t> nextBlock = 0;
    std::atomic<int> failure = kOk; // the first failure met reading the next plane
    bool nextRead = false;          // the next plane is in the turned plane
};

StripInput strip_input(const Turn& t, uint32_t strip) {
    const uint32_t first = strip * t.stripLines;
    const uint32_t newHeight = t.halfTurn ? t.oldHeight : t.oldWidth;
    const uint32_t last = std::min(newHeight, first + t.stripLines);
    if (t.halfTurn) return {t.oldHeight - last, t.oldHeight - first, 0, t.oldWidth};
    if (t.scatter->perColumn > 0) return {0, t.oldHeight, first, last};
    return {0, t.oldHeight, t.oldWidth - last, t.oldWidth - first};
}

uint32_t strip_lines(const Turn& t, uint32_t strip, uint32_t newHeight) {
    return std::min(t.stripLines, newHeight - strip * t.stripLines);
}

// Strips, and blocks that fit a worker's scratch: a strip's widest column range by up to a block of lines.
void plan_strips(Turn& t, uint32_t newHeight) {
    t.stripLines = (newHeight + kStrips - 1) / kStrips;
    t.strips = (newHeight + t.stripLines - 1) / t.stripLines;
    const StripInput in = strip_input(t, 0);
    const uint32_t columns = in.toColumn - in.fromColumn;
    t.blockLines = std::min(kMaxBlockLines, std::max(1u, kBlockBytes / columns));
    t.blocksPerStrip = (in.toLine - in.fromLine + t.blockLines - 1) / t.blockLines;
}

// Waits until the strip's old lines are all written; false when the writing stopped short.
bool strip_free(Turn& t, uint32_t strip, uint32_t newHeight, const PassSet& set) {
    const uint32_t lines = strip_lines(t, strip, newHeight);
    for (;;) {
        const uint32_t seen = t.written[strip].load(std::memory_order_acquire);
        if (seen >= lines) return true;
        if (pass_stopped(set)) return false;
        workers_sleep(t.written[strip], seen);
    }
}

// Reads one block of a strip's input and scatters it.
int read_strip_block(Turn& t, uint32_t strip, uint32_t block, uint8_t* scratch) {
    const StripInput in = strip_input(t, strip);
    const uint32_t first = in.fromLine + block * t.blockLines;
    if (first >= in.toLine) return kOk;
    const uint32_t count = std::min(t.blockLines, in.toLine - first);
    const uint32_t columns = in.toColumn - in.fromColumn;
    const int slot = t.next->slot;
    if (columns == t.oldWidth) {
        const int rc = band_read_file(slot, int64_t{first} * t.oldWidth, size_t{count} * columns, scratch);
        if (rc) return rc;
    } else {
        for (uint32_t k = 0; k < count; ++k) {
            const int64_t at = int64_t{first + k} * t.oldWidth + in.fromColumn;
            const int rc = band_read_file(slot, at, columns, scratch + size_t{k} * columns);
            if (rc) return rc;
        }
    }
    const Scatter& s = *t.scatter;
    scatter_columns(scratch, count, columns, in.fromColumn, in.toColumn, t.turned,
                    s.start + s.perLine * first, s);
    return kOk;
}

// Beside the writing: blocks in strip order, each once its strip is written.
void read_beside(const BandWorker& w) {
    Turn& t = *static_cast<Turn*>(w.set->context);
    const uint32_t newHeight = w.set->passes[0].lines;
    const uint32_t blocks = t.strips * t.blocksPerStrip;
    while (t.failure.load(std::memory_order_relaxed) == kOk) {
        const uint32_t block = t.nextBlock.fetch_add(1, std::memory_order_relaxed);
        if (block >= blocks) return;
        const uint32_t strip = block / t.blocksPerStrip;
        if (!strip_free(t, strip, newHeight, *w.set)) return;
        const int rc = read_strip_block(t, strip, block % t.blocksPerStrip, w.scratch);
        int none = kOk;
        if (rc) t.failure.compare_exchange_strong(none, rc, std::memory_order_relaxed);
    }
}

// A band of input lines is one block, scattered as one thread scatters it.
int scatter_band(const BandWorker& w, int pass, uint32_t first, uint32_t count) {
    const Turn& t = *static_cast<const Turn*>(w.set->context);
    const uint32_t width = w.set->passes[pass].in[0]->width;
    const int rc = band_read(w, pass, 0, first, count, w.scratch);
    if (rc) return rc;
    scatter_lines(w.scratch, count, width, t.turned, t.scatter->start + t.scatter->perLine * first,
                  *t.scatter);
    return kOk;
}

// Counts the band's lines into their strips, waking the reading of a strip now free.
void note_written(Turn& t, uint32_t first, uint32_t count) {
    while (count > 0) {
        const uint32_t strip = first / t.stripLines;
        const uint32_t here = std::min(count, (strip + 1) * t.stripLines - first);
        t.written[strip].fetch_add(here, std::memory_order_acq_rel);
        workers_wake(t.written[strip]);
        first += here;
        count -= here;
    }
}

int write_band(const BandWorker& w, int pass, uint32_t first, uint32_t count) {
    Turn& t = *static_cast<Turn*>(w.set->context);
    const uint32_t width = w.set->passes[pass].out[0]->width;
    const int rc = band_write(w, pass, 0, first, count, t.turned + size_t{first} * width);
    if (rc == kOk && t.next) note_written(t, first, count);
    return rc;
}

// One pass of the turned plane on the workers: reading (in) or writing (out) `lines` lines, the writing with
// the next plane's reading beside it when t.next is open.
int turn_in_bands(PlaneStream* in, PlaneStream* out, uint32_t lines, Turn& t) {
    PassSet set{};
    set.passCount = 1;
    set.context = &t;
    Pass& p = set.passes[0];
    p.lines = lines;
    if (in) {
        const uint32_t blockLines = std::min(kMaxBlockLines, std::max(1u, kBlockBytes / in->width));
        p.in[0] = in;
        p.inputCount = 1;
        set.build = scatter_band;
        set.bandLines =
            std::min(blockLines, std::max(1u, lines / (4 * static_cast<uint32_t>(workers_available()))));
        set.scratchLines = in->width;
    } else {
        p.out[0] = out;
        p.outputCount = 1;
        set.build = write_band;
        if (t.next) {
            plan_strips(t, lines);
            const StripInput first = strip_input(t, 0);
            set.aside = read_beside;
            set.asideWorkers = kMaxWorkers;
            set.scratchFixed = size_t{t.blockLines} * (first.toColumn - first.fromColumn);
        }
    }
    const int rc = pass_run(set);
    t.nextRead = rc != kPassNotRun && t.next;
    return rc;
}

int read_plane(int plane, uint8_t* turned, const Scatter& s) {
    const ImageBuffer& img = img_old();
    con_print("Reading %s...\r\n", "plane");
    const LineBlock block = line_block(img.width);
    PlaneStream* in = ps_open(plane, img, kReadMode);
    if (!in) return kErrFileIo;
    Turn t{.turned = turned, .scatter = &s};
    const int rc = turn_in_bands(in, nullptr, img.height, t);
    if (rc != kPassNotRun) {
        if (rc) return rc;
        ps_close(in);
        return kOk;
    }
    for (uint32_t j = 0; j < img.height; j += block.lines) {
        const uint32_t count = img.height - j < block.lines ? img.height - j : block.lines;
        for (uint32_t k = 0; k < count; ++k) {
            const int rc = read_line(in);
            if (rc) return rc;
            if (block.bytes) std::memcpy(block.bytes + size_t{k} * img.width, in->data, img.width);
        }
        scatter_lines(block.bytes ? block.bytes : in->data, count, img.width, turned, s.start + s.perLine * j,
                      s);
    }
    ps_close(in);
    return kOk;
}

// Writes the plane (turned q times); with `next` (a plane after this one) it may read that one meanwhile,
// which it says in *nextRead, showing then what reading it shows, once this plane is written as one thread
// would have.
int write_plane(int plane, uint8_t* turned, const Scatter& s, int q, bool next, bool* nextRead) {
    const ImageBuffer& img = img_new();
    con_print("Writing %s...\r\n", "plane");
    PlaneStream* out = ps_open(plane, img, kWriteMode);
    if (!out) return kErrFileIo;
    Turn t{.turned = turned, .scatter = &s};
    t.halfTurn = q == 2;
    t.oldWidth = img_old().width;
    t.oldHeight = img_old().height;
    if (next && workers_available() > 2) t.next = ps_open(plane + 1, img_old(), kReadMode);
    const int rc = turn_in_bands(nullptr, out, img.height, t);
    if (rc != kPassNotRun) {
        if (rc) {
            ps_close(t.next);
            return rc;
        }
        ps_close(out);
        if (!t.nextRead) {
            ps_close(t.next);
            return kOk;
        }
        *nextRead = true;
        con_print("Reading %s...\r\n", "plane");
        const int failure = t.failure.load(std::memory_order_relaxed);
        if (failure) return failure;
        ps_close(t.next);
        return kOk;
    }
    ps_close(t.next);
    for (uint32_t j = 0; j < img.height; ++j, turned += img.width) {
        std::memcpy(out->data, turned, img.width);
        const int rc = write_line(out);
        if (rc) return rc;
    }
    ps_close(out);
    return kOk;
}

} // namespace

// The turn count and the memory are checked before the buffers rotate, so a refusal leaves both images as
// they were. The turned plane is one block rather than a line per allocation: nothing here needs lines that
// can move apart, and one block makes the memory check exact.
int cmd_rotate(int argc, CommandArg* argv) {
    if (argc > 2) warn(kWarnArgsIgnored);
    const int q = turn_count(argc, argv);
    const ImageBuffer& img = img_new();
    if (img.planes == 0) return kErrEmpty;
    if (q < 1 || q > 3) return kErrAssert;
    const uint64_t width = q == 2 ? img.width : img.height;
    const uint64_t height = q == 2 ? img.height : img.width;
    const uint64_t stream = kStreamBytes + (img.width > img.height ? img.width : img.height);
    if (width * height + stream + kAlignSlack > mem_free_bytes()) return kErrMemory;
    auto* turned = static_cast<uint8_t*>(mem_alloc(width * height));
    if (!turned) return kErrMemory;
    const Scatter s = scatter_for(q, img.flags & kFlagBottomUp, img.width, img.height);
    int rc = rotate_buffers();
    if (rc) return rc;
    img_new().width = static_cast<uint16_t>(width);
    img_new().height = static_cast<uint16_t>(height);
    const size_t mark = mem_mark();
    bool read = false; // the plane is in the turned plane already, read while the one before was written
    for (int plane = 0; plane < img_new().planes; ++plane) {
        if (!read) rc = read_plane(plane, turned, s);
        if (rc) return rc;
        mem_release(mark);
        read = false;
        rc = write_plane(plane, turned, s, q, plane + 1 < img_new().planes, &read);
        if (rc) return rc;
        mem_release(mark);
    }
    con_print("\rDone.    \r\n");
    return kOk;
}
