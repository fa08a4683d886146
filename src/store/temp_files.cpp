// The temporary files of the image buffers (declared in store/image.h): where they live, their names, and
// what becomes of them when TEMPDIR changes, when a load would not fit, and at the end.
#include "store/image.h"

#include <cstdint>
#include <cstring>

#include "core/console.h"
#include "core/settings.h"
#include "platform/dos.h"

namespace {

constexpr const char* kPlaneExtensions[3] = {"r8", "g8", "b8"};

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

int64_t plane_file_size(const ImageBuffer& buf, int plane) {
    const int handle = dos_open_private(plane_path(buf, plane));
    if (handle < 0) return 0;
    const int64_t size = dos_file_size(handle);
    dos_close(handle);
    return size > 0 ? size : 0;
}

} // namespace

const char* temp_file_path(const char* name) {
    const char* dir = g_images.tempDir >= 0 ? dos_temp_path(g_images.tempDir) : g_settings.tempDir;
    return build_path(dir, name, nullptr);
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
