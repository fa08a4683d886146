// The emulated monitor: the picture that display memory and the colour registers make in the current mode,
// written to GX_SCREENSHOT and shown to the user whenever the program waits for a key.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

struct Picture {
    uint16_t width;
    uint16_t height;
    std::vector<uint8_t> rgb; // 8-bit red, green, blue, row after row
};

// The screen as the monitor shows it; false in a text mode, which makes no picture here.
bool monitor_picture(Picture& out);

// Called by the BIOS after every mode change and before every wait for a key.
void monitor_mode_changed();
void monitor_key_wait();

// Start-up state: the screenshot count back to 0, presentation chosen again from GX_VIDEO.
void monitor_reset();
