// The dithered rows: CGA mode 6 in two colours and EGA mode 10h in eight.
#include "display/dither.h"
#include "display/line_routines.h"
#include "display/register_io.h"
#include "platform/pc/pc.h"

namespace {

constexpr uint16_t kSegCgaEven = 0xB800, kSegCgaOdd = 0xBA00, kSegGraphics = 0xA000;
constexpr int kRowBytes = 80;

// Eight dots a byte, the leftmost in bit 7; dot x shows value(x) against the row's thresholds.
template <class Value> void dither_row(const uint8_t* thresholds, Value value, uint8_t* out) {
    for (int b = 0; b < kRowBytes; ++b) {
        uint8_t bits = 0;
        for (int d = 0; d < 8; ++d)
            bits = static_cast<uint8_t>(bits << 1 | (value(8 * b + d) > thresholds[d]));
        out[b] = bits;
    }
}

} // namespace

// 320 grey values make 640 dots, each value two of them. Even rows lie at B800h, odd rows at BA00h.
void line_cga_mono(int16_t row, uint8_t* buffer) {
    uint8_t bytes[kRowBytes];
    dither_row(
        kDither.t[row % 8], [buffer](int x) { return buffer[x / 2]; }, bytes);
    pc_copy_to(row % 2 ? kSegCgaOdd : kSegCgaEven, static_cast<uint16_t>(row / 2 * kRowBytes), bytes,
               kRowBytes);
}

// The red, green and blue sections dither into planes 0, 1 and 2; plane 3 is all ones, so a pixel's value is
// 8 + red + 2 green + 4 blue, which SHOW's palette registers 8 to 15 show as the eight full colours.
void line_ega_dither(int16_t row, uint8_t* buffer) {
    const uint16_t offset = static_cast<uint16_t>(row * kRowBytes);
    uint8_t bytes[kRowBytes];
    for (int plane = 0; plane < 3; ++plane) {
        const uint8_t* section = buffer + plane * 640;
        dither_row(
            kDither.t[row % 8], [section](int x) { return section[x]; }, bytes);
        reg_write(kSeqPort, 0x02, static_cast<uint8_t>(1 << plane));
        pc_copy_to(kSegGraphics, offset, bytes, kRowBytes);
    }
    for (uint8_t& b : bytes)
        b = 0xFF;
    reg_write(kSeqPort, 0x02, 0x08);
    pc_copy_to(kSegGraphics, offset, bytes, kRowBytes);
}
