// The monitor's picture: display memory read in the layout of the current mode and turned into 8-bit RGB
// through the palette registers, the DAC or the high-colour words.
#include "platform/pc/monitor.h"

#include "platform/pc/machine.h"

namespace {

uint8_t dac_level(uint8_t v) {
    return static_cast<uint8_t>((v << 2) | (v >> 4));
}
uint8_t hicolor_level(unsigned k) {
    return static_cast<uint8_t>((k << 3) | (k >> 2));
}
// A palette register holds rgbRGB: the capital bits weigh two levels of 85, the small ones one.
uint8_t ega_level(uint8_t value, int component) {
    return static_cast<uint8_t>(85 * (2 * (value >> (2 - component) & 1) + (value >> (5 - component) & 1)));
}

uint8_t vram(uint32_t a) {
    return a < g_pc.vramBytes ? g_pc.vram[a] : 0;
}

// The VGA 256-colour family (mode 13h and the unchained modes made from it): the CRT controller tells the
// shape. Each character clock shows four pixels, one from each plane; scan lines repeat by the maximum scan
// line register; a row advances by twice the offset register in plane addresses.
struct VgaShape {
    uint16_t width, height;
    uint32_t pitch; // pixels from one row to the next
};
VgaShape vga_shape() {
    const uint8_t* crtc = g_pc.regs[kGroupCrtc];
    const unsigned lines = (crtc[0x12] | (crtc[0x07] >> 1 & 1) << 8 | (crtc[0x07] >> 6 & 1) << 9) + 1u;
    const unsigned repeat = ((crtc[0x09] & 0x1F) + 1u) * (crtc[0x09] & 0x80 ? 2u : 1u);
    return VgaShape{static_cast<uint16_t>((crtc[0x01] + 1) * 4), static_cast<uint16_t>(lines / repeat),
                    crtc[0x13] * 8u};
}

} // namespace

bool monitor_picture(Picture& out) {
    const ScanMode& m = g_pc.mode;
    if (m.format == kScanText) return false;
    const VgaShape shape = m.format == kScanVga256 ? vga_shape() : VgaShape{m.width, m.height, m.width};
    out.width = shape.width;
    out.height = shape.height;
    out.rgb.assign(size_t{out.width} * out.height * 3, 0);
    uint8_t* px = out.rgb.data();
    for (uint32_t y = 0; y < out.height; ++y) {
        for (uint32_t x = 0; x < out.width; ++x, px += 3) {
            switch (m.format) {
            case kScanCga2: { // plane 0, even rows from 0000h, odd rows from 2000h
                const uint32_t at = (y & 1) * 0x2000 + (y >> 1) * 80 + x / 8;
                const uint8_t level = vram(at * 4) >> (7 - x % 8) & 1 ? 255 : 0;
                px[0] = px[1] = px[2] = level;
                break;
            }
            case kScanPlanar16: {
                const uint32_t at = (y * 80 + x / 8) * 4;
                uint8_t value = 0;
                for (int p = 0; p < 4; ++p)
                    value |= static_cast<uint8_t>((vram(at + p) >> (7 - x % 8) & 1) << p);
                for (int c = 0; c < 3; ++c)
                    px[c] = ega_level(g_pc.palette[value], c);
                break;
            }
            case kScanVga256:
            case kScanPacked256: {
                const uint8_t* entry = g_pc.dac[vram(y * shape.pitch + x)];
                for (int c = 0; c < 3; ++c)
                    px[c] = dac_level(entry[c]);
                break;
            }
            case kScanRgb15: {
                const uint32_t at = 2 * (y * shape.pitch + x);
                const unsigned word = vram(at) | vram(at + 1) << 8;
                px[0] = hicolor_level(word >> 10 & 31);
                px[1] = hicolor_level(word >> 5 & 31);
                px[2] = hicolor_level(word & 31);
                break;
            }
            case kScanText:
                break;
            }
        }
    }
    return true;
}
