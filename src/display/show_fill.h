// Turning a line of the current image into the line buffer of a display type: up to three whole-line table
// lookups, the tables made once per SHOW from the Palette, the pending point transform and the grey tables.
#pragma once

#include <cstdint>

#include "store/image.h"
#include "store/plane_stream.h"

struct FillStep {
    uint8_t plane;   // of the image
    uint8_t section; // of the line buffer: 0, or red, green and blue 0 to 2
    uint8_t table;
    bool add; // adds to the section instead of setting it
};

struct LineFill {
    uint8_t tables[3][256];
    FillStep steps[3];
    int count;
};

void fill_prepare(LineFill& fill, const ImageBuffer& image, uint16_t displayType);
// Pixels x0 to x0 + shownWidth - 1 of the lines just read into the first shownWidth bytes of each section.
void fill_line(const LineFill& fill, PlaneStream* const* streams, int x0, int shownWidth, uint8_t* line,
               int sectionBytes);

// v through the point table of component c when a transform is pending, else v.
uint8_t pending_value(int component, uint8_t v);
