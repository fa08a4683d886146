// The three image buffers, their roles, and the one palette.
#pragma once

#include <cstdint>

#include "store/file_slot.h"

// Widths and heights live in 16-bit fields of the image header, so no plane line can be longer.
constexpr uint32_t kMaxImageSide = 65535;

constexpr uint8_t kFlagBottomUp = 0x01;
constexpr uint8_t kFlagMapped = 0x02;

struct ImageBuffer {
    const char* roleName; // "OLD", "NEW" or "TEMP": the role this record plays now
    const char* fileBase; // base name of its plane files, fixed for the record's life
    uint8_t flags;
    uint8_t planes; // 0 empty, 1 grey or mapped, 3 colour
    uint16_t width;
    uint16_t height;
};

struct ImageStore {
    ImageBuffer records[3]; // storage order: created as OLD, NEW, TEMP
    ImageBuffer* old_;
    ImageBuffer* new_;
    ImageBuffer* temp;
    char fileBases[3][24]; // GXTEMP1..3, or names of this process's own when those are in use
    int lockHandle;        // held while this process owns GXTEMP1..3 in lockPath's directory; -1 when not
    char lockPath[kPathMax];
};
extern ImageStore g_images;
void images_reset();

struct Palette {
    uint8_t red[256];
    uint8_t green[256];
    uint8_t blue[256];
};
extern Palette g_palette;
void palette_reset(); // the grey ramp

inline ImageBuffer& img_old() {
    return *g_images.old_;
}
inline ImageBuffer& img_new() {
    return *g_images.new_;
}
inline ImageBuffer& img_temp() {
    return *g_images.temp;
}

[[nodiscard]] int rotate_buffers();
[[nodiscard]] int swap_new_temp();
void swap_old_new(); // roles only, headers stay with their records (UNDO)
int same_geometry();
void list_buffers();

// Path of plane p (0..2) of a buffer in TEMPDIR.
const char* plane_path(const ImageBuffer& buf, int plane);
// Chooses the plane file names at start: the shared names, or our own when another process holds them.
void images_claim_files();
void images_delete_files(); // at the end; the shared names survive while LEAVETEMPS is set
