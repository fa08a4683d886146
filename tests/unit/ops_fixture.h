// Shared by the image operation tests: images loaded from raw planes written on the spot, the planes of the
// current image read back, and a few references computed another way (netpbm for turns and flips).
#pragma once

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "interp_fixture.h"
#include "store/image.h"

namespace ops_test {

using Bytes = std::vector<uint8_t>;

// An image as the tests see it: its header and the bytes of each plane in storage order.
struct Picture {
    uint16_t width = 0;
    uint16_t height = 0;
    uint8_t flags = 0;
    std::vector<Bytes> planes;
    bool operator==(const Picture&) const = default;
};

inline Bytes read_file(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline void write_bytes(const std::string& path, const Bytes& bytes) {
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

inline Bytes random_bytes(size_t n, unsigned seed) {
    std::mt19937 gen(seed);
    std::uniform_int_distribution<int> byte(0, 255);
    Bytes b(n);
    for (uint8_t& v : b)
        v = static_cast<uint8_t>(byte(gen));
    return b;
}

inline Picture random_picture(uint16_t w, uint16_t h, int planes, unsigned seed) {
    Picture p{w, h, 0, {}};
    for (int i = 0; i < planes; ++i)
        p.planes.push_back(random_bytes(size_t{w} * h, seed + i));
    return p;
}

// Reads a binary PGM as netpbm writes it (no comments); empty when the file is not one.
inline Bytes read_pgm(const std::string& path, int* w, int* h) {
    const Bytes all = read_file(path);
    const std::string head(all.begin(), all.begin() + static_cast<long>(std::min<size_t>(all.size(), 64)));
    int maxval = 0;
    int used = 0;
    if (std::sscanf(head.c_str(), "P5 %d %d %d%n", w, h, &maxval, &used) != 3 ||
        used + 1 > static_cast<int>(all.size()))
        return {};
    return Bytes(all.begin() + used + 1, all.end());
}

// A plane put through a netpbm program: pamflip with the given option.
inline Bytes pamflip(const Bytes& plane, int w, int h, const char* option, int* outW, int* outH) {
    std::string header = "P5\n" + std::to_string(w) + " " + std::to_string(h) + "\n255\n";
    Bytes file(header.begin(), header.end());
    file.insert(file.end(), plane.begin(), plane.end());
    write_bytes("ref_in.pgm", file);
    const std::string cmd = std::string("pamflip ") + option + " ref_in.pgm > ref_out.pgm 2>/dev/null";
    if (std::system(cmd.c_str()) != 0) return {};
    return read_pgm("ref_out.pgm", outW, outH);
}

class OpsTest : public InterpTest {
  protected:
    // Writes the planes as IMG.R8, IMG.G8, IMG.B8 and loads them as the current image (top-down); a set flag
    // for bottom-up or mapped is then given to the header, as a loader of such images would.
    void load(const Picture& p) {
        static constexpr const char* kNames[] = {"IMG.R8", "IMG.G8", "IMG.B8"};
        for (size_t i = 0; i < p.planes.size(); ++i)
            write_bytes(kNames[i], p.planes[i]);
        const std::string line = "rload img " + std::to_string(p.width) + " " + std::to_string(p.height) +
                                 (p.planes.size() == 1 ? " mono" : " color");
        run(line.c_str());
        ASSERT_EQ(lastResult_, 0) << line;
        img_new().flags = p.flags;
    }
    // Plane files are created with their names in lower case.
    static Picture picture_of(const ImageBuffer& b) {
        Picture p{b.width, b.height, b.flags, {}};
        for (int i = 0; i < b.planes; ++i) {
            std::string path = plane_path(b, i);
            for (size_t k = path.rfind('/') + 1; k < path.size(); ++k)
                path[k] = static_cast<char>(std::tolower(static_cast<unsigned char>(path[k])));
            p.planes.push_back(read_file(path));
        }
        return p;
    }
    static Picture current() { return picture_of(img_new()); }
    static Picture previous() { return picture_of(img_old()); }
};

} // namespace ops_test
