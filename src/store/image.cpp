#include "store/image.h"

#include <cstdint>
#include <cstring>
#include <utility>

#include "core/console.h"
#include "core/settings.h"
#include "platform/dos.h"
#include "store/histogram_state.h"
#include "store/point_state.h"

ImageStore g_images;
Palette g_palette;

namespace {

constexpr const char* kRoleNames[3] = {"OLD", "NEW", "TEMP"};
constexpr const char* kFileBases[3] = {"GXTEMP1", "GXTEMP2", "GXTEMP3"};
constexpr const char* kPlaneExtensions[3] = {"r8", "g8", "b8"};

void copy_header(ImageBuffer& to, const ImageBuffer& from) {
    to.flags = from.flags;
    to.planes = from.planes;
    to.width = from.width;
    to.height = from.height;
}

// Exchanges two role references; the names go back so that each name stays with its role.
void exchange_roles(ImageBuffer*& a, ImageBuffer*& b) {
    std::swap(a, b);
    std::swap(a->roleName, b->roleName);
}

int record_index(const ImageBuffer& buf) {
    return static_cast<int>(&buf - g_images.records);
}

// NEW now receives a new image: nothing of it is written yet.
void note_new_image() {
    g_images.rotated = true;
    g_images.planesWritten[record_index(img_new())] = 0;
}

} // namespace

// A directory still held is let go (and one of the process's own removed): start-up holds none.
void images_reset() {
    dos_temp_release(g_images.tempDir);
    g_images = ImageStore{};
    for (int i = 0; i < 3; ++i) {
        g_images.records[i].roleName = kRoleNames[i];
        g_images.records[i].fileBase = kFileBases[i];
    }
    g_images.old_ = &g_images.records[0];
    g_images.new_ = &g_images.records[1];
    g_images.temp = &g_images.records[2];
    g_images.tempDir = -1;
}

void palette_reset() {
    for (int i = 0; i < 256; ++i) {
        g_palette.red[i] = static_cast<uint8_t>(i);
        g_palette.green[i] = static_cast<uint8_t>(i);
        g_palette.blue[i] = static_cast<uint8_t>(i);
    }
}

int rotate_buffers() {
    if (g_point.transformPending) return kErrPending;
    g_histogram.histogramValid = 0;
    exchange_roles(g_images.old_, g_images.new_);
    copy_header(img_new(), img_old());
    note_new_image();
    return 0;
}

int swap_new_temp() {
    exchange_roles(g_images.new_, g_images.temp);
    copy_header(img_new(), img_temp());
    note_new_image();
    return 0;
}

namespace {

int64_t plane_file_size(const ImageBuffer& buf, int plane) {
    const int handle = dos_open_private(plane_path(buf, plane));
    if (handle < 0) return 0;
    const int64_t size = dos_file_size(handle);
    dos_close(handle);
    return size > 0 ? size : 0;
}

} // namespace

// The image goes into OLD's record before the rotation and into NEW's after it, and its files replace that
// record's. A file system that cannot say how much is free is not second-guessed.
int image_space_check(uint32_t width, uint32_t height, int planes) {
    const char* dir = g_images.tempDir >= 0 ? dos_temp_path(g_images.tempDir) : g_settings.tempDir;
    int64_t room = dos_free_space(dir);
    if (room < 0) return kOk;
    const ImageBuffer& target = g_images.rotated ? img_new() : img_old();
    for (int plane = 0; plane < 3; ++plane)
        room += plane_file_size(target, plane);
    const int64_t needed = int64_t{width} * height * planes;
    if (needed <= room) return kOk;
    constexpr int64_t kKilobyte = 1024;
    const auto kilobytes = [](int64_t bytes) {
        const int64_t k = (bytes + kKilobyte - 1) / kKilobyte;
        return static_cast<uint32_t>(k > UINT32_MAX ? UINT32_MAX : k);
    };
    con_print("The image needs %lu KB for its temporary files, and %s has %lu KB free.\r\n",
              kilobytes(needed), dir[0] ? dir : dos_current_directory(), kilobytes(room));
    return kErrFileIo;
}

bool images_command_begin() {
    const bool enclosing = g_images.rotated;
    g_images.rotated = false;
    return enclosing;
}

void images_plane_written(const ImageBuffer& buf, int plane) {
    const int index = record_index(buf);
    if (index >= 0 && index < 3 && plane >= 0 && plane < 3) g_images.planesWritten[index] |= 1u << plane;
}

// The current image changes, so a histogram kept for it no longer holds.
void swap_old_new() {
    exchange_roles(g_images.old_, g_images.new_);
    g_histogram.histogramValid = 0;
}

int same_geometry() {
    const ImageBuffer& a = img_old();
    const ImageBuffer& b = img_new();
    if (a.width == b.width && a.height == b.height && a.planes == b.planes &&
        (a.flags & kFlagBottomUp) == (b.flags & kFlagBottomUp))
        return 1;
    con_print("To perform this operation, images in both buffers must be of same\r\n");
    con_print("size, depth, and raster direction.  Use CLIP, RESCALE, REVERSE, GRAY\r\n");
    con_print("and/or COLOR as necessary to accomplish this.\r\n");
    return 0;
}

