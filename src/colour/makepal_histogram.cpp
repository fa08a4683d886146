#include "colour/makepal_histogram.h"

#include "core/command.h"
#include "store/image.h"

namespace {

// f(r, g, b) with the 5-bit levels of every pixel of a line.
template <class F>
void for_each_pixel(const uint8_t* red, const uint8_t* green, const uint8_t* blue, uint32_t width, F f) {
    for (uint32_t x = 0; x < width; ++x)
        f(red[x] >> 3, green[x] >> 3, blue[x] >> 3);
}

} // namespace

void histogram_count_line(void* context, const uint8_t* red, const uint8_t* green, const uint8_t* blue,
                          uint32_t width) {
    HistogramCount& c = *static_cast<HistogramCount*>(context);
    for_each_pixel(red, green, blue, width, [&](int r, int g, int b) {
        uint16_t& cell = c.histogram->cells[cell_of(r, g, b)];
        uint16_t& atRed = c.axisCounts[0][r];
        uint16_t& atGreen = c.axisCounts[1][g];
        uint16_t& atBlue = c.axisCounts[2][b];
        if (cell == kCountLimit || atRed == kCountLimit || atGreen == kCountLimit || atBlue == kCountLimit)
            return;
        ++c.total;
        ++atRed;
        ++atGreen;
        ++atBlue;
        if (++cell == 1) ++c.distinct;
    });
}

void histogram_part_line(void* part, const uint8_t* red, const uint8_t* green, const uint8_t* blue,
                         uint32_t width) {
    HistogramPart& p = *static_cast<HistogramPart*>(part);
    for_each_pixel(red, green, blue, width, [&](int r, int g, int b) {
        ++p.cells[cell_of(r, g, b)];
        ++p.axisCounts[0][r];
        ++p.axisCounts[1][g];
        ++p.axisCounts[2][b];
    });
}

namespace {

int level_of(int cell, int axis) {
    return (cell >> (5 * (2 - axis))) & (kColourLevels - 1);
}

} // namespace

// A cell's count never exceeds its levels' counts, so a pixel is left out exactly when one of its levels is
// at the limit, and whether it is depends only on the levels that reached the limit before it. Levels that
// are at the limit when the band begins leave their pixels out; if no other level reaches the limit before
// the band ends, every other pixel of the band counts, and the band adds up as a whole. Otherwise the band is
// counted again pixel by pixel.
int histogram_merge(void* context, const void* part, const ColourBand& band) {
    HistogramCount& c = *static_cast<HistogramCount*>(context);
    const HistogramPart& p = *static_cast<const HistogramPart*>(part);
    bool full[3][kColourLevels];
    bool anyFull = false;
    for (int a = 0; a < 3; ++a) {
        for (int l = 0; l < kColourLevels; ++l) {
            full[a][l] = c.axisCounts[a][l] == kCountLimit;
            anyFull |= full[a][l];
        }
    }
    const auto counted = [&](int cell) {
        return !full[0][level_of(cell, 0)] && !full[1][level_of(cell, 1)] && !full[2][level_of(cell, 2)];
    };
    uint32_t adds[3][kColourLevels] = {};
    for (int cell = 0; cell < kColourCells; ++cell) {
        if (!anyFull || p.cells[cell] == 0 || !counted(cell)) continue;
        for (int a = 0; a < 3; ++a)
            adds[a][level_of(cell, a)] += p.cells[cell];
    }
    for (int a = 0; a < 3; ++a) {
        for (int l = 0; l < kColourLevels; ++l) {
            const uint32_t add = anyFull ? adds[a][l] : p.axisCounts[a][l];
            if (c.axisCounts[a][l] + add > kCountLimit)
                return colour_band_lines(band, histogram_count_line, context);
            adds[a][l] = add;
        }
    }
    for (int cell = 0; cell < kColourCells; ++cell) {
        const uint32_t n = p.cells[cell];
        if (n == 0 || (anyFull && !counted(cell))) continue;
        uint16_t& count = c.histogram->cells[cell];
        if (count == 0) ++c.distinct;
        count = static_cast<uint16_t>(count + n);
        c.total += n;
    }
    for (int a = 0; a < 3; ++a)
        for (int l = 0; l < kColourLevels; ++l)
            c.axisCounts[a][l] = static_cast<uint16_t>(c.axisCounts[a][l] + adds[a][l]);
    return kOk;
}

// Walking the cells from the top down and counting distinct down to 0 fills the entries from the top down.
void histogram_fill_palette(const ColourHistogram& h, uint32_t distinct) {
    for (int r = kColourLevels - 1; r >= 0; --r) {
        for (int g = kColourLevels - 1; g >= 0; --g) {
            for (int b = kColourLevels - 1; b >= 0; --b) {
                if (h.cells[cell_of(r, g, b)] == 0) continue;
                --distinct;
                g_palette.red[distinct] = static_cast<uint8_t>(r * 255 / 31);
                g_palette.green[distinct] = static_cast<uint8_t>(g * 255 / 31);
                g_palette.blue[distinct] = static_cast<uint8_t>(b * 255 / 31);
            }
        }
    }
}
