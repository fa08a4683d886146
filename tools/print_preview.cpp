// Renders a PaintJet or LaserJet job, as PRINT writes it, to a PNG picture with one picture pixel per printer
// dot, so that a job can be looked at before it goes to paper.
//
//   print_preview JOB PICTURE.png
//
// The job's escape sequences are read as the printers read them: the raster width (ESC *r#S), the number of
// planes (ESC *r#U: 3 on the PaintJet, 1 when not given), raster transfers ESC *b#V (a plane, more follow)
// and ESC *b#W (the last plane of a dot row). A PaintJet dot is the colour of its three plane bits (red,
// green, blue; all clear black, all set white); a LaserJet dot is black when its bit is set. The picture is
// as wide as the raster width, or as the widest dot row when no width is given; the dot rows of every raster
// (and of every job, when a file collected several) follow each other down the picture. Settings that do not
// change the dots (resolution, margins, the page position) are read and passed over.
#include <png.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

constexpr int kEsc = 27;

struct DotRow {
    std::vector<uint8_t> planes[3];
    int planeCount = 0;
};

struct Job {
    std::vector<uint8_t> bytes;
    size_t pos = 0;
    int planes = 1;       // of the raster being read
    long rasterWidth = 0; // dots, 0 when not given
    long resolution = 0;
    bool colour = false; // a job with three planes was met
    std::vector<DotRow> rows;
    DotRow current;
    std::string error;
};

bool fail(Job& job, const std::string& why) {
    if (job.error.empty()) job.error = why + " at offset " + std::to_string(job.pos);
    return false;
}

bool read_file(const char* path, std::vector<uint8_t>& bytes) {
    FILE* f = std::fopen(path, "rb");
    if (!f) return false;
    uint8_t chunk[65536];
    size_t n = 0;
    while ((n = std::fread(chunk, 1, sizeof chunk, f)) > 0)
        bytes.insert(bytes.end(), chunk, chunk + n);
    const bool ok = !std::ferror(f);
    std::fclose(f);
    return ok;
}

// A transfer's data follows its command letter directly.
bool transfer(Job& job, long count, bool lastPlane) {
    if (count < 0 || static_cast<size_t>(count) > job.bytes.size() - job.pos)
        return fail(job, "raster transfer runs past the end of the job");
    if (job.current.planeCount == job.planes)
        return fail(job, "more planes in a dot row than the raster has");
    std::vector<uint8_t>& plane = job.current.planes[job.current.planeCount++];
    plane.assign(job.bytes.begin() + static_cast<long>(job.pos),
                 job.bytes.begin() + static_cast<long>(job.pos) + count);
    job.pos += static_cast<size_t>(count);
    if (!lastPlane) return true;
    job.rows.push_back(job.current); // planes not sent are blank, as the printer takes them
    job.current = DotRow{};
    return true;
}

// One parameter of a sequence: family (& or *), group letter, parameter letter in upper case, value.
bool command(Job& job, char family, char group, char letter, long value) {
    const std::string key{family, group, letter};
    if (key == "*bV" || key == "*bW") return transfer(job, value, letter == 'W');
    if (key == "*rS") {
        job.rasterWidth = value;
        return true;
    }
    if (key == "*rU") {
        if (value != 1 && value != 3) return fail(job, "only 1 or 3 planes are understood");
        job.planes = static_cast<int>(value);
        job.colour = job.colour || value == 3;
        return true;
    }
    if (key == "*bM") return value == 0 ? true : fail(job, "compressed raster data is not understood");
    if (key == "*tR") {
        job.resolution = value;
        return true;
    }
    if (key == "*rA" || key == "*rB" || key == "&kW" || key == "&aY" || key == "&aX" || key == "&lE" ||
        key == "&lO" || key == "&sC")
        return true;
    return fail(job, "unknown escape sequence ESC " + key);
}