// Sizes are unsigned: a width of 40000 must not list as a negative number.
void list_buffers() {
    con_print("Buffer      Size           Type     Raster\r\n");
    for (const ImageBuffer& b : g_images.records) {
        con_print("%-8.8s    ", b.roleName);
        if (b.planes == 0) {
            con_print("<EMPTY>\r\n");
            continue;
        }
        const char* type = (b.flags & kFlagMapped) ? "Mapped" : b.planes == 1 ? "Mono" : "Color";
        const char* raster = (b.flags & kFlagBottomUp) ? "Bottom-up" : "Top-down";
        con_print("%-4u x %-4u    %-9.9s%s\r\n", b.width, b.height, type, raster);
    }
}

const char* temp_file_path(const char* name) {
    const char* dir = g_images.tempDir >= 0 ? dos_temp_path(g_images.tempDir) : g_settings.tempDir;
    return build_path(dir, name, nullptr);
}

namespace {

// The name is the record's base and the plane's extension in lower case, as the files are made. Plain
// character work only: the end of the program may run this from a signal handler.
struct PlaneName {
    char text[16];
};

PlaneName plane_name(const ImageBuffer& buf, int plane) {
    PlaneName name{};
    size_t n = 0;
    for (const char* p = buf.fileBase; *p && n < 8; ++p)
        name.text[n++] = *p >= 'A' && *p <= 'Z' ? static_cast<char>(*p - 'A' + 'a') : *p;
    name.text[n++] = '.';
    std::memcpy(name.text + n, kPlaneExtensions[plane], 3);
    return name;
}

void print_unwritable(const char* dir) {
    con_print("Temporary files cannot be written in %s.\r\n", dir[0] ? dir : dos_current_directory());
}

void print_in_use(int temp) {
    if (!dos_temp_shared(temp))
        con_print("Temporary files GXTEMP1..3 are in use; using new ones in %s instead.\r\n",
                  dos_temp_path(temp));
}

// The plane files that the images use; returns their count.
int image_files(PlaneName (&names)[9]) {
    int count = 0;
    for (const ImageBuffer& b : g_images.records)
        for (int plane = 0; plane < b.planes && plane < 3; ++plane)
            names[count++] = plane_name(b, plane);
    return count;
}

// The plane files of every image move into the other directory, or none does.
bool move_images(int from, int to) {
    PlaneName names[9];
    const int count = image_files(names);
    for (int i = 0; i < count; ++i) {
        if (dos_temp_move(from, to, names[i].text) == 0) continue;
        while (i-- > 0)
            (void)dos_temp_move(to, from, names[i].text);
        return false;
    }
    return true;
}

// What the images do not use: planes of empty buffers and beyond an image's planes, and the pass file.
void delete_unused_files() {
    for (const ImageBuffer& b : g_images.records)
        for (int plane = b.planes; plane < 3; ++plane)
            dos_delete_private(plane_path(b, plane));
    dos_delete_private(temp_file_path(kPassFileName));
}

// A plane file the failed command did not write still holds an older image: it is emptied, so that its
// lines read as zeros.
void empty_plane(const ImageBuffer& buf, int plane) {
    const int handle = dos_create_private(plane_path(buf, plane));
    if (handle > 0) dos_close(handle);
}

} // namespace

void images_command_end(bool enclosing, bool failed) {
    if (failed && g_images.rotated) {
        ImageBuffer& made = img_new();
        const uint8_t written = g_images.planesWritten[record_index(made)];
        if (written == 0) {
            copy_header(made, ImageBuffer{});
            for (int plane = 0; plane < 3; ++plane)
                dos_delete_private(plane_path(made, plane));
        } else {
            for (int plane = 0; plane < made.planes && plane < 3; ++plane)
                if (!(written & (1u << plane))) empty_plane(made, plane);
        }
    }
    g_images.rotated = enclosing;
}

const char* plane_path(const ImageBuffer& buf, int plane) {
    if (plane < 0 || plane > 2) return "";
    return temp_file_path(plane_name(buf, plane).text);
}

// "Where" is said in full, the current directory too, as the user may not know where gradix was started.
void images_claim_files() {
    g_images.tempDir = dos_temp_claim(g_settings.tempDir);
    if (g_images.tempDir < 0) {
        print_unwritable(g_settings.tempDir);
        return;
    }
    print_in_use(g_images.tempDir);
}

int images_move_temp_dir(const char* previous) {
    const int old = g_images.tempDir;
    if (old >= 0 && std::strcmp(previous, g_settings.tempDir) == 0) return kOk;
    const int fresh = dos_temp_claim(g_settings.tempDir);
    if (fresh < 0) {
        print_unwritable(g_settings.tempDir);
        std::strcpy(g_settings.tempDir, previous);
        return kErrFileIo;
    }
    if (old >= 0) {
        if (!move_images(old, fresh)) {
            con_print("The images cannot be moved to %s.\r\n", g_settings.tempDir);
            dos_temp_release(fresh);
            std::strcpy(g_settings.tempDir, previous);
            return kErrFileIo;
        }
        delete_unused_files();
        dos_temp_release(old);
    }
    g_images.tempDir = fresh;
    print_in_use(fresh);
    return kOk;
}

// LEAVETEMPS keeps the shared plane files for the next run; the pass file and a directory of this process's
// own always go, since no later run would look for them.
void images_delete_files() {
    const bool keepPlanes =
        g_settings.leaveTemps && (g_images.tempDir < 0 || dos_temp_shared(g_images.tempDir));
    if (!keepPlanes)
        for (const ImageBuffer& b : g_images.records)
            for (int plane = 0; plane < 3; ++plane)
                dos_delete_private(plane_path(b, plane));
    dos_delete_private(temp_file_path(kPassFileName));
    dos_temp_release(g_images.tempDir);
    g_images.tempDir = -1;
}
