// The PC as the display code sees it: BIOS interrupts with a register record, I/O ports, video memory and the
// interrupt flag. Below this line everything is the emulated machine; above it the code is written as for the
// real hardware.
#pragma once

#include <cstdint>

// The registers an interrupt call passes and gets back. es stands for the far buffer that ES:DX or ES:DI
// points at (the DAC block, the VESA information block).
struct BiosRegs {
    uint16_t ax, bx, cx, dx, di;
    uint8_t* es;
    uint16_t flags; // kFlagZero: INT 16h AH = 01h reports no key waiting
};
constexpr uint16_t kFlagZero = 0x0040;

inline uint8_t lo_byte(uint16_t w) {
    return static_cast<uint8_t>(w);
}
inline uint8_t hi_byte(uint16_t w) {
    return static_cast<uint8_t>(w >> 8);
}
inline uint16_t make_word(uint8_t hi, uint8_t lo) {
    return static_cast<uint16_t>(hi << 8 | lo);
}

// INT n: 10h video, 11h equipment, 16h keyboard.
void pc_interrupt(uint8_t vector, BiosRegs& regs);

uint8_t pc_in(uint16_t port);
void pc_out(uint16_t port, uint8_t value);
uint16_t pc_inw(uint16_t port); // the port and the one above it, low byte first
void pc_outw(uint16_t port, uint16_t value);

// Memory at segment:offset; the offset wraps within its segment as on the real processor.
uint8_t pc_peek(uint16_t segment, uint16_t offset);
void pc_poke(uint16_t segment, uint16_t offset, uint8_t value);
void pc_copy_to(uint16_t segment, uint16_t offset, const uint8_t* source, uint16_t count); // REP MOVSB
void pc_fill_words(uint16_t segment, uint16_t offset, uint16_t value, uint16_t count);     // REP STOSW

void pc_cli();
void pc_sti();
bool pc_interrupts_enabled();

// The machine GX_ADAPTER describes, freshly powered on: the first use of any routine above does it.
void pc_reset();
// Powers on the machine described by setting (the GX_ADAPTER syntax); -1 leaves it unchanged when setting is
// not understood. For tests and the start-up reading of GX_ADAPTER.
int pc_configure(const char* setting);