// ESC, a family character, a group letter, then value-letter pairs; a lower-case letter combines the next
// pair into the same sequence, an upper-case one ends it.
bool sequence(Job& job) {
    const std::vector<uint8_t>& b = job.bytes;
    if (job.pos >= b.size()) return fail(job, "escape at the end of the job");
    const char family = static_cast<char>(b[job.pos++]);
    if (family == 'E') {
        job.planes = 1;
        job.rasterWidth = 0;
        return true;
    }
    if (family == '9') return true;
    if (family != '&' && family != '*') return fail(job, "unknown escape sequence");
    if (job.pos >= b.size()) return fail(job, "escape sequence cut short");
    const char group = static_cast<char>(b[job.pos++]);
    for (;;) {
        bool negative = false;
        if (job.pos < b.size() && (b[job.pos] == '-' || b[job.pos] == '+')) negative = b[job.pos++] == '-';
        long value = 0;
        while (job.pos < b.size() && b[job.pos] >= '0' && b[job.pos] <= '9') {
            value = value * 10 + (b[job.pos++] - '0');
            if (value > 1000000) return fail(job, "value out of range");
        }
        if (job.pos >= b.size()) return fail(job, "escape sequence cut short");
        const char letter = static_cast<char>(b[job.pos++]);
        const bool more = letter >= 'a' && letter <= 'z';
        if (!more && (letter < 'A' || letter > 'Z')) return fail(job, "malformed escape sequence");
        const char upper = more ? static_cast<char>(letter - 'a' + 'A') : letter;
        if (!command(job, family, group, upper, negative ? -value : value)) return false;
        if (!more) return true;
    }
}

bool parse(Job& job) {
    while (job.pos < job.bytes.size()) {
        const uint8_t c = job.bytes[job.pos++];
        if (c == kEsc) {
            if (!sequence(job)) return false;
            continue;
        }
        if (c == '\r' || c == '\n' || c == '\f') continue;
        --job.pos;
        return fail(job, "text outside an escape sequence");
    }
    if (job.current.planeCount > 0) return fail(job, "the last dot row is not finished");
    if (job.rows.empty()) return fail(job, "no raster data");
    return true;
}

size_t picture_width(const Job& job) {
    if (job.rasterWidth > 0) return static_cast<size_t>(job.rasterWidth);
    size_t bytes = 0;
    for (const DotRow& row : job.rows)
        for (int p = 0; p < row.planeCount; ++p)
            bytes = std::max(bytes, row.planes[p].size());
    return bytes * 8;
}

bool dot_bit(const DotRow& row, int plane, size_t x) {
    if (plane >= row.planeCount || x / 8 >= row.planes[plane].size()) return false;
    return row.planes[plane][x / 8] & (0x80 >> (x % 8));
}

void paint_row(const Job& job, const DotRow& row, uint8_t* out, size_t width) {
    for (size_t x = 0; x < width; ++x) {
        uint8_t* px = out + 3 * x;
        if (!job.colour) {
            const uint8_t level = dot_bit(row, 0, x) ? 0 : 255;
            px[0] = px[1] = px[2] = level;
            continue;
        }
        for (int p = 0; p < 3; ++p)
            px[p] = dot_bit(row, p, x) ? 255 : 0;
    }
}

bool write_png(const char* path, const Job& job, size_t width) {
    FILE* f = std::fopen(path, "wb");
    if (!f) return false;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    if (!info || setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        std::fclose(f);
        return false;
    }
    png_init_io(png, f);
    png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(job.rows.size()), 8,
                 PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    std::vector<uint8_t> line(3 * width);
    for (const DotRow& row : job.rows) {
        paint_row(job, row, line.data(), width);
        png_write_row(png, line.data());
    }
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return std::fclose(f) == 0;
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: print_preview JOB PICTURE.png\n");
        return 2;
    }
    Job job;
    if (!read_file(argv[1], job.bytes)) {
        std::fprintf(stderr, "print_preview: cannot read %s\n", argv[1]);
        return 1;
    }
    if (!parse(job)) {
        std::fprintf(stderr, "print_preview: %s: %s\n", argv[1], job.error.c_str());
        return 1;
    }
    const size_t width = picture_width(job);
    if (width == 0 || width > 100000) {
        std::fprintf(stderr, "print_preview: %s: no usable raster width\n", argv[1]);
        return 1;
    }
    if (!write_png(argv[2], job, width)) {
        std::fprintf(stderr, "print_preview: cannot write %s\n", argv[2]);
        return 1;
    }
    std::printf("%s job: %zu x %zu dots at %ld dpi\n", job.colour ? "PaintJet" : "LaserJet", width,
                job.rows.size(), job.resolution);
    return 0;
}
