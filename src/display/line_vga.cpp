// The two rows of the plain VGA: mode 13h, and the 360 x 480 mode with its four unchained planes.
#include "display/line_routines.h"
#include "display/register_io.h"
#include "platform/pc/pc.h"

namespace {

constexpr uint16_t kSegGraphics = 0xA000;
constexpr int kWidth360 = 360, kPlaneBytes = 90;
// Of every 16 pixels of a 640-pixel line, the 9 that the 360-pixel row keeps.
constexpr int kKept[9] = {0, 2, 4, 6, 8, 9, 11, 13, 15};

} // namespace

void line_vga320(int16_t row, uint8_t* buffer) {
    pc_copy_to(kSegGraphics, static_cast<uint16_t>(row * 320), buffer, 320);
}

// Works inside the buffer: the 360 kept pixels in bytes 0 to 359 (each lands at or before where it was read,
// so reducing in place is safe), then the four planes' rows in bytes 360 to 719, pixel p in plane p mod 4.
void line_vga360(int16_t row, uint8_t* buffer) {
    int n = 0;
    for (int group = 0; group < 640; group += 16)
        for (int k : kKept)
            buffer[n++] = buffer[group + k];
    uint8_t* planes = buffer + kWidth360;
    for (int p = 0; p < kWidth360; ++p)
        planes[(p % 4) * kPlaneBytes + p / 4] = buffer[p];
    for (int plane = 0; plane < 4; ++plane) {
        reg_write(kSeqPort, 0x02, static_cast<uint8_t>(1 << plane));
        pc_copy_to(kSegGraphics, static_cast<uint16_t>(row * kPlaneBytes), planes + plane * kPlaneBytes,
                   kPlaneBytes);
    }
}
