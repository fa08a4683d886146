// The banked rows: 256-colour super-VGA rows through the chipset's bank routine, and high-colour rows
// through the Tseng segment register at 3CDh.
#include "display/adapter.h"
#include "display/bank.h"
#include "display/line_routines.h"
#include "platform/pc/pc.h"

ShowScreen g_showScreen;
void show_screen_reset() {
    g_showScreen = ShowScreen{};
}

namespace {

constexpr uint16_t kSegGraphics = 0xA000;
constexpr uint16_t kTsengSegmentPort = 0x3CD;

// Makes the window show bank; following is set for the bank after the one a row started in.
using WindowSwitch = void (*)(uint16_t bank, bool following);

// Copies count bytes to display memory from byte start on, but none at or past reach: a bank the switch
// cannot select would wrap onto the first banks and overwrite the picture's top. A row that runs past the end
// of its bank is split: the bytes up to the end, then the rest from A000h:0000h of the next bank.
void window_copy(uint32_t start, const uint8_t* source, uint32_t count, uint32_t reach, WindowSwitch to) {
    if (start >= reach) return;
    if (count > reach - start) count = reach - start;
    const uint16_t bank = static_cast<uint16_t>(start / kBankBytes);
    const uint32_t offset = start % kBankBytes;
    const uint32_t first = count < kBankBytes - offset ? count : kBankBytes - offset;
    to(bank, false);
    pc_copy_to(kSegGraphics, static_cast<uint16_t>(offset), source, static_cast<uint16_t>(first));
    if (first == count) return;
    to(static_cast<uint16_t>(bank + 1), true);
    pc_copy_to(kSegGraphics, 0, source + first, static_cast<uint16_t>(count - first));
}

void chipset_switch(uint16_t bank, bool following) {
    if (following)
        bank_next();
    else
        bank_select(bank);
}

// The segment register is written as it is, without disabling interrupts.
void segment_switch(uint16_t bank, bool) {
    pc_out(kTsengSegmentPort, static_cast<uint8_t>(bank));
}

void line_banked(int16_t row, const uint8_t* buffer, uint32_t width) {
    window_copy(uint32_t(row) * width, buffer, width, g_adapter.bankReach, chipset_switch);
}

} // namespace

void line_svga640(int16_t row, uint8_t* buffer) {
    line_banked(row, buffer, 640);
}
void line_svga800(int16_t row, uint8_t* buffer) {
    line_banked(row, buffer, 800);
}

// Pixel x is the word (red & F8h) << 7 | (green & F8h) << 2 | blue >> 3: five bits each, bit 15 clear. A bank
// holds 32768 pixels, so a row crosses at most one bank end.
void line_hicolor(int16_t row, uint8_t* buffer) {
    const uint32_t width = static_cast<uint32_t>(g_showScreen.screenWidth);
    if (width > 800) return; // wider than either high-colour row
    const uint8_t* red = buffer;
    const uint8_t* green = buffer + width;
    const uint8_t* blue = buffer + 2 * width;
    uint8_t words[2 * 800];
    for (uint32_t x = 0; x < width; ++x) {
        const unsigned word = (red[x] & 0xF8u) << 7 | (green[x] & 0xF8u) << 2 | blue[x] >> 3;
        words[2 * x] = static_cast<uint8_t>(word);
        words[2 * x + 1] = static_cast<uint8_t>(word >> 8);
    }
    // The segment register selects any of 256 banks.
    window_copy(2 * uint32_t(row) * width, words, 2 * width, 256 * kBankBytes, segment_switch);
}
