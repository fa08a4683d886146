#include "formats/rix.h"

#include <cstring>

#include "store/file_slot.h"

namespace {

// RIX256 file, numbers little-endian:
//   0   4    signature (not examined)
//   4   2    width, at most 1024
//   6   2    height
//   8   2    not examined
//   10  768  palette: 256 x red, green, blue, 6-bit values
//   778      one palette index per pixel, top line first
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

// An image without pixels cannot be kept in a buffer: it is refused like one that is too wide.
int rix_read_header(LoadJob& job) {
    const int slot = job.slots[0];
    if (fs_read(slot, kHeaderBytes) < kHeaderBytes) return kErrEof;
    const uint8_t* header = fs_current(slot);
    const uint16_t width = le16(header + 4);
    const uint16_t height = le16(header + 6);
    if (width == 0 || width > kMaxWidth || height == 0) return kErrEmpty;
    if (fs_read(slot, kPaletteBytes) < kPaletteBytes) return kErrEof;
    const uint8_t* colours = fs_current(slot);
    for (int i = 0; i < 256; ++i) {
        job.palette.red[i] = level(colours[3 * i]);
        job.palette.green[i] = level(colours[3 * i + 1]);
        job.palette.blue[i] = level(colours[3 * i + 2]);
    }
    job.newPalette = true;
    job.header = ImageHeader{width, height, 1, kFlagMapped};
    return kOk;
}

int rix_read_row(LoadJob& job, uint8_t* const* lines) {
    const int slot = job.slots[0];
    const long width = job.header.width;
    if (fs_read(slot, width) < width) return kErrEof;
    std::memcpy(lines[0], fs_current(slot), static_cast<size_t>(width));
    return kOk;
}
