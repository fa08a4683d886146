#include "formats/rix.h"

#include "core/arena.h"
#include "core/console.h"
#include "core/settings.h"
#include "formats/raw.h"
#include "store/file_slot.h"
#include "store/histogram_state.h"
#include "store/image.h"

namespace {

// RIX256 file, numbers little-endian:
//   0   4    signature (not examined)
//   4   2    width, at most 1024
//   6   2    height
//   8   2    not examined
//   10  768  palette: 256 x red, green, blue, 6-bit values
//   778      one palette index per pixel, top line first
constexpr uint32_t kSlotBuffer = 8192;
constexpr int32_t kRecord = 1024;
constexpr long kHeaderBytes = 10;
constexpr long kPaletteBytes = 768;
constexpr uint16_t kMaxWidth = 1024;

uint16_t le16(const uint8_t* p) {
    return static_cast<uint16_t>(p[0] | p[1] << 8);
}

// 6-bit levels scale to 8 bits; bits beyond the sixth fall off, so 64 becomes 0.
uint8_t level(uint8_t v) {
    return static_cast<uint8_t>(v << 2);
}

} // namespace

int rix_load(int argc, CommandArg* argv) {
    if (argc < 2) {
        con_print("Syntax is LOAD <filename>\r\n");
        return kOk;
    }
    if (argc > 2) warn(kWarnArgsIgnored);
    void* buffer = mem_alloc(kSlotBuffer + kRecord);
    if (!buffer) return kErrMemory;
    const int slot =
        fs_open(build_path(g_settings.picDir, argv[1].text, "VMG"), buffer, kSlotBuffer, kRecord, kReadMode);
    if (slot < 0) return kErrNotFound;
    con_print("Reading %s...\r\n", g_slots[slot].path);
    int rc = rotate_buffers();
    if (rc) return rc;
    if (fs_read(slot, kHeaderBytes) < kHeaderBytes) return kErrEof;
    const uint8_t* header = fs_current(slot);
    const uint16_t width = le16(header + 4);
    const uint16_t height = le16(header + 6);
    // An image without pixels cannot be kept in a buffer: it is refused like one that is too wide.
    if (width == 0 || width > kMaxWidth || height == 0) return kErrEmpty;
    if ((rc = image_space_check(width, height, 1))) return rc;
    if (fs_read(slot, kPaletteBytes) < kPaletteBytes) return kErrEof;
    const uint8_t* colours = fs_current(slot);
    for (int i = 0; i < 256; ++i) {
        g_palette.red[i] = level(colours[3 * i]);
        g_palette.green[i] = level(colours[3 * i + 1]);
        g_palette.blue[i] = level(colours[3 * i + 2]);
    }
    ImageBuffer& img = img_new();
    img.planes = 1;
    img.flags = kFlagMapped;
    img.width = width;
    img.height = height;
    rc = raw_copy_plane(slot, 0, true);
    if (rc) return rc;
    fs_close(slot);
    g_histogram.histogramValid = 0;
    return kOk;
}
