// The display adapter as start-up and SHOW know it: its class, its super-VGA chipset and memory, and the
// bank of display memory that the window at A000h shows.
#pragma once

#include <cstdint>

using BankRoutine = void (*)(uint16_t bank);

constexpr int16_t kClassMono = -1, kClassCga = 0, kClassEga = 1, kClassVga = 2, kClassSuperVga = 3;
constexpr uint16_t kNoBank = 0xFFFF;

struct AdapterState {
    bool detected;
    int16_t adapterClass; // -1 monochrome, 0 CGA (or a 64 KB EGA), 1 EGA, 2 VGA, 3 super VGA
    uint16_t chipset;     // 1 to 17, 0 when none is recognised
    uint16_t memoryKB;    // 256 on every VGA, doubled as the chipset's memory test says; 0 below VGA
    uint16_t currentBank; // kNoBank after every mode change
    BankRoutine bankRoutine;
    // Bytes of display memory that the bank routine can reach (256 KB for chipset 3, whose routine sets two
    // bank bits). Banked rows are cut there rather than wrapped onto the top of the screen.
    uint32_t bankReach;
};
extern AdapterState g_adapter;
void adapter_reset(); // not yet detected

// Probes the adapter on the first call; later calls return the stored class.
int16_t detect_adapter();
