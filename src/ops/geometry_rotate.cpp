#include "ops/geometry_rotate.h"

#include <algorithm>
#include <cstring>

#include "core/arena.h"
#include "core/console.h"
#include "ops/line_driver.h"
#include "platform/dos.h"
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

// Columns in tiles of 64, so that the turned lines one tile writes stay in the cache until all the block's
// lines have added their bytes to them.
void scatter_lines(const uint8_t* lines, uint32_t count, uint32_t width, uint8_t* turned, int64_t first,
                   const Scatter& s) {
    constexpr uint32_t kTileColumns = 64;
    for (uint32_t x0 = 0; x0 < width; x0 += kTileColumns) {
        const uint32_t x1 = width - x0 < kTileColumns ? width : x0 + kTileColumns;
        for (uint32_t k = 0; k < count; ++k) {
            const uint8_t* from = lines + size_t{k} * width;
            uint8_t* to = turned + first + s.perLine * k;
            for (uint32_t x = x0; x < x1; ++x)
                to[s.perColumn * x] = from[x];
        }
    }
}

// What the workers share: the turned plane and where bytes land in it.
struct Turn {
    uint8_t* turned;
    const Scatter* scatter;
};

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

int write_band(const BandWorker& w, int pass, uint32_t first, uint32_t count) {
    const Turn& t = *static_cast<const Turn*>(w.set->context);
    const uint32_t width = w.set->passes[pass].out[0]->width;
    return band_write(w, pass, 0, first, count, t.turned + size_t{first} * width);
}

// One pass of the turned plane on the workers: reading (in) or writing (out) `lines` lines.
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
    }
    return pass_run(set);
}

int read_plane(int plane, uint8_t* turned, const Scatter& s) {
    const ImageBuffer& img = img_old();
    con_print("Reading %s...\r\n", "plane");
    const LineBlock block = line_block(img.width);
    PlaneStream* in = ps_open(plane, img, kReadMode);
    if (!in) return kErrFileIo;
    Turn t{turned, &s};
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

int write_plane(int plane, const uint8_t* turned) {
    const ImageBuffer& img = img_new();
    con_print("Writing %s...\r\n", "plane");
    PlaneStream* out = ps_open(plane, img, kWriteMode);
    if (!out) return kErrFileIo;
    Turn t{const_cast<uint8_t*>(turned), nullptr};
    const int rc = turn_in_bands(nullptr, out, img.height, t);
    if (rc != kPassNotRun) {
        if (rc) return rc;
        ps_close(out);
        return kOk;
    }
    for (uint32_t j = 0; j < img.height; ++j, turned += img.width) {
        std::memcpy(out->data, turned, img.width);
        const int rc = write_line(out);
        if (rc) return rc;
    }
    ps_close(out);
    return kOk;
}

// Reading a quarter turn, every worker writes all over the turned plane, so that the first touches of its
// pages queue for the page tables they share; committed first in one part a worker, the pages come side by
// side.
struct PlaneParts {
    uint8_t* start;
    size_t bytes;
    int count;
};

void commit_part(void* context, int part) {
    const PlaneParts& p = *static_cast<const PlaneParts*>(context);
    const size_t from = p.bytes * static_cast<size_t>(part) / static_cast<size_t>(p.count);
    const size_t to = p.bytes * static_cast<size_t>(part + 1) / static_cast<size_t>(p.count);
    dos_commit_pages(p.start + from, to - from);
}

void no_watch(void*) {}

// Out of line: inlined into cmd_rotate, it moved the one-thread scatter loop there and slowed it by a tenth.
[[gnu::noinline]] void commit_in_parts(uint8_t* start, size_t bytes) {
    PlaneParts parts{start, bytes, workers_available()};
    if (parts.count < 2 || bytes < workers_least_bytes()) return;
    workers_run(parts.count, commit_part, no_watch, &parts);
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
    commit_in_parts(turned, width * height);
    const Scatter s = scatter_for(q, img.flags & kFlagBottomUp, img.width, img.height);
    int rc = rotate_buffers();
    if (rc) return rc;
    img_new().width = static_cast<uint16_t>(width);
    img_new().height = static_cast<uint16_t>(height);
    const size_t mark = mem_mark();
    for (int plane = 0; plane < img_new().planes; ++plane) {
        rc = read_plane(plane, turned, s);
        if (rc) return rc;
        mem_release(mark);
        rc = write_plane(plane, turned);
        if (rc) return rc;
        mem_release(mark);
    }
    con_print("\rDone.    \r\n");
    return kOk;
}
