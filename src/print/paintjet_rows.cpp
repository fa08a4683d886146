#include "print/paintjet_rows.h"

// A pattern word holds the dot colours of the top row in bits 12-14 (left) and 8-10 (right), of the bottom
// row in bits 4-6 and 0-2; bit j of a dot colour is its bit in plane j.
void paintjet_rows(const uint16_t* words, int width, PaintJetRows& rows) {
    for (int k = 0; k < width; ++k) {
        const int leftBit = 7 - 2 * (k % 4);
        for (int r = 0; r < 2; ++r) {
            const int left = words[k] >> (12 - 8 * r);
            const int right = words[k] >> (8 - 8 * r);
            for (int p = 0; p < 3; ++p) {
                uint8_t& b = rows.bytes[r][p][k / 4];
                b = static_cast<uint8_t>(b | (left >> p & 1) << leftBit | (right >> p & 1) << (leftBit - 1));
            }
        }
    }
}
