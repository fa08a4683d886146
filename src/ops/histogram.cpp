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

using Counts = uint32_t[3][256];

void count_line(const uint8_t* line, uint32_t width, int plane, bool mapped, Counts& counts) {
    if (!mapped) {
        uint32_t* c = counts[plane];
        for (uint32_t x = 0; x < width; ++x)
            ++c[line[x]];
        return;
    }
    for (uint32_t x = 0; x < width; ++x) {
        ++counts[0][g_palette.red[line[x]]];
        ++counts[1][g_palette.green[line[x]]];
        ++counts[2][g_palette.blue[line[x]]];
    }
}

// Each worker counts its bands into counts of its own at the start of its scratch, its lines after them; the
// counts are added up afterwards, which gives the same sums in any order.
constexpr size_t kCountsBytes = (sizeof(Counts) + 63) & ~size_t{63};

struct PlaneCount {
    int plane;
    bool mapped;
};

void clear_counts(const BandWorker& w) {
    std::memset(w.scratch, 0, sizeof(Counts));
}

int count_band(const BandWorker& w, int pass, uint32_t first, uint32_t count) {
    const PlaneCount& c = *static_cast<const PlaneCount*>(w.set->context);
    const uint32_t width = w.set->passes[pass].in[0]->width;
    uint8_t* lines = w.scratch + kCountsBytes;
    const int rc = band_read(w, pass, 0, first, count, lines);
    if (rc) return rc;
    auto& counts = *reinterpret_cast<Counts*>(w.scratch);
    for (uint32_t k = 0; k < count; ++k)
        count_line(lines + size_t{k} * width, width, c.plane, c.mapped, counts);
    return kOk;
}

int count_in_bands(PlaneStream* s, uint32_t height, PlaneCount c) {
    PassSet set{};
    set.passCount = 1;
    set.build = count_band;
    set.prepare = clear_counts;
    set.context = &c;
    set.scratchFixed = kCountsBytes;
    set.scratchLines = s->width;
    Pass& p = set.passes[0];
    p.in[0] = s;
    p.inputCount = 1;
    p.lines = height;
    p.progress.steps = height;
    const int rc = pass_run(set);
    if (rc) return rc;
    Counts& total = g_histogram.cache.counts;
    for (int w = 0; w < set.workers; ++w) {
        const auto& part = *reinterpret_cast<const Counts*>(pass_scratch(set, w));
        for (int a = 0; a < 3; ++a)
            for (int v = 0; v < 256; ++v)
                total[a][v] += part[a][v];
    }
    return kOk;
}

int count_through_stream(PlaneStream* s, uint32_t height, PlaneCount c) {
    for (uint32_t y = 0; y < height; ++y) {
        const int rc = read_line(s);
        if (rc) return rc;
        count_line(s->data, s->width, c.plane, c.mapped, g_histogram.cache.counts);
        show_progress(y);
    }
    return kOk;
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
        int rc = count_in_bands(s, img.height, PlaneCount{p, mapped});
        if (rc == kPassNotRun) rc = count_through_stream(s, img.height, PlaneCount{p, mapped});
        if (rc) return rc;
        ps_close(s);
        mem_release(mark);
    }
    con_print("\r\n");
    g_histogram.histogramValid = 1;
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
    for (int v = 0; v < 256; ++v)
        bins[table[v] / 4] += c.counts[plane][reversed ? 255 - v : v];
    const double top = std::log(static_cast<double>(*std::max_element(bins, bins + kBins)));
    char row[6 + kBins + 3];
    std::memset(row, ' ', 6);
    std::memcpy(row + 6 + kBins, "\r\n", 3);
    for (int r = kRows; r >= 1; --r) {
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
