// Shared by the GIF tests: a fresh run per test, GIF files built byte by byte, and a strict reading of the
// code stream of a written file.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "format_support.h"
#include "formats/gif.h"

namespace gif_test {

using format_test::Bytes;
using format_test::read_file;
using format_test::write_file;

class GifTest : public format_test::FormatTest {
  protected:
    // A one-plane picture as a raw plane file loaded into NEW (grey, top-down).
    void load_plane(const Bytes& pixels, int width, int height) {
        write_file("source.r8", pixels);
        run("RLOAD SOURCE " + std::to_string(width) + " " + std::to_string(height) + " MONO");
        ASSERT_EQ(rc_, 0);
    }
    // The file as our reader takes it: plane 0 of NEW after GLOAD.
    Bytes reload(const std::string& name) {
        run("GLOAD " + name);
        EXPECT_EQ(rc_, 0);
        return format_test::new_plane(0);
    }
};

// Codes packed least significant bit first.
class CodePacker {
  public:
    void put(uint32_t code, int bits) {
        accumulator_ |= uint64_t{code} << pending_;
        pending_ += bits;
        while (pending_ >= 8) {
            bytes_.push_back(static_cast<uint8_t>(accumulator_));
            accumulator_ >>= 8;
            pending_ -= 8;
        }
    }
    Bytes bytes() const {
        Bytes out = bytes_;
        if (pending_ > 0) out.push_back(static_cast<uint8_t>(accumulator_));
        return out;
    }

  private:
    Bytes bytes_;
    uint64_t accumulator_ = 0;
    int pending_ = 0;
};

// Literal codes only, with a clear code before the table would grow a code wider: a valid raster that owes
// nothing to either of our coders.
inline Bytes literal_codes(int m, const Bytes& pixels) {
    const uint32_t clear = 1u << m;
    CodePacker p;
    uint32_t sinceClear = clear - 2;
    for (const uint8_t px : pixels) {
        if (sinceClear == clear - 2) {
            p.put(clear, m + 1);
            sinceClear = 0;
        }
        p.put(px, m + 1);
        ++sinceClear;
    }
    p.put(clear + 1, m + 1);
    return p.bytes();
}

// A GIF file put together block by block; every field is written as given, so broken files are easy to make.
class GifBytes {
  public:
    // "GIF89a", screen width and height, packed flags, background index, aspect byte.
    GifBytes& screen(uint16_t width, uint16_t height, uint8_t packed, uint8_t background = 0,
                     const char* signature = "GIF89a") {
        for (int i = 0; i < 6; ++i)
            b_.push_back(static_cast<uint8_t>(signature[i]));
        put16(width);
        put16(height);
        b_.push_back(packed);
        b_.push_back(background);
        b_.push_back(0);
        return *this;
    }
    // A colour table of the given entries: entry i is (i, 255 - i, 3i) plus shift, so tables tell apart.
    GifBytes& table(int entries, uint8_t shift = 0) {
        for (int i = 0; i < entries; ++i) {
            b_.push_back(static_cast<uint8_t>(i + shift));
            b_.push_back(static_cast<uint8_t>(255 - i - shift));
            b_.push_back(static_cast<uint8_t>(3 * i + shift));
        }
        return *this;
    }
    // "," left, top, width, height, packed flags.
    GifBytes& image(uint16_t left, uint16_t top, uint16_t width, uint16_t height, uint8_t packed = 0) {
        b_.push_back(',');
        put16(left);
        put16(top);
        put16(width);
        put16(height);
        b_.push_back(packed);
        return *this;
    }
    // Minimum code size, then the data in sub-blocks of blockSize bytes and (unless cut) the empty one.
    GifBytes& raster(uint8_t m, const Bytes& data, size_t blockSize = 255, bool terminate = true) {
        b_.push_back(m);
        sub_blocks(data, blockSize);
        if (terminate) b_.push_back(0);
        return *this;
    }
    // "!" label, one sub-block per text, the empty one.
    GifBytes& extension(uint8_t label, const std::vector<std::string>& blocks) {
        b_.push_back('!');
        b_.push_back(label);
        for (const std::string& s : blocks)
            sub_blocks(Bytes(s.begin(), s.end()), 255);
        b_.push_back(0);
        return *this;
    }
    GifBytes& bytes(const Bytes& raw) {
        b_.insert(b_.end(), raw.begin(), raw.end());
        return *this;
    }
    GifBytes& trailer() {
        b_.push_back(';');
        return *this;
    }
    const Bytes& done() const { return b_; }

  private:
    void put16(uint16_t v) {
        b_.push_back(static_cast<uint8_t>(v));
        b_.push_back(static_cast<uint8_t>(v >> 8));
    }
    void sub_blocks(const Bytes& data, size_t size) {
        for (size_t i = 0; i < data.size(); i += size) {
            const size_t n = data.size() - i < size ? data.size() - i : size;
            b_.push_back(static_cast<uint8_t>(n));
            b_.insert(b_.end(), data.begin() + static_cast<long>(i), data.begin() + static_cast<long>(i + n));
        }
    }
    Bytes b_;
};

// The raster of a GIF file that we wrote (one image, global table, no extensions), read strictly: the codes
// with the width a decoder gives each, the sub-block lengths, and whether the end code lay wholly in the
// data.
struct CodeStream {
    std::vector<uint32_t> codes;
    std::vector<int> widths;
    std::vector<int> blockLengths;
    std::vector<uint32_t> tableSizeAtClear; // the decoder's next free code when each clear code came
    bool endWhole = false;
    bool trailerFollows = false;
};

inline CodeStream read_code_stream(const Bytes& file) {
    CodeStream cs;
    const int bits = (file[10] & 7) + 1;
    size_t i = 13 + 3 * (size_t{1} << bits) + 10;
    const int m = file[i++];
    Bytes data;
    while (i < file.size() && file[i] != 0) {
        cs.blockLengths.push_back(file[i]);
        data.insert(data.end(), file.begin() + static_cast<long>(i) + 1,
                    file.begin() + static_cast<long>(i) + 1 + file[i]);
        i += 1 + file[i];
    }
    cs.trailerFollows = i + 2 == file.size() && file[i + 1] == ';';
    const uint32_t clear = 1u << m;
    uint32_t next = clear + 2;
    int n = m + 1;
    bool first = true;
    size_t bit = 0;
    for (;;) {
        if (bit + n > data.size() * 8) return cs;
        uint32_t code = 0;
        for (int k = 0; k < n; ++k, ++bit)
            code |= uint32_t{data[bit / 8] >> (bit % 8) & 1u} << k;
        cs.codes.push_back(code);
        cs.widths.push_back(n);
        if (code == clear) {
            cs.tableSizeAtClear.push_back(next);
            next = clear + 2;
            n = m + 1;
            first = true;
            continue;
        }
        if (code == clear + 1) {
            cs.endWhole = true;
            return cs;
        }
        if (first) {
            first = false;
            continue;
        }
        if (next < 4096 && ++next == (1u << n) && n < 12) ++n;
    }
}

} // namespace gif_test
