// Shared by the Targa and PPM tests: a fresh run per test, the NEW buffer read back as a picture, test
// pictures and netpbm files, external decoders, and the shared sample files checked against their manifest.
#pragma once

#include <gtest/gtest.h>

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "json_lite.h"
#include "sha256.h"
#include "store/plane_stream.h"
#include "store_support.h"

namespace format_test {

using store_test::Bytes;
using store_test::read_file;
using store_test::write_file;

// Pixels top row first, channels interleaved (1 grey or index, 3 red, green, blue).
struct Picture {
    int width = 0;
    int height = 0;
    int channels = 0;
    Bytes samples;
    uint8_t at(int x, int y, int c) const { return samples[(size_t(y) * width + x) * channels + c]; }
};

// Plane p of NEW as stored: height x width bytes; rows that were never written read as 0. The file was
// created with its name in lower case.
inline Bytes new_plane(int p) {
    const ImageBuffer& img = img_new();
    std::string path = plane_path(img, p);
    for (size_t i = path.find_last_of('/') + 1; i < path.size(); ++i)
        path[i] = static_cast<char>(std::tolower(static_cast<unsigned char>(path[i])));
    Bytes b = read_file(path);
    b.resize(size_t{img.width} * img.height, 0);
    return b;
}

// NEW top row first; a mapped image is shown through the Palette when expand is set.
inline Picture new_picture(bool expand = false) {
    const ImageBuffer& img = img_new();
    const bool mapped = (img.flags & kFlagMapped) != 0;
    Picture pic{img.width, img.height, expand && mapped ? 3 : img.planes, {}};
    pic.samples.resize(size_t{img.width} * img.height * pic.channels);
    Bytes planes[3];
    for (int p = 0; p < img.planes; ++p)
        planes[p] = new_plane(p);
    const bool bottomUp = (img.flags & kFlagBottomUp) != 0;
    const uint8_t* tables[3] = {g_palette.red, g_palette.green, g_palette.blue};
    for (int y = 0; y < img.height; ++y)
        for (int x = 0; x < img.width; ++x) {
            const size_t stored = size_t(bottomUp ? img.height - 1 - y : y) * img.width + x;
            for (int c = 0; c < pic.channels; ++c) {
                const uint8_t v = planes[pic.channels == img.planes ? c : 0][stored];
                pic.samples[(size_t(y) * img.width + x) * pic.channels + c] =
                    pic.channels == img.planes ? v : tables[c][v];
            }
        }
    return pic;
}

// Grey pictures as red, green and blue, for comparing with decoders that always give colour.
inline Picture as_rgb(const Picture& pic) {
    if (pic.channels != 1) return pic;
    Picture out{pic.width, pic.height, 3, {}};
    for (const uint8_t v : pic.samples)
        out.samples.insert(out.samples.end(), {v, v, v});
    return out;
}

// A colourful picture with flat patches (runs for run-length coders) beside fine detail (raw packets).
// levels > 0 limits every channel to that many values, for encoders that build a colour map.
inline Picture test_picture(int width, int height, int channels, int levels = 0) {
    Picture pic{width, height, channels, Bytes(size_t(width) * height * channels)};
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            for (int c = 0; c < channels; ++c) {
                const bool flat = ((x / 8) + (y / 4)) % 3 == 0;
                int v = flat ? 40 + 70 * c
                             : (x * 255 / (width > 1 ? width - 1 : 1) + y * 37 * (c + 1) + x * y) % 256;
                if (levels > 0) v = v * levels / 256 * 255 / (levels > 1 ? levels - 1 : 1);
                pic.samples[(size_t(y) * width + x) * channels + c] = static_cast<uint8_t>(v);
            }
    return pic;
}

// Raw netpbm bytes: P5 for one channel, P6 for three.
inline Bytes pnm_bytes(const Picture& pic) {
    const std::string head = std::string(pic.channels == 1 ? "P5" : "P6") + "\n" + std::to_string(pic.width) +
                             " " + std::to_string(pic.height) + "\n255\n";
    Bytes b(head.begin(), head.end());
    b.insert(b.end(), pic.samples.begin(), pic.samples.end());
    return b;
}

// Moves i past white space and "#" comments in a netpbm header.
inline void skip_header_space(const Bytes& b, size_t& i) {
    while (i < b.size() && (std::isspace(b[i]) || b[i] == '#')) {
        if (b[i] == '#')
            while (i < b.size() && b[i] != '\n')
                ++i;
        else
            ++i;
    }
}

// Any P2, P3, P5 or P6 file with comments and a maximum up to 255 (as the decoders here write); samples of
// another maximum m are widened to bytes, v * 255 / m. channels is 0 when the bytes are no such file.
inline Picture parse_pnm(const Bytes& b) {
    Picture pic;
    size_t i = 0;
    auto number = [&] {
        skip_header_space(b, i);
        long v = 0;
        while (i < b.size() && std::isdigit(b[i]))
            v = v * 10 + (b[i++] - '0');
        return v;
    };
    if (b.size() < 2 || b[0] != 'P') return pic;
    const char type = static_cast<char>(b[1]);
    i = 2;
    pic.width = static_cast<int>(number());
    pic.height = static_cast<int>(number());
    const long maximum = number();
    const int channels = type == '2' || type == '5' ? 1 : type == '3' || type == '6' ? 3 : 0;
    if (channels == 0 || maximum > 255) return pic;
    const size_t n = size_t(pic.width) * pic.height * channels;
    if (type == '5' || type == '6') {
        ++i;
        if (b.size() < i + n) return pic;
        pic.samples.assign(b.begin() + static_cast<long>(i), b.begin() + static_cast<long>(i + n));
    } else {
        for (size_t k = 0; k < n; ++k)
            pic.samples.push_back(static_cast<uint8_t>(number()));
    }
    if (maximum != 255)
        for (uint8_t& v : pic.samples)
            v = static_cast<uint8_t>(v * 255 / (maximum > 0 ? maximum : 1));
    pic.channels = channels;
    return pic;
}

inline bool have_tool(const char* name) {
    return std::system(("command -v " + std::string(name) + " >/dev/null 2>&1").c_str()) == 0;
}

// Runs a shell command line; true when it succeeds.
inline bool shell(const std::string& line) {
    return std::system((line + " 2>/dev/null").c_str()) == 0;
}

// What a decoder makes of a file, as a netpbm picture (channels 0 when it failed).
inline Picture decode_with(const std::string& command) {
    if (!shell(command + " > decoded.pnm")) return {};
    return parse_pnm(read_file("decoded.pnm"));
}

#define GX_REQUIRE_TOOL(name)                                                                                \
    do {                                                                                                     \
        if (!have_tool(name)) GTEST_SKIP() << name << " is not installed";                                   \
    } while (0)

class FormatTest : public store_test::StoreTest {
  protected:
    // Runs a command line and returns its console text; the result code goes to rc_.
    std::string run(const std::string& line) {
        return store_test::capture_output([&] { rc_ = store_test::run_line(line); });
    }
    // Loads a netpbm picture into NEW through LOAD with FILEFORMAT PPM.
    void load_picture(const Picture& pic) {
        write_file("source.ppm", pnm_bytes(pic));
        run("SET FILEFORMAT PPM");
        run("LOAD SOURCE");
        ASSERT_EQ(rc_, 0);
        run("SET FILEFORMAT TARGA");
    }
    int rc_ = -1;
};

// The sample files' folder: GX_TESTDATA when it is set, otherwise the folder beside the source tree.
inline std::string testdata_dir() {
    const char* dir = std::getenv("GX_TESTDATA");
    return dir && *dir ? dir : GX_TESTDATA_DIR;
}

// Without the folder (a clone of this tree alone) the sample-file suites have no cases.
inline bool samples_present() {
    return std::ifstream(testdata_dir() + "/manifest.json").good();
}

inline const json_lite::Value& manifest() {
    static const json_lite::Value root = [] {
        const Bytes text = read_file(testdata_dir() + "/manifest.json");
        return json_lite::parse(std::string(text.begin(), text.end()));
    }();
    return root;
}

// The manifest's entries of one format ("tga" or "ppm"), by file name.
inline std::vector<std::string> manifest_files(const char* format) {
    std::vector<std::string> names;
    const json_lite::Value* files = manifest().get("files");
    if (!files) return names;
    for (const json_lite::Value& f : files->items) {
        const json_lite::Value* fmt = f.get("format");
        if (fmt && fmt->text == format) names.push_back(f.get("file")->text);
    }
    return names;
}

inline const json_lite::Value* manifest_entry(const std::string& file) {
    for (const json_lite::Value& f : manifest().get("files")->items)
        if (f.get("file")->text == file) return &f;
    return nullptr;
}

inline std::string hex_palette(size_t entries) {
    static const char kHex[] = "0123456789abcdef";
    std::string out;
    for (size_t i = 0; i < entries && i < 256; ++i)
        for (const uint8_t v : {g_palette.red[i], g_palette.green[i], g_palette.blue[i]}) {
            out += kHex[v >> 4];
            out += kHex[v & 15];
        }
    return out;
}

// A manifest field that is present and not null.
inline const json_lite::Value* given(const json_lite::Value& object, const char* key) {
    const json_lite::Value* v = object.get(key);
    return v && !v->is_null() ? v : nullptr;
}

// Plain samples of a P2 or P3 file in file order, for checking a scaled load against its bounds.
inline std::vector<long> plain_samples(const Bytes& b) {
    std::vector<long> out;
    size_t i = 2;
    int numbers = 0;
    while (i < b.size()) {
        if (b[i] == '#') {
            while (i < b.size() && b[i] != '\n')
                ++i;
            continue;
        }
        if (!std::isdigit(b[i])) {
            ++i;
            continue;
        }
        long v = 0;
        while (i < b.size() && std::isdigit(b[i]))
            v = v * 10 + (b[i++] - '0');
        if (++numbers > 3) out.push_back(v);
    }
    return out;
}

// Loads one sample file as the manifest says and checks every field it gives.
class ManifestTest : public FormatTest, public ::testing::WithParamInterface<std::string> {
  protected:
    void check_entry() {
        const std::string file = GetParam();
        const json_lite::Value* entry = manifest_entry(file);
        ASSERT_NE(entry, nullptr);
        const bool ppm = entry->get("format")->text == "ppm";
        const std::string local = ppm ? "in.ppm" : "in.tga";
        write_file(local, read_file(testdata_dir() + "/" + file));
        if (ppm) run("SET FILEFORMAT PPM");
        const json_lite::Value& load = *entry->get("load");
        const std::string out = run(load.get("command")->text);
        const json_lite::Value* skip = entry->get("skip");
        if (skip && skip->boolean) return; // loaded or refused without a crash is all that is fixed
        if (const json_lite::Value* v = given(load, "result")) {
            EXPECT_EQ(rc_, v->integer());
        }
        if (const json_lite::Value* v = given(load, "stdout")) {
            EXPECT_EQ(out, v->text);
        }
        if (const json_lite::Value* v = given(load, "error")) {
            EXPECT_NE(out.find(v->text + "\r\n"), std::string::npos);
        }
        const ImageBuffer& img = img_new();
        if (const json_lite::Value* v = given(load, "width")) {
            EXPECT_EQ(img.width, v->integer());
        }
        if (const json_lite::Value* v = given(load, "height")) {
            EXPECT_EQ(img.height, v->integer());
        }
        if (const json_lite::Value* v = given(load, "planes")) {
            EXPECT_EQ(img.planes, v->integer());
        }
        if (const json_lite::Value* v = given(load, "mapped")) {
            EXPECT_EQ((img.flags & kFlagMapped) != 0, v->boolean);
        }
        if (const json_lite::Value* v = given(load, "raster")) {
            EXPECT_EQ((img.flags & kFlagBottomUp) ? "bottom-up" : "top-down", v->text);
        }
        if (const json_lite::Value* v = given(load, "planes_sha256")) {
            const json_lite::Value* rows = given(load, "defined_rows");
            for (size_t p = 0; p < v->items.size(); ++p) {
                Bytes plane = new_plane(static_cast<int>(p));
                if (rows) plane.resize(size_t(rows->integer()) * img.width);
                EXPECT_EQ(sha256_hex(plane), v->items[p].text) << "plane " << p;
            }
        }
        if (const json_lite::Value* v = given(load, "palette")) {
            EXPECT_EQ(hex_palette(v->text.size() / 6), v->text);
        }
        if (const json_lite::Value* v = given(load, "scaled_from_max")) check_scaled(file, v->integer());
        if (const json_lite::Value* saves = given(*entry, "tsave")) check_tsave(*saves);
        if (const json_lite::Value* saves = given(*entry, "save")) check_save(*saves);
    }

