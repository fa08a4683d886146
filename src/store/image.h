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
    int tempDir; // the directory held for the temporary files (dos_temp_claim), -1 while none is
    // What the running command has done to the buffers: whether it rotated them, and which plane files of
    // each record (storage order, a bit a plane) it has opened for writing since the record became NEW.
    bool rotated;
    uint8_t planesWritten[3];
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

// Marks a command's start (returns what the enclosing command had noted, for images_command_end) and its
// end. A command that failed after a rotation leaves in NEW only what it wrote: planes it wrote hold their
// rows so far (the rest reads as zeros, as for a cut file), planes it did not write become empty files, and
// a NEW it wrote nothing into is empty. The previous image stays in OLD, where UNDO finds it.
bool images_command_begin();
void images_command_end(bool enclosing, bool failed);
void images_plane_written(const ImageBuffer& buf, int plane); // a write stream was opened on the plane

// Before a load writes an image of this size (planes of width x height bytes): 0 when its plane files fit
// the free space of the temporary directory, counting as free the files of the buffer it will replace;
// else 3 after a message saying how much it needs and where. A load calls it where it learns the size, so
// that a header declaring a huge picture costs nothing.
[[nodiscard]] int image_space_check(uint32_t width, uint32_t height, int planes);

[[nodiscard]] int rotate_buffers();
[[nodiscard]] int swap_new_temp();
void swap_old_new(); // roles only, headers stay with their records (UNDO)
int same_geometry();
void list_buffers();

// The temporary files live in the directory held for them, named exactly (gxtemp1.r8 ... gxtemp3.b8, and the
// GIF pass file); until one is held, in TEMPDIR as it stands.
constexpr const char* kPassFileName = "intpass0.tmp";
const char* plane_path(const ImageBuffer& buf, int plane); // plane 0..2, else ""
const char* temp_file_path(const char* name);

// Takes the directory for the temporary files from TEMPDIR at start: the names shared by the instances, or a
// directory of this process's own when another process holds them (said so), or none when nothing can be
// written there (said so as well; every image command then fails).
void images_claim_files();
// After TEMPDIR changed from previous: takes the new directory and moves the plane files of every image
// there, so the images stay usable and nothing is left in the old one. 0, or 3 with a message when the new
// directory cannot be used or the files cannot go there; TEMPDIR then goes back to previous and nothing
// moves.
[[nodiscard]] int images_move_temp_dir(const char* previous);
// At the end, also from a signal handler: removes every temporary file of this process, except the shared
// plane files while LEAVETEMPS is set.
void images_delete_files();
