// Powering on the emulated PC as GX_ADAPTER describes it.
#include "platform/pc/machine.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/dos.h"
#include "platform/pc/bios.h"
#include "platform/pc/chipsets.h"

PcState g_pc;

namespace {

constexpr const char* kDefaultAdapter = "svga1:1024+hicolor";

struct KindName {
    const char* name;
    AdapterKind kind;
    uint16_t memoryKb;
};
// Longer names first, so "ega64" is not read as "ega".
constexpr KindName kKinds[] = {
    {"mono", AdapterKind::kMono, 4}, {"cga", AdapterKind::kCga, 16},  {"ega64", AdapterKind::kEga, 64},
    {"ega", AdapterKind::kEga, 256}, {"vga", AdapterKind::kVga, 256}, {"svga", AdapterKind::kVga, 1024},
};

// "svgaN[:KB][+hicolor]"; the memory and the DAC only where a super VGA has them.
int parse(const char* setting, PcConfig& out) {
    const KindName* kind = nullptr;
    for (const KindName& k : kKinds) {
        if (std::strncmp(setting, k.name, std::strlen(k.name)) != 0) continue;
        kind = &k;
        break;
    }
    if (!kind) return -1;
    const char* p = setting + std::strlen(kind->name);
    out = PcConfig{kind->kind, 0, kind->memoryKb, false};
    if (std::strcmp(kind->name, "svga") != 0) return *p ? -1 : 0;
    char* end;
    const long chipset = std::strtol(p, &end, 10);
    if (end == p || chipset < 1 || chipset > 17) return -1;
    out.chipset = static_cast<uint8_t>(chipset);
    p = end;
    if (*p == ':') {
        const long kb = std::strtol(p + 1, &end, 10);
        if (kb != 256 && kb != 512 && kb != 1024) return -1;
        out.memoryKb = static_cast<uint16_t>(kb);
        p = end;
    }
    if (std::strcmp(p, "+hicolor") == 0) {
        out.hicolor = true;
        p += 8;
    }
    return *p ? -1 : 0;
}

// CGA memory is 16 KB, seen here as plane 0 of a 64 KB planar store; a monochrome adapter's 4 KB is never
// drawn on.
void power_on(const PcConfig& config) {
    std::memset(&g_pc, 0, sizeof g_pc);
    g_pc.poweredOn = true;
    g_pc.config = config;
    g_pc.chip = chipset_model(config.chipset);
    g_pc.interruptsEnabled = true;
    g_pc.vramBytes = config.kind == AdapterKind::kCga ? 64u * 1024 : uint32_t{config.memoryKb} * 1024;
    bios_set_mode(config.kind == AdapterKind::kMono ? 0x07 : 0x03, 0);
}

} // namespace

int pc_configure(const char* setting) {
    PcConfig config;
    if (parse(setting, config) != 0) return -1;
    power_on(config);
    return 0;
}

// A value that cannot be read is reported on standard error, which console text never uses, and the default
// machine is built instead.
void pc_reset() {
    const char* setting = dos_getenv("GX_ADAPTER");
    if (setting && *setting && pc_configure(setting) == 0) return;
    if (setting && *setting)
        std::fprintf(stderr, "gradix: GX_ADAPTER \"%s\" not understood; using %s\n", setting,
                     kDefaultAdapter);
    pc_configure(kDefaultAdapter);
}
