// Adam7 files without the image in memory. libpng hands out the seven passes one after another, each a small
// image of its own. Passes 1 to 5 hold the even columns of the even rows; pass 6 the odd columns of the even
// rows; pass 7 the odd rows whole. So:
//   - the rows of passes 1 to 5 go to the pass file, each at a record whose number puts it, among the pieces
//   of
//     its image row, in image row order: read back one after another they come row by row;
//   - each row of pass 6 (or, when the image is one column wide and has no pass 6, each even row) is put
//     together from its pieces and written as its even row of NEW;
//   - each row of pass 7 is an odd row of NEW as it comes.
// The even rows reach the plane files first and the odd ones after them, between: the sink seeks for each.
#include "formats/png_read_state.h"

#include <cstring>

#include "core/arena.h"
#include "formats/gif_pass_file.h"
#include "platform/dos.h"

namespace {

constexpr int kPasses = 7;
constexpr int kPieces = 5; // the passes of the even columns of the even rows
constexpr int kOddColumns = 5;
constexpr int kOddRows = 6;

struct Adam7Pass {
    uint32_t firstRow;
    uint32_t rowStep;
    uint32_t firstColumn;
    uint32_t columnStep;
};
constexpr Adam7Pass kAdam7[kPasses] = {{0, 8, 0, 8}, {0, 8, 4, 8}, {4, 8, 0, 4}, {0, 4, 2, 4},
                                       {2, 4, 0, 2}, {0, 2, 1, 2}, {1, 2, 0, 1}};

uint32_t count_from(uint32_t size, uint32_t first, uint32_t step) {
    return size > first ? (size - first + step - 1) / step : 0;
}

// The record layout of the pass file. An even row r rows into its group of eight has the pieces of the passes
// listed for r % 8 (only passes with columns: libpng skips the others); records go group after group.
struct PieceLayout {
    uint32_t columns[kPasses];
    uint32_t rows[kPasses];
    int pieces[8][kPieces]; // per row of a group (even ones only), its passes in order
    int count[8];
    uint32_t before[8]; // records of a group before that row's pieces
    uint32_t perGroup;
};

PieceLayout lay_out(uint32_t width, uint32_t height) {
    PieceLayout l{};
    for (int p = 0; p < kPasses; ++p) {
        l.columns[p] = count_from(width, kAdam7[p].firstColumn, kAdam7[p].columnStep);
        l.rows[p] = count_from(height, kAdam7[p].firstRow, kAdam7[p].rowStep);
    }
    for (uint32_t r = 0; r < 8; r += 2) {
        l.before[r] = l.perGroup;
        for (int p = 0; p < kPieces; ++p)
            if (l.columns[p] > 0 && r % kAdam7[p].rowStep == kAdam7[p].firstRow)
                l.pieces[r][l.count[r]++] = p;
        l.perGroup += static_cast<uint32_t>(l.count[r]);
    }
    return l;
}

// The record of pass p's piece of image row y.
uint32_t record_of(const PieceLayout& l, int p, uint32_t y) {
    const uint32_t r = y % 8;
    int k = 0;
    while (l.pieces[r][k] != p)
        ++k;
    return y / 8 * l.perGroup + l.before[r] + static_cast<uint32_t>(k);
}

struct Deinterlacer {
    PngReader& r;
    RowSink& sink;
    PieceLayout layout;
    PassFile pieces;
    uint8_t* full; // an image row being put together
    long rowsDone;
};

// Pixels of a pass row to their columns in the image row.
void scatter(const Deinterlacer& d, int p, const uint8_t* from) {
    const uint32_t n = d.r.pixelBytes;
    for (uint32_t i = 0; i < d.layout.columns[p]; ++i)
        std::memcpy(d.full + size_t{kAdam7[p].firstColumn + i * kAdam7[p].columnStep} * n,
                    from + size_t{i} * n, n);
}

int put_row(Deinterlacer& d, uint32_t y, const uint8_t* pixels) {
    uint8_t* const* lines = sink_row(&d.sink, y);
    if (!lines) return kErrFileIo;
    d.r.spread(pixels, d.r.width, lines, 0);
    const int rc = sink_write(&d.sink);
    if (rc) return rc;
    d.r.report.progress(d.rowsDone++);
    return kOk;
}

int store_pieces(Deinterlacer& d) {
    for (int p = 0; p < kPieces; ++p) {
        if (d.layout.columns[p] == 0) continue;
        for (uint32_t j = 0; j < d.layout.rows[p]; ++j) {
            // These rows reach no plane stream, which would see a Ctrl-C: it is looked for here.
            if (dos_break_pending()) return kErrInterrupted;
            int rc = png_next_row(d.r, d.r.row);
            if (rc) return rc;
            rc = pass_file_put(&d.pieces, record_of(d.layout, p, kAdam7[p].firstRow + j * kAdam7[p].rowStep),
                               d.r.row);
            if (rc) return rc;
        }
    }
    return kOk;
}

// Every even row from its pieces and, when there is a pass 6, its row of that pass.
int put_even_rows(Deinterlacer& d) {
    const bool oddColumns = d.layout.columns[kOddColumns] > 0;
    for (uint32_t y = 0; y < d.r.height; y += 2) {
        const uint32_t r = y % 8;
        for (int k = 0; k < d.layout.count[r]; ++k) {
            const uint8_t* piece = pass_file_next(&d.pieces);
            if (!piece) return kErrEof;
            scatter(d, d.layout.pieces[r][k], piece);
        }
        if (oddColumns) {
            const int rc = png_next_row(d.r, d.r.row);
            if (rc) return rc;
            scatter(d, kOddColumns, d.r.row);
        }
        const int rc = put_row(d, y, d.full);
        if (rc) return rc;
    }
    return kOk;
}

int put_odd_rows(Deinterlacer& d) {
    for (uint32_t j = 0; j < d.layout.rows[kOddRows]; ++j) {
        int rc = png_next_row(d.r, d.r.row);
        if (rc) return rc;
        rc = put_row(d, 1 + 2 * j, d.r.row);
        if (rc) return rc;
    }
    return kOk;
}

int deinterlace(Deinterlacer& d) {
    d.full = static_cast<uint8_t*>(mem_alloc(size_t{d.r.width} * d.r.pixelBytes));
    if (!d.full) return kErrMemory;
    // A record holds the widest piece: pass 5's, the even columns of a row.
    int rc = pass_file_create(&d.pieces, (d.r.width + 1) / 2 * d.r.pixelBytes);
    if (rc) return rc;
    rc = store_pieces(d);
    if (rc) return rc;
    rc = pass_file_start_reading(&d.pieces);
    if (rc) return rc;
    rc = put_even_rows(d);
    if (rc) return rc;
    return put_odd_rows(d);
}

} // namespace

int png_read_interlaced(PngReader& r, RowSink& sink) {
    Deinterlacer d{r, sink, lay_out(r.width, r.height), PassFile{}, nullptr, 0};
    d.pieces.slot = -1;
    const int rc = deinterlace(d);
    // The pass file goes whatever the rows gave; LEAVETEMPS keeps only the plane files.
    pass_file_remove(&d.pieces, "Could not remove %s\r\n");
    return rc;
}
