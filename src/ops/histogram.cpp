/*
 * Counts how often each value occurs in the current image and draws the counts as text bar graphs.
 * The counts stay in g_histogram from one command to the next, and the planes are read again only
 * when counts_hold finds that they no longer fit. The pending point tables are applied while
 * drawing, not while counting, so a changed table alters the graph without a new pass over the
 * image.
 */
#include "ops/histogram.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "core/arena.h"
#include "core/console.h"
#include "ops/line_driver.h"
#include "ops/point.h"
#include "platform/dos.h"
#include "store/histogram_state.h"
#include "store/image.h"
#include "store/point_state.h"

namespace {

constexpr int kBins = 64;
constexpr int kRows = 20;
constexpr const char* kGraphNames[3] = {"RED", "GREEN", "BLUE"};

// On a mapped image one index adds to all three components through the palette, and plane is not
// used. The counts therefore depend on the palette of the moment, which counts_hold has to check.
void count_line(const uint8_t* line, uint32_t width, int plane, bool mapped) {
    HistogramCache& c = g_histogram.cache;
    if (!mapped) {
        uint32_t* counts = c.counts[plane];
        for (uint32_t x = 0; x < width; ++x)
            ++counts[line[x]];
        return;
    }
    for (uint32_t x = 0; x < width; ++x) {
        ++c.counts[0][g_palette.red[line[x]]];
        ++c.counts[1][g_palette.green[line[x]]];
        ++c.counts[2][g_palette.blue[line[x]]];
    }
}

int gather_counts() {
    const ImageBuffer& img = img_new();
    const size_t mark = mem_mark();
    g_histogram.cache = HistogramCache{};
    con_print("Working...\r\n");
    const bool mapped = img.flags & kFlagMapped;
    for (int p = 0; p < img.planes; ++p) {
        PlaneStream* s = ps_open(p, img, kReadMode);
        if (!s) return kErrFileIo;
        for (uint32_t y = 0; y < img.height; ++y) {
            const int rc = read_line(s);
            if (rc) return rc;
            count_line(s->data, img.width, p, mapped);
            show_progress(y);
        }
        ps_close(s);
        mem_release(mark);
    }
    con_print("\r\n");
    g_histogram.histogramValid = 1;
    // The copy of the palette lets counts_hold notice a later palette change.
    g_histogram.countedPalette = g_palette;
    return kOk;
}

bool counts_hold(const ImageBuffer& img) {
    if (!g_histogram.histogramValid) return false;
    return !(img.flags & kFlagMapped) ||
           std::memcmp(&g_histogram.countedPalette, &g_palette, sizeof g_palette) == 0;
}

// The rows climb on a logarithmic scale: row r marks the bins of at least M^(r/20), M the fullest bin. The
// floor of 1 keeps empty bins blank when every bin is empty (an image of no pixels).
void draw_graph(int plane, const char* name) {
    const HistogramCache& c = g_histogram.cache;
    const uint8_t* table = point_table(plane);
    const bool reversed = c.countsReversed[plane];
    uint32_t bins[kBins] = {};
    // Four neighbouring table outputs share a bin: a value that the table turns into 103 adds its
    // count to bin 25. With countsReversed set, the count for v is stored at 255 - v.
    for (int v = 0; v < 256; ++v)
        bins[table[v] / 4] += c.counts[plane][reversed ? 255 - v : v];
    const double top = std::log(static_cast<double>(*std::max_element(bins, bins + kBins)));
    char row[6 + kBins + 3];
    std::memset(row, ' ', 6);
    // Three bytes: the line end and the terminating null that con_print needs.
    std::memcpy(row + 6 + kBins, "\r\n", 3);
    for (int r = kRows; r >= 1; --r) {
        // With M = 1000, row 5 asks for 5.62, cut to 5. Cutting also keeps a rounding error just
        // above M from blanking the top row.
        const double threshold = std::max(1.0, std::trunc(std::exp(r * top * 0.05)));
        for (int b = 0; b < kBins; ++b)
            row[6 + b] = bins[b] >= threshold ? 'X' : ' ';
        con_print("%s", row);
    }
    con_print("%-6.6s----------------------------------------------------------------\r\n", name);
    con_print("      0   1   2   3   4   5   6   7   8   9   A   B   C   D   E   F   \r\n");
    con_print("      048C048C048C048C048C048C048C048C048C048C048C048C048C048C048C048C\r\n");
}

} // namespace

int cmd_histogram(int argc, CommandArg* argv) {
    const ImageBuffer& img = img_new();
    if (img.planes == 0) return kErrEmpty;
    // A mapped image has one plane but three sets of counts.
    const int graphs = (img.flags & kFlagMapped) ? 3 : img.planes;
    if (!counts_hold(img)) {
        const int rc = gather_counts();
        if (rc) return rc;
    }
    const unsigned selected = plane_selection(argc, argv);
    int drawn = 0;
    for (int p = 0; p < graphs; ++p) {
        if (!(selected & (1u << p))) continue;
        if (g_console.outputEnabled && drawn > 0) {
            con_print("\r\nPress any key for next graph.\r");
            bios_read_key();
        }
        draw_graph(p, graphs == 1 ? "GRAY" : kGraphNames[p]);
        ++drawn;
    }
    return kOk;
}
