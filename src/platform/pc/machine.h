// The emulated PC's own state: what GX_ADAPTER configured, the VGA register files, the DAC, the current BIOS
// mode and the display memory. Private to platform/pc.
#pragma once

#include <cstdint>

#include "platform/pc/pc.h"

struct ChipsetModel;

enum class AdapterKind : uint8_t { kMono, kCga, kEga, kVga };

struct PcConfig {
    AdapterKind kind;
    uint8_t chipset;   // 1 to 17 on a super VGA, 0 otherwise
    uint16_t memoryKb; // display memory: 256, 512 or 1024 on a VGA, 64 or 256 on an EGA, 16 on a CGA
    bool hicolor;      // a Sierra high-colour DAC with its segment register at port 3CDh
};

// How the monitor reads display memory in the current mode.
enum ScanFormat : uint8_t {
    kScanText,      // a text mode: no picture is produced
    kScanCga2,      // 640 x 200, one bit a dot, even rows at offset 0, odd rows at 2000h, plane 0
    kScanPlanar16,  // 640 x 350, four planes, eight dots a byte, through the palette registers
    kScanVga256,    // the VGA 256-colour family: geometry from the CRT controller, chained or not
    kScanPacked256, // super-VGA 256 colours: one byte a pixel, rows packed, banked in 64 KB windows
    kScanRgb15,     // high colour: one little-endian word a pixel, 5 bits each of red, green, blue
};

struct ScanMode {
    uint8_t biosMode;
    ScanFormat format;
    uint16_t width;
    uint16_t height;
};

// The indexed register files. kGroupPort holds single ports by their low address byte (3CDh at CDh).
enum RegGroup : uint8_t {
    kGroupSeq,   // sequencer, 3C4h/3C5h
    kGroupGfx,   // graphics controller, 3CEh/3CFh
    kGroupCrtc,  // CRT controller, 3D4h/3D5h
    kGroupAti,   // ATI extended registers, 1CEh/1CFh
    kGroupCt,    // Chips and Technologies extended registers, 3D6h/3D7h
    kGroupOak,   // Oak extended registers, 3DEh/3DFh
    kGroupAhead, // Ahead A: data at 3D0h, index = the last byte written to 3CFh
    kGroupPort,
    kGroupCount,
};

constexpr uint32_t kVramMax = 1024 * 1024;

struct PcState {
    bool poweredOn;
    PcConfig config;
    const ChipsetModel* chip; // nullptr without a super-VGA chipset
    bool interruptsEnabled;
    ScanMode mode;
    uint8_t index[kGroupCount];
    uint8_t regs[kGroupCount][256];
    uint8_t misc;        // miscellaneous output, written at 3C2h, read at 3CCh
    uint8_t palette[16]; // attribute controller palette registers, 6 bits each
    uint8_t dac[256][3]; // 6 bits each
    uint16_t vesaWindow; // window A position in 64 KB units
    uint8_t latch[4];    // graphics controller latches, loaded by every planar read
    uint32_t vramBytes;
    // Planar layout: byte a of plane p is vram[a * 4 + p], so chained and packed modes see the bytes in
    // order.
    uint8_t vram[kVramMax];
};
extern PcState g_pc;

inline void pc_power_on() {
    if (!g_pc.poweredOn) pc_reset();
}

// 0 for 256 KB of display memory, 1 for 512 KB, 2 for 1 MB: the chipsets' memory answers are given per tier.
inline int memory_tier() {
    return g_pc.config.memoryKb >= 1024 ? 2 : g_pc.config.memoryKb >= 512 ? 1 : 0;
}
