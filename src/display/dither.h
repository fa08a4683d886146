// The ordered-dither thresholds of the CGA and EGA rows: T[r][c] = 4 B[r][c] + 2, B the 8 x 8 Bayer index
// matrix. A pixel value v lights a dot when v > T[row mod 8][column mod 8], so 255 lights every dot and 2 or
// less none.
#pragma once

#include <cstdint>

struct DitherMatrix {
    uint8_t t[8][8];
};

// B of size 2n from B of size n: each quadrant is 4 B(n) plus 0, 2, 3, 1 (top left, top right, bottom left,
// bottom right), which is the 2 x 2 matrix 0 2 / 3 1 itself.
constexpr DitherMatrix make_dither_matrix() {
    constexpr int kBase[2][2] = {{0, 2}, {3, 1}};
    int b[8][8] = {{0}};
    for (int n = 1; n < 8; n *= 2) {
        int next[8][8] = {{0}};
        for (int r = 0; r < 2 * n; ++r)
            for (int c = 0; c < 2 * n; ++c)
                next[r][c] = 4 * b[r % n][c % n] + kBase[r / n][c / n];
        for (int r = 0; r < 8; ++r)
            for (int c = 0; c < 8; ++c)
                b[r][c] = next[r][c];
    }
    DitherMatrix m{};
    for (int r = 0; r < 8; ++r)
        for (int c = 0; c < 8; ++c)
            m.t[r][c] = static_cast<uint8_t>(4 * b[r][c] + 2);
    return m;
}
inline constexpr DitherMatrix kDither = make_dither_matrix();
static_assert(kDither.t[0][1] == 130 && kDither.t[0][7] == 170, "Bayer rows");
