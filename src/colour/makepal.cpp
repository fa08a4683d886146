#include "colour/makepal.h"

#include <cstring>

#include "colour/colour_pass.h"
#include "colour/makepal_boxes.h"
#include "core/arena.h"
#include "core/console.h"
#include "core/settings.h"
#include "store/image.h"

namespace {

// Checked before anything is taken: the box table, the histogram and the three read streams come out of it.
constexpr uint32_t kNeededBytes = 151420;
constexpr double kLevelScale = 255.0 / 31.0; // a 5-bit level to an 8-bit component

template <class T> T* alloc_zeroed() {
    T* block = static_cast<T*>(mem_alloc(sizeof(T)));
    if (block) std::memset(block, 0, sizeof(T));
    return block;
}

// Splits the box of largest variance until there are `colours` boxes or none can be split; a box that cannot
// be split is retired by giving it no variance. Returns the number of boxes.
int divide(BoxTable& table, const ColourHistogram& h, uint32_t total, int colours) {
    con_print("Dividing color space...\r\n");
    ColourBox& first = table.boxes[0];
    for (int a = 0; a < 3; ++a) {
        first.lower[a] = 0;
        first.upper[a] = kColourLevels;
    }
    first.pixelCount = total;
    box_stats(first);
    int n = 1;
    while (n < colours) {
        const int o = pick_box(table, n);
        if (o < 0) break;
        if (!box_split(table, h, table.boxes[o], table.boxes[n])) {
            table.boxes[o].variance = 0.0;
            continue;
        }
        ++n;
        con_print("\r%d", n);
    }
    con_print("\n");
    return n;
}

void fill_from_boxes(const BoxTable& table, int n) {
    uint8_t* planes[3] = {g_palette.red, g_palette.green, g_palette.blue};
    for (int l = 0; l < n; ++l) {
        for (int c = 0; c < 3; ++c)
            planes[c][l] = static_cast<uint8_t>(table.boxes[l].mean[c] * kLevelScale);
    }
}

} // namespace

// PALETTE is the number of colours wanted. Above 256 it asks for more than the palette holds and is taken as
// 256; 0 or less asks for no palette at all and is refused (9) before anything is read or written. Arguments
// are ignored without a warning.
int cmd_makepal(int, CommandArg*) {
    if (img_new().planes == 1) {
        con_print("Can only make palette for full-color image.\r\n");
        return kOk;
    }
    if (g_settings.palette < 1) return kErrParam;
    const int colours = g_settings.palette < kMaxBoxes ? g_settings.palette : kMaxBoxes;
    const size_t mark = mem_mark();
    if (mem_free_bytes() < kNeededBytes) return kErrMemory;
    BoxTable* table = alloc_zeroed<BoxTable>();
    ColourHistogram* h = alloc_zeroed<ColourHistogram>();
    if (!table || !h) return kErrMemory;
    HistogramCount count{h, table->boxes[0].axisCounts, 0, 0};
    const ColourCounting counting{histogram_count_line, &count, sizeof(HistogramPart), histogram_part_line,
                                  histogram_merge};
    const int rc = colour_histogram_pass(counting);
    if (rc) return rc;
    // 32-bit: every one of the 32768 cells may be occupied, one more than a signed 16-bit count shows.
    con_print("\r%U Total colors.\r\n", count.distinct);
    if (count.distinct <= static_cast<uint32_t>(colours)) {
        histogram_fill_palette(*h, count.distinct);
    } else {
        fill_from_boxes(*table, divide(*table, *h, count.total, colours));
    }
    con_print("\rDone.    \r\n");
    mem_release(mark);
    return kOk;
}
