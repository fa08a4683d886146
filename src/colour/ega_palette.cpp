#include "colour/ega_palette.h"

#include "colour/colour_pass.h"
#include "core/arena.h"
#include "core/console.h"
#include "core/settings.h"
#include "store/image.h"

namespace {

constexpr int kCells = 64; // 4 x 4 x 4 levels, cell 16 r + 4 g + b
constexpr int kBlack = 0;
constexpr int kWhite = kCells - 1;
constexpr int kColours = 16;
constexpr int kLevelStep = 85;

// Small enough for the stack, so EGAPAL has no allocation that could fail.
struct EgaHistogram {
    uint32_t cells[kCells];
};

// The nearest of the levels 0, 64, 128 and 192. Components of 224 and above would round to a fifth level that
// the cube does not have; they are counted at the top level, whose palette colour (255) is also the nearest.
int level(uint8_t v) {
    const int l = (v + 32) >> 6;
    return l < 3 ? l : 3;
}

void count_line(void* context, const uint8_t* red, const uint8_t* green, const uint8_t* blue,
                uint32_t width) {
    EgaHistogram& h = *static_cast<EgaHistogram*>(context);
    for (uint32_t x = 0; x < width; ++x)
        ++h.cells[16 * level(red[x]) + 4 * level(green[x]) + level(blue[x])];
}

// Counts commute: a band's cells are simply added.
int add_part(void* context, const void* part, const ColourBand&) {
    EgaHistogram& h = *static_cast<EgaHistogram*>(context);
    const EgaHistogram& band = *static_cast<const EgaHistogram*>(part);
    for (int cell = 0; cell < kCells; ++cell)
        h.cells[cell] += band.cells[cell];
    return kOk;
}

void set_entry(int k, int cell) {
    g_palette.red[k] = static_cast<uint8_t>(kLevelStep * ((cell >> 4) & 3));
    g_palette.green[k] = static_cast<uint8_t>(kLevelStep * ((cell >> 2) & 3));
    g_palette.blue[k] = static_cast<uint8_t>(kLevelStep * (cell & 3));
}

// Takes the most frequent cell other than black and white out of the histogram; the earliest cell wins a tie,
// and cell 0 (black) stands for none left.
int take_most_frequent(EgaHistogram& h) {
    uint32_t best = 0;
    int bestCell = kBlack;
    for (int cell = kBlack + 1; cell < kWhite; ++cell) {
        if (h.cells[cell] > best) {
            best = h.cells[cell];
            bestCell = cell;
        }
    }
    h.cells[bestCell] = 0;
    return bestCell;
}

} // namespace

// Arguments are ignored without a warning.
int cmd_egapal(int, CommandArg*) {
    if (img_new().planes == 1) {
        con_print("Can only make palette for full-color image.\r\n");
        return kOk;
    }
    const size_t mark = mem_mark();
    EgaHistogram h{};
    const int rc = colour_histogram_pass(ColourCounting{count_line, &h, sizeof h, count_line, add_part});
    if (rc) return rc;
    g_settings.palette = kColours;
    set_entry(0, kBlack);
    set_entry(1, kWhite);
    for (int k = 2; k < kColours; ++k)
        set_entry(k, take_most_frequent(h));
    con_print("\rDone.    \r\n");
    mem_release(mark);
    return kOk;
}
