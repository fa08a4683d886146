#include "colour/makepal_histogram.h"

#include "store/image.h"

void histogram_count_line(void* context, const uint8_t* red, const uint8_t* green, const uint8_t* blue,
                          uint32_t width) {
    HistogramCount& c = *static_cast<HistogramCount*>(context);
    for (uint32_t x = 0; x < width; ++x) {
        const int r = red[x] >> 3;
        const int g = green[x] >> 3;
        const int b = blue[x] >> 3;
        uint16_t& cell = c.histogram->cells[cell_of(r, g, b)];
        uint16_t& atRed = c.axisCounts[0][r];
        uint16_t& atGreen = c.axisCounts[1][g];
        uint16_t& atBlue = c.axisCounts[2][b];
        if (cell == kCountLimit || atRed == kCountLimit || atGreen == kCountLimit || atBlue == kCountLimit)
            continue;
        ++c.total;
        ++atRed;
        ++atGreen;
        ++atBlue;
        if (++cell == 1) ++c.distinct;
    }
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