  private:
    void check_scaled(const std::string& file, long maximum) {
        const Picture pic = new_picture();
        const std::vector<long> samples = plain_samples(read_file(testdata_dir() + "/" + file));
        ASSERT_EQ(samples.size(), pic.samples.size());
        for (size_t i = 0; i < samples.size(); ++i) {
            const long low = samples[i] * 255 / maximum;
            const long high = (samples[i] * 255 + maximum - 1) / maximum;
            ASSERT_GE(pic.samples[i], low) << "sample " << i;
            ASSERT_LE(pic.samples[i], high) << "sample " << i;
        }
    }
    void check_tsave(const json_lite::Value& saves) {
        static const char* const kNames[][2] = {{"24", "T"}, {"16", "U"}, {"32", "V"}};
        for (const auto& n : kNames) {
            const json_lite::Value* digest = given(saves, n[0]);
            if (!digest) continue;
            run(std::string("TSAVE ") + n[1] + " " + n[0]);
            EXPECT_EQ(rc_, 0);
            EXPECT_EQ(sha256_hex(read_file(std::string(1, char(std::tolower(n[1][0]))) + ".tga")),
                      digest->text)
                << "TSAVE " << n[1] << " " << n[0];
        }
    }
    void check_save(const json_lite::Value& saves) {
        if (const json_lite::Value* digest = given(saves, "raw")) {
            run("SAVE P");
            EXPECT_EQ(sha256_hex(read_file("p.ppm")), digest->text) << "SAVE P";
        }
        if (const json_lite::Value* digest = given(saves, "plain")) {
            run("SAVE Q ASCII");
            EXPECT_EQ(sha256_hex(read_file("q.ppm")), digest->text) << "SAVE Q ASCII";
        }
    }
};

// Test names from file names: letters and digits only.
inline std::string entry_name(const ::testing::TestParamInfo<std::string>& info) {
    std::string name;
    for (const char c : info.param.substr(info.param.find('/') + 1))
        name += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
    return name;
}

} // namespace format_test
