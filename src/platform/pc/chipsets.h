// The super-VGA chipsets as data: the extended registers each one has and which of their bits read back, what
// its BIOS answers, its extended modes, and how its bank registers place the 64 KB window at A000h.
#pragma once

#include <cstdint>
#include <span>

#include "platform/pc/machine.h"

enum RegKind : uint8_t {
    kRegPlain,        // reads (stored & writable) | (answer & ~writable)
    kRegVideo7Enable, // Video Seven extensions control: reads 1 after EAh was written, 0 after anything else
    kRegVideo7Id,     // Video Seven identification: reads CRT controller 0Ch XOR EAh
};

struct ExtRegister {
    RegGroup group;
    uint8_t index;
    uint8_t writable;  // bits that keep what is written
    uint8_t answer[3]; // the fixed bits, for 256 KB, 512 KB and 1 MB of memory (also the value after reset)
    RegKind kind;
};

// Which output register of an identification call carries the memory answer.
enum MemoryByte : uint8_t { kMemNone, kMemAh, kMemBh, kMemCh };

// An identification function of the chipset's BIOS: called with AX = function, it returns ax, bx and cx
// (those named in sets), then puts memory[tier] into the named byte register.
struct BiosAnswer {
    uint16_t function;
    uint8_t sets; // kSetAx | kSetBx | kSetCx
    uint16_t ax, bx, cx;
    MemoryByte memoryByte;
    uint8_t memory[3];
};
constexpr uint8_t kSetAx = 1, kSetBx = 2, kSetCx = 4;

// How the chipset's BIOS is asked for an extended mode.
enum ModeCall : uint8_t {
    kCallAl,     // AH = 0, AL = the mode
    kCallEverex, // AH = 0, AL = 70h, BL = the mode
    kCallVesa,   // AX = 4F02h, BX = the mode
    kCallVideo7, // AX = 6F05h, BL = the mode
};

struct ChipsetModel {
    const char* name;
    std::span<const ExtRegister> registers;
    std::span<const BiosAnswer> answers;
    const char* romText; // bytes of the video BIOS at C000h:romOffset, or nullptr
    uint16_t romOffset;
    bool vesa; // answers the VESA functions 4F00h, 4F02h and 4F05h
    ModeCall modeCall;
    uint16_t modes[3];        // 640 x 400, 640 x 480, 800 x 600; 0 when the chipset has none
    bool pagesEveryWindow;    // its bank register moves the B800h window too, in every mode
    uint32_t (*windowBase)(); // byte address in display memory of A000h:0000h in the banked modes
};

// Chipset n (1 to 17), or nullptr.
const ChipsetModel* chipset_model(int n);
const ExtRegister* chipset_register(RegGroup group, uint8_t index);
// Every extended register back to its value after reset (the BIOS does it on each mode change).
void chipset_reset_registers();
// Where A000h:0000h lies in display memory now.
uint32_t window_base();
