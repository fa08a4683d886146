// The routines that write one screen row in each display mode, and the screen size SHOW has chosen.
#pragma once

#include <cstdint>

// row: the screen row; buffer: SHOW's line buffer (grey values, palette indexes, or red, green and blue
// sections of screenWidth bytes each).
using LineRoutine = void (*)(int16_t row, uint8_t* buffer);

struct ShowScreen {
    int16_t screenWidth;
    int16_t screenHeight;
};
extern ShowScreen g_showScreen; // set by SHOW; line_hicolor reads the width
void show_screen_reset();

void line_cga_mono(int16_t row, uint8_t* buffer);   // BIOS mode 6: 320 grey values, dithered to 640 dots
void line_ega_dither(int16_t row, uint8_t* buffer); // BIOS mode 10h: 640 pixels in eight dithered colours
void line_vga320(int16_t row, uint8_t* buffer);     // mode 13h
void line_vga360(int16_t row, uint8_t* buffer);  // 360 x 480: 640 pixels cut to 360; 720 bytes of work space
void line_svga640(int16_t row, uint8_t* buffer); // banked 256 colours, 640 wide
void line_svga800(int16_t row, uint8_t* buffer); // banked 256 colours, 800 wide
void line_hicolor(int16_t row, uint8_t* buffer); // 15-bit colour, screenWidth wide

constexpr int kVga360WorkBytes = 720;
