// Images made from raw planes on disk for the tone, histogram and grey tests, and their planes read back.
#pragma once

#include <cctype>
#include <cstdint>
#include <string>
#include <vector>

#include "core/arena.h"
#include "interp_fixture.h"
#include "store/plane_stream.h"

class PointTest : public InterpTest {
  protected:
    using Bytes = std::vector<uint8_t>;

    // One plane: a grey image; three: a colour image. The planes are loaded with RLOAD.
    void load(uint16_t width, uint16_t height, const std::vector<Bytes>& planes) {
        static const char* const kNames[3] = {"img.r8", "img.g8", "img.b8"};
        for (size_t p = 0; p < planes.size(); ++p)
            write_file(kNames[p], std::string(planes[p].begin(), planes[p].end()));
        const std::string line = "RLOAD IMG " + std::to_string(width) + " " + std::to_string(height) +
                                 (planes.size() == 1 ? " MONO" : "");
        run(line.c_str());
        ASSERT_EQ(lastResult_, 0);
    }
    void load_uniform(uint16_t width, uint16_t height, uint8_t value) {
        load(width, height, {Bytes(size_t{width} * height, value)});
    }
    // A grey image made mapped by COLOR, then given the palette entries listed (index, r, g, b).
    void load_mapped(const Bytes& indexes, const std::vector<std::vector<int>>& entries) {
        load(static_cast<uint16_t>(indexes.size()), 1, {indexes});
        run("COLOR");
        for (const std::vector<int>& e : entries) {
            g_palette.red[e[0]] = static_cast<uint8_t>(e[1]);
            g_palette.green[e[0]] = static_cast<uint8_t>(e[2]);
            g_palette.blue[e[0]] = static_cast<uint8_t>(e[3]);
        }
    }
    // Plane p of an image buffer (the current one by default), as its plane file holds it.
    Bytes plane(int p, const ImageBuffer& buf = img_new()) {
        const size_t mark = mem_mark();
        Bytes out;
        PlaneStream* s = ps_open(p, buf, kReadMode);
        if (!s) return out;
        for (uint32_t y = 0; y < buf.height; ++y) {
            if (ps_read_line(s) == 0) break;
            out.insert(out.end(), s->data, s->data + buf.width);
        }
        ps_close(s);
        mem_release(mark);
        return out;
    }
    // The name a plane file has on disk: created with a lower-case last component.
    static std::string plane_file(const ImageBuffer& buf, int p) {
        std::string path = plane_path(buf, p);
        for (char& c : path)
            c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        return path;
    }
    static bool identity_tables() {
        for (int v = 0; v < 256; ++v)
            if (g_point.red[v] != v || g_point.green[v] != v || g_point.blue[v] != v) return false;
        return true;
    }
};
