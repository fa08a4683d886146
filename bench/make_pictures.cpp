// Writes the deterministic pictures of the benchmarks for one size N into a directory:
//   COLN.PPM   colour photograph-like picture (gradients, rings, edges, mild noise)
//   GREYN.PGM  its grey version
//   MAPN.PPM   the colour picture reduced to a fixed 6 x 7 x 6 colour cube (at most 252 colours, for GIF)
//   COLN.R8/.G8/.B8, GREYN.R8  the same pixels as raw planes, one byte per pixel, line after line
//   make_pictures DIRECTORY SIZE
// The same size always gives the same bytes, so the cache can be trusted across runs.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

struct Picture {
    uint32_t size;
    std::vector<uint8_t> r, g, b, grey, mapR, mapG, mapB;
};

uint8_t clamp_byte(int v) {
    return static_cast<uint8_t>(v < 0 ? 0 : v > 255 ? 255 : v);
}

// A small integer hash: noise that does not depend on the library's random generator.
uint32_t mix(uint32_t x, uint32_t y) {
    uint32_t h = x * 0x9E3779B1u ^ (y + 0x7F4A7C15u) * 0x85EBCA77u;
    h ^= h >> 15;
    h *= 0xC2B2AE3Du;
    return h ^ (h >> 13);
}

uint8_t cube_level(uint8_t v, int levels) {
    const int step = v * (levels - 1) + 127;
    return static_cast<uint8_t>(step / 255 * 255 / (levels - 1));
}

void fill(Picture& p) {
    const size_t n = size_t{p.size} * p.size;
    for (auto* v : {&p.r, &p.g, &p.b, &p.grey, &p.mapR, &p.mapG, &p.mapB})
        v->resize(n);
    const int64_t s = p.size;
    for (int64_t y = 0; y < s; ++y) {
        for (int64_t x = 0; x < s; ++x) {
            const size_t i = static_cast<size_t>(y * s + x);
            // Rings around two centres, scaled with the picture so both sizes look alike.
            const int64_t dx = x - s / 3, dy = y - s / 2, ex = x - 3 * s / 4, ey = y - s / 4;
            const int ring = static_cast<int>(((dx * dx + dy * dy) * 64 / (s * s / 16)) % 64);
            const int disc = (ex * ex + ey * ey) * 36 < s * s ? 60 : 0;
            const int noise =
                static_cast<int>(mix(static_cast<uint32_t>(x), static_cast<uint32_t>(y)) % 25) - 12;
            const int gx = static_cast<int>(x * 255 / s), gy = static_cast<int>(y * 255 / s);
            p.r[i] = clamp_byte(gx / 2 + ring * 2 + disc + noise);
            p.g[i] = clamp_byte(gy / 2 + 64 - ring + disc / 2 + noise);
            p.b[i] = clamp_byte(255 - (gx + gy) / 3 + (ring & 16) * 3 - disc + noise);
            p.grey[i] = clamp_byte((p.r[i] * 77 + p.g[i] * 150 + p.b[i] * 29) >> 8);
            p.mapR[i] = cube_level(p.r[i], 6);
            p.mapG[i] = cube_level(p.g[i], 7);
            p.mapB[i] = cube_level(p.b[i], 6);
        }
    }
}

bool write_file(const std::string& path, const std::string& header, const std::vector<const uint8_t*>& planes,
                size_t lineBytes, uint32_t lines) {
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return false;
    std::fwrite(header.data(), 1, header.size(), f);
    std::vector<uint8_t> line(lineBytes * planes.size());
    for (uint32_t y = 0; y < lines; ++y) {
        for (size_t x = 0; x < lineBytes; ++x)
            for (size_t c = 0; c < planes.size(); ++c)
                line[x * planes.size() + c] = planes[c][y * lineBytes + x];
        std::fwrite(line.data(), 1, line.size(), f);
    }
    return std::fclose(f) == 0;
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: make_pictures DIRECTORY SIZE\n");
        return 2;
    }
    Picture p;
    p.size = static_cast<uint32_t>(std::strtoul(argv[2], nullptr, 10));
    if (p.size < 16 || p.size > 65535) {
        std::fprintf(stderr, "size must be 16 to 65535\n");
        return 2;
    }
    fill(p);
    const std::string dir = std::string(argv[1]) + "/";
    const std::string n = argv[2];
    const std::string head = " " + n + " " + n + "\n255\n";
    const uint32_t s = p.size;
    bool ok = write_file(dir + "COL" + n + ".PPM", "P6" + head, {p.r.data(), p.g.data(), p.b.data()}, s, s) &&
              write_file(dir + "GREY" + n + ".PGM", "P5" + head, {p.grey.data()}, s, s) &&
              write_file(dir + "MAP" + n + ".PPM", "P6" + head, {p.mapR.data(), p.mapG.data(), p.mapB.data()},
                         s, s) &&
              write_file(dir + "COL" + n + ".R8", "", {p.r.data()}, s, s) &&
              write_file(dir + "COL" + n + ".G8", "", {p.g.data()}, s, s) &&
              write_file(dir + "COL" + n + ".B8", "", {p.b.data()}, s, s) &&
              write_file(dir + "GREY" + n + ".R8", "", {p.grey.data()}, s, s);
    if (!ok) std::fprintf(stderr, "cannot write the pictures into %s\n", argv[1]);
    return ok ? 0 : 1;
}
