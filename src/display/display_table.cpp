/*
 * Ties each display name to its mode numbers, its row routine and the type that decides how SHOW
 * fills the line buffer.
 */
#include "display/display_table.h"

// Each HICLR row must stay two places after the SVGA row of its size, since show_on_screen sets
// the mode at &row - 2 first.
const DisplayEntry kDisplayTable[kDisplayCount] = {
    {"CGA", 320, 200, 6, 0, line_cga_mono, kDisplayMono, "Dithered CGA mono"},
    {"EGA", 640, 350, 0x10, 0, line_ega_dither, kDisplayEightColour, "8-color EGA dither"},
    {"VGA1", 320, 200, 0x13, 0, line_vga320, kDisplayPalette, "Standard VGA"},
    {"VGA2", 640, 480, 0, 8, line_vga360, kDisplayPalette, "Simulated on VGA"},
    {"SVGA1", 640, 400, 0, 1, line_svga640, kDisplayPalette, "For 256k SVGAs"},
    {"SVGA2", 640, 480, 0, 2, line_svga640, kDisplayPalette, "For 512k SVGAs"},
    {"SVGA3", 800, 600, 0, 3, line_svga800, kDisplayPalette, "For 512k SVGAs"},
    {"HICLR1", 640, 480, 0x10F0, 0x2E, line_hicolor, kDisplayDirect, "Sierra DAC SVGAs"},
    {"HICLR2", 800, 600, 0x10F0, 0x30, line_hicolor, kDisplayDirect, "Sierra DAC SVGAs"},
};
