#include "display/show_fill.h"

#include <initializer_list>

#include "colour/grey_tables.h"
#include "display/adapter_io.h"
#include "display/display_table.h"
#include "store/point_state.h"

namespace {

const uint8_t* palette_component(int c) {
    return c == 0 ? g_palette.red : c == 1 ? g_palette.green : g_palette.blue;
}

const uint8_t* grey_component(int c) {
    return c == 0 ? kGreyTables.red : c == 1 ? kGreyTables.green : kGreyTables.blue;
}

void set_steps(LineFill& fill, std::initializer_list<FillStep> steps) {
    fill.count = 0;
    for (const FillStep& s : steps)
        fill.steps[fill.count++] = s;
}

} // namespace

uint8_t pending_value(int component, uint8_t v) {
    if (!g_point.transformPending) return v;
    return component == 0 ? g_point.red[v] : component == 1 ? g_point.green[v] : g_point.blue[v];
}

// Every table starts as P(c, x), x being the palette's component c of index v for a mapped image and v itself
// otherwise. Mapped: the three colours, their grey value for a mono display, or the index itself where the
// DAC holds the palette. Grey: P(red, v) in every section. Colour: the three components, or for a one-section
// display their grey value as the sum of the three grey tables' shares, which never exceeds 255.
void fill_prepare(LineFill& fill, const ImageBuffer& image, uint16_t displayType) {
    const bool sections = displayType == kDisplayEightColour || displayType == kDisplayDirect;
    const bool mapped = image.flags & kFlagMapped;
    for (int c = 0; c < 3; ++c)
        for (int v = 0; v < 256; ++v)
            fill.tables[c][v] = pending_value(c, mapped ? palette_component(c)[v] : static_cast<uint8_t>(v));
    if (mapped && sections) return set_steps(fill, {{0, 0, 0, false}, {0, 1, 1, false}, {0, 2, 2, false}});
    if (mapped) {
        for (int v = 0; v < 256; ++v) {
            fill.tables[0][v] = displayType == kDisplayPalette
                                    ? static_cast<uint8_t>(v)
                                    : grey_value(fill.tables[0][v], fill.tables[1][v], fill.tables[2][v]);
        }
        return set_steps(fill, {{0, 0, 0, false}});
    }
    if (image.planes == 1 && sections)
        return set_steps(fill, {{0, 0, 0, false}, {0, 1, 0, false}, {0, 2, 0, false}});
    if (image.planes == 1) return set_steps(fill, {{0, 0, 0, false}});
    if (sections) return set_steps(fill, {{0, 0, 0, false}, {1, 1, 1, false}, {2, 2, 2, false}});
    for (int c = 0; c < 3; ++c)
        for (int v = 0; v < 256; ++v)
            fill.tables[c][v] = grey_component(c)[fill.tables[c][v]];
    set_steps(fill, {{0, 0, 0, false}, {1, 0, 1, true}, {2, 0, 2, true}});
}

void fill_line(const LineFill& fill, PlaneStream* const* streams, int x0, int shownWidth, uint8_t* line,
               int sectionBytes) {
    for (int i = 0; i < fill.count; ++i) {
        const FillStep& s = fill.steps[i];
        const uint8_t* source = streams[s.plane]->data + x0;
        uint8_t* destination = line + s.section * sectionBytes;
        if (s.add)
            map_add_bytes(source, destination, fill.tables[s.table], shownWidth);
        else
            map_bytes(source, destination, fill.tables[s.table], shownWidth);
    }
}
