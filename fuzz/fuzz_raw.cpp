// Fuzz target of the readers of headerless planes: RLOAD, one file per plane, and LOAD with FILEFORMAT IP,
// all planes in one file. Neither file says how large the picture is, so the input begins with what the
// command line gives: width and height (16-bit, little-endian) and a byte of choices; the rest is the file.
#include "fuzz_load.h"

namespace {

constexpr size_t kHeader = 5;
constexpr uint8_t kMono = 0x01;     // one plane instead of three
constexpr uint8_t kNoBlue = 0x02;   // RLOAD finds no B8 file
constexpr uint8_t kNegative = 0x04; // the width is typed as a negative number

// The three plane files of RLOAD are thirds of the body, so their lengths differ and their ends fall
// anywhere.
void write_planes(const uint8_t* body, size_t size, bool withBlue) {
    const size_t third = size / 3;
    fuzz_write("in.r8", body, third);
    fuzz_write("in.g8", body + third, third);
    std::filesystem::remove("in.b8");
    if (withBlue) fuzz_write("in.b8", body + 2 * third, size - 2 * third);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < kHeader) return 0;
    const int width = data[0] | data[1] << 8;
    const int height = data[2] | data[3] << 8;
    const uint8_t choices = data[4];
    const char* planes = (choices & kMono) ? "MONO" : "COLOR";
    const char* sign = (choices & kNegative) ? "-" : "";
    const uint8_t* body = data + kHeader;
    const size_t bodySize = size - kHeader;
    char line[64];

    fuzz_start();
    fuzz_reset();
    write_planes(body, bodySize, !(choices & kNoBlue));
    std::snprintf(line, sizeof line, "RLOAD IN %s%d %d %s", sign, width, height, planes);
    fuzz_command(line);

    fuzz_reset();
    std::strcpy(g_settings.fileFormat, "IP");
    fuzz_write("in.ip", body, bodySize);
    std::snprintf(line, sizeof line, "LOAD IN %s%d %d %s", sign, width, height, planes);
    fuzz_command(line);
    return 0;
}
