// The PaintJet's raster bytes for one print line: per dot row and plane, two dots of every pixel.
#pragma once

#include <cstdint>

constexpr int kPaintJetMaxWidth = 720; // 1440 dots: 8 inches at 180 dots per inch
constexpr int kPaintJetMaxPlaneBytes = (kPaintJetMaxWidth + 3) / 4; // four pixels of two dots to a byte

// bytes[r][p]: dot row r (0 top, 1 bottom) of plane p (0 red, 1 green, 2 blue). Pixel k fills byte k / 4: its
// left dot is bit 7 - 2 (k mod 4), its right dot bit 6 - 2 (k mod 4).
struct PaintJetRows {
    uint8_t bytes[2][3][kPaintJetMaxPlaneBytes];
};

// Sets the bits of width (at most kPaintJetMaxWidth) pixels from their pattern words into rows, which start
// cleared.
void paintjet_rows(const uint16_t* words, int width, PaintJetRows& rows);
