// Shared by the PNG, JPEG and netpbm tests: files of any PNG colour type and depth written with libpng
// itself, netpbm pictures of any maximum with alpha (PAM), and what the peers make of a file as the picture
// gradix must hold: samples rounded to bytes and alpha put over white.
#pragma once

#include <png.h>
#include <zlib.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "format_support.h"

namespace codec_test {

using format_test::Bytes;
using format_test::Picture;

// Samples of a PNG to write: width x height pixels of `channels` samples each (palette indices for type 3),
// each below 2^depth.
struct PngSamples {
    int width;
    int height;
    int type; // PNG_COLOR_TYPE_*
    int depth;
    bool interlaced;
    std::vector<uint16_t> samples;
    std::vector<png_color> palette;    // type 3
    std::vector<uint8_t> paletteAlpha; // type 3: tRNS entries
    bool trns = false;                 // types 0 and 2: the colour of the first pixel is transparent
};

inline int png_channels(int type) {
    switch (type) {
    case PNG_COLOR_TYPE_GRAY:
    case PNG_COLOR_TYPE_PALETTE:
        return 1;
    case PNG_COLOR_TYPE_GRAY_ALPHA:
        return 2;
    case PNG_COLOR_TYPE_RGB:
        return 3;
    default:
        return 4;
    }
}

// Samples that differ from pixel to pixel and channel to channel, reaching 0 and the largest value; alpha
// (the last channel of types 4 and 6) runs through transparent, half and opaque.
inline PngSamples png_samples(int width, int height, int type, int depth, bool interlaced) {
    PngSamples s{width, height, type, depth, interlaced, {}, {}, {}};
    const int channels = png_channels(type);
    const uint32_t top = (1u << depth) - 1;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            for (int c = 0; c < channels; ++c) {
                uint32_t v =
                    (uint32_t(x) * 37 + uint32_t(y) * 91 + uint32_t(c) * 53 + uint32_t(x * y)) * 2654435761u;
                v = (v >> 7) & top;
                if ((x + y + c) % 11 == 0) v = top;
                if ((x * 3 + y + c) % 13 == 0) v = 0;
                s.samples.push_back(static_cast<uint16_t>(v));
            }
    if (type == PNG_COLOR_TYPE_PALETTE)
        for (uint32_t i = 0; i <= top; ++i)
            s.palette.push_back(png_color{static_cast<png_byte>(i * 53 % 256),
                                          static_cast<png_byte>(255 - i * 7 % 256),
                                          static_cast<png_byte>(i * 131 % 256)});
    return s;
}

// Writes the samples as a PNG file with libpng: 0 on success.
inline int write_png(const std::string& path, const PngSamples& s) {
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return 1;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        std::fclose(f);
        return 1;
    }
    png_init_io(png, f);
    png_set_IHDR(png, info, s.width, s.height, s.depth, s.type,
                 s.interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    if (!s.palette.empty()) png_set_PLTE(png, info, s.palette.data(), static_cast<int>(s.palette.size()));
    if (!s.paletteAlpha.empty())
        png_set_tRNS(png, info, s.paletteAlpha.data(), static_cast<int>(s.paletteAlpha.size()), nullptr);
    const int channels = png_channels(s.type);
    if (s.trns) {
        png_color_16 colour{};
        colour.gray = s.samples[0];
        if (channels == 3) {
            colour.red = s.samples[0];
            colour.green = s.samples[1];
            colour.blue = s.samples[2];
        }
        png_set_tRNS(png, info, nullptr, 0, &colour);
    }
    // Rows packed as the file stores them: samples big-endian, several small ones a byte.
    const size_t rowBytes = (size_t(s.width) * channels * s.depth + 7) / 8;
    std::vector<Bytes> rows(s.height, Bytes(rowBytes, 0));
    std::vector<png_bytep> pointers;
    for (int y = 0; y < s.height; ++y) {
        for (int i = 0; i < s.width * channels; ++i) {
            const uint16_t v = s.samples[size_t(y) * s.width * channels + i];
            if (s.depth == 16) {
                rows[y][2 * i] = static_cast<uint8_t>(v >> 8);
                rows[y][2 * i + 1] = static_cast<uint8_t>(v);
            } else {
                const int bit = i * s.depth;
                rows[y][bit / 8] |= static_cast<uint8_t>(v << (8 - s.depth - bit % 8));
            }
        }
        pointers.push_back(rows[y].data());
    }
    png_set_rows(png, info, pointers.data());
    png_write_png(png, info, PNG_TRANSFORM_IDENTITY, nullptr);
    png_destroy_write_struct(&png, &info);
    return std::fclose(f);
}

// A raw PNM or PAM file of any maximum: depth samples a pixel (the last one alpha for depths 2 and 4).
struct Pam {
    int width = 0;
    int height = 0;
    int depth = 0; // 0 when the bytes are no such file
    long maximum = 0;
    std::vector<uint32_t> samples;
};

inline Pam parse_pam(const Bytes& b) {
    Pam p;
    size_t i = 2;
    auto word = [&] {
        format_test::skip_header_space(b, i);
        std::string w;
        while (i < b.size() && !std::isspace(b[i]))
            w += static_cast<char>(b[i++]);
        return w;
    };
    if (b.size() < 3 || b[0] != 'P') return p;
    int depth = 0;
    if (b[1] == '7') {
        for (std::string w = word(); !w.empty() && w != "ENDHDR"; w = word()) {
            if (w == "WIDTH") p.width = std::stoi(word());
            if (w == "HEIGHT") p.height = std::stoi(word());
            if (w == "DEPTH") depth = std::stoi(word());
            if (w == "MAXVAL") p.maximum = std::stol(word());
            if (w == "TUPLTYPE") word();
        }
    } else if (b[1] == '5' || b[1] == '6') {
        depth = b[1] == '5' ? 1 : 3;
        p.width = std::stoi(word());
        p.height = std::stoi(word());
        p.maximum = std::stol(word());
    } else {
        return p;
    }
    ++i;
    const int bytes = p.maximum > 255 ? 2 : 1;
    const size_t n = size_t(p.width) * p.height * depth;
    if (b.size() < i + n * bytes) return p;
    for (size_t k = 0; k < n; ++k)
        p.samples.push_back(bytes == 1 ? b[i + k] : uint32_t(b[i + 2 * k]) << 8 | b[i + 2 * k + 1]);
    p.depth = depth;
    return p;
}

// What gradix must hold for a peer's samples: each rounded to a byte, v * 255 / maximum, and put over white
// by its alpha: 1 channel for grey, 3 for colour.
inline Picture expected_picture(const Pam& p) {
    const bool alpha = p.depth == 2 || p.depth == 4;
    const int channels = p.depth >= 3 ? 3 : 1;
    Picture pic{p.width, p.height, channels, {}};
    auto byte = [&](uint32_t v) {
        return v >= uint32_t(p.maximum) ? 255u : (v * 255u + p.maximum / 2) / p.maximum;
    };
    for (size_t px = 0; px < size_t(p.width) * p.height; ++px) {
        const uint32_t* s = &p.samples[px * p.depth];
        const uint32_t a = alpha ? byte(s[p.depth - 1]) : 255;
        for (int c = 0; c < channels; ++c)
            pic.samples.push_back(static_cast<uint8_t>((byte(s[c]) * a + 255 * (255 - a) + 127) / 255));
    }
    return pic;
}

// The pixels the samples stand for, with an alpha sample each: a palette entry's colour and tRNS alpha, or
// the samples and (types 0 and 2) alpha 0 where they equal the tRNS colour.
inline Pam pam_of_samples(const PngSamples& s) {
    const int channels = png_channels(s.type);
    const bool palette = s.type == PNG_COLOR_TYPE_PALETTE;
    const bool alpha = s.type == PNG_COLOR_TYPE_GRAY_ALPHA || s.type == PNG_COLOR_TYPE_RGB_ALPHA;
    Pam p;
    p.width = s.width;
    p.height = s.height;
    p.maximum = palette ? 255 : (1L << s.depth) - 1;
    const int colours = palette || channels >= 3 ? 3 : 1;
    p.depth = colours + 1;
    for (size_t px = 0; px < size_t(s.width) * s.height; ++px) {
        const uint16_t* v = &s.samples[px * channels];
        if (palette) {
            const png_color c = s.palette[v[0]];
            p.samples.insert(p.samples.end(), {c.red, c.green, c.blue});
            p.samples.push_back(v[0] < s.paletteAlpha.size() ? s.paletteAlpha[v[0]] : 255);
            continue;
        }
        p.samples.insert(p.samples.end(), v, v + colours);
        const bool clear = s.trns && std::equal(v, v + colours, s.samples.begin());
        p.samples.push_back(alpha ? v[channels - 1] : clear ? 0 : uint32_t(p.maximum));
    }
    return p;
}

// A peer's decoding of a file (a command writing PNM or PAM to standard output) as gradix must hold it.
inline Picture peer_picture(const std::string& command) {
    if (!format_test::shell(command + " > peer.pam")) return {};
    return expected_picture(parse_pam(format_test::read_file("peer.pam")));
}

// Pillow's decoding of a file converted to the mode (L or RGB), as raw PNM.
inline Picture pillow_picture(const std::string& file, const char* mode) {
    const std::string script = "from PIL import Image; import sys; im = Image.open('" + file +
                               "'); im.load(); im.convert('" + mode + "').save('pillow.pnm')";
    if (!format_test::shell("/usr/bin/python3 -c \"" + script + "\"")) return {};
    return format_test::parse_pnm(format_test::read_file("pillow.pnm"));
}

inline bool have_pillow() {
    return format_test::shell("/usr/bin/python3 -c 'import PIL'");
}

// The load of a bad file after a small current image (made through PPM): its result, and whether the rows had
// begun. A file refused before its rows leaves the current image current; one that fails in its rows has
// rotated the buffers, and UNDO brings the image before it back.
class CodecTest : public format_test::FormatTest {
  protected:
    void expect_load(const std::string& format, const std::string& name, const Bytes& bytes, int rc,
                     bool rotated) {
        images_reset();
        format_test::write_file(name, format_test::pnm_bytes(format_test::test_picture(3, 2, 1)));
        run("SET FILEFORMAT PPM");
        run("LOAD " + name);
        ASSERT_EQ(rc_, 0);
        run("SET FILEFORMAT " + format);
        format_test::write_file(name, bytes);
        const std::string out = run("LOAD " + name);
        EXPECT_EQ(rc_, rc);
        EXPECT_EQ(out.rfind("Reading " + name + "...\r\n", 0), 0u);
        EXPECT_EQ(img_old().planes != 0, rotated);
        if (!rotated) {
            EXPECT_EQ(img_new().width, 3);
        }
    }
};

} // namespace codec_test
