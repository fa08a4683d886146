// The GIF sample files, each loaded as the manifest records it with every setting it lists, and saved again.
#include <gtest/gtest.h>

#include <cctype>
#include <string>
#include <vector>

#include "formats/gif.h"
#include "store/image.h"
#include "test_gif_support.h"

namespace {

using format_test::given;
using format_test::manifest;
using gif_test::Bytes;
using gif_test::read_file;
using gif_test::write_file;

// The key is the name of the member of a manifest entry that holds this load's expectations. The
// settings are commands run before the load, and a null slot means there is none.
struct Variant {
    const char* key;
    const char* settings[2];
};

// The position in this table is the variant number kept in Sample and Amendment. Index 0 must stay
// the load without settings, because the save check runs for it alone, and the loop in gif_samples
// repeats the length 4.
constexpr Variant kVariants[] = {
    {"load", {nullptr, nullptr}},
    {"multimap", {"SET MULTIMAP TRUE", nullptr}},
    {"multiimage", {"SET MULTIIMAGE TRUE", nullptr}},
    {"multiimage_multimap", {"SET MULTIIMAGE TRUE", "SET MULTIMAP TRUE"}},
};

// Where this reader differs on purpose from an outcome the manifest records, what it gives instead.
struct Amendment {
    // Must equal the manifest's file text exactly, directory included, or the amendment is never
    // applied.
    const char* file;
    int variant;
    int result;
    const char* stdoutText;
    Bytes plane; // the first plane as stored
};

const Amendment kAmendments[] = {
    // The stray code after the image's last pixel is passed over with the rest of the data, as every other
    // decoder does, instead of failing the load with result 5.
    {"gif/wuffs-artificial-gif-pixel-data-too-much-bad-lzw.gif", 0, 0,
     "Reading IN.GIF...\r\n Screen: 2 x 2, 4 of 8 colors\r\n  Image: 2 x 2 at (0,0)\r\n\r\n\r\n\rDone.    "
     "\r\n",
     Bytes(4, 0)},
};

const Amendment* amendment_of(const std::string& file, int variant) {
    for (const Amendment& a : kAmendments)
        if (file == a.file && variant == a.variant) return &a;
    return nullptr;
}

struct Sample {
    std::string file;
    int variant;
};

// Makes one sample for each variant key a GIF entry has, so an entry with "load" and "multimap"
// gives variants 0 and 1. Without a file list the result is empty.
std::vector<Sample> gif_samples() {
    std::vector<Sample> out;
    const json_lite::Value* files = manifest().get("files");
    if (!files) return out;
    for (const json_lite::Value& f : files->items) {
        const json_lite::Value* format = f.get("format");
        if (!format || format->text != "gif") continue;
        for (int v = 0; v < 4; ++v)
            if (f.get(kVariants[v].key)) out.push_back({f.get("file")->text, v});
    }
    return out;
}

// Test names may hold only letters, digits and underscores, and must be unique: "gif/a-b.gif" with
// variant 1 becomes "a_b_gif_multimap". Without a slash, find gives npos, which plus 1 wraps to 0
// and keeps the whole name.
std::string sample_name(const ::testing::TestParamInfo<Sample>& info) {
    std::string name;
    for (const char c : info.param.file.substr(info.param.file.find('/') + 1))
        name += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
    return name + "_" + kVariants[info.param.variant].key;
}

class GifManifest : public gif_test::GifTest, public ::testing::WithParamInterface<Sample> {
  protected:
    // Rows a load wrote: the length of each plane file over the width.
    size_t rows_stored(int plane) {
        std::string path = plane_path(img_new(), plane);
        for (char& c : path)
            c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        // Whole rows only: 10 bytes at width 4 count as 2. The width must not be zero.
        return read_file(path).size() / img_new().width;
    }
};

TEST_P(GifManifest, LoadsAndSavesAsRecorded) {
    const Sample& sample = GetParam();
    const Variant& variant = kVariants[sample.variant];
    const json_lite::Value* entry = nullptr;
    for (const json_lite::Value& f : manifest().get("files")->items)
        if (f.get("file")->text == sample.file) entry = &f;
    // Stops the test here, since entry is dereferenced below.
    ASSERT_NE(entry, nullptr);
    write_file("in.gif", read_file(format_test::testdata_dir() + "/" + sample.file));
    // Settings go first because they have to be in force when the load command runs.
    for (const char* setting : variant.settings)
        if (setting) run(setting);
    const json_lite::Value& load = *entry->get(variant.key);
    const std::string out = run(load.get("command")->text);
    // An amendment replaces every manifest check for this file and variant, the save included.
    if (const Amendment* a = amendment_of(sample.file, sample.variant)) {
        EXPECT_EQ(rc_, a->result);
        EXPECT_EQ(out, a->stdoutText);
        EXPECT_EQ(format_test::new_plane(0), a->plane);
        return;
    }
    const json_lite::Value* skip = entry->get("skip");
    if (skip && skip->boolean) return; // loaded or refused without a crash is all that is fixed
    if (const json_lite::Value* v = given(load, "result")) {
        EXPECT_EQ(rc_, v->integer());
    }
    if (const json_lite::Value* v = given(load, "stdout")) {
        EXPECT_EQ(out, json_lite::bytes_of(v->text));
    }
    if (const json_lite::Value* v = given(load, "error")) {
        // The message may stand anywhere in the output but must end its line.
        EXPECT_NE(out.find(v->text + "\r\n"), std::string::npos);
    }
    // The checks below read the image a successful load left in NEW.
    if (rc_ != 0) return;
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
            Bytes plane = format_test::new_plane(static_cast<int>(p));
            // Only the defined rows are hashed: 3 rows at width 10 leave 30 bytes.
            if (rows) plane.resize(size_t(rows->integer()) * img.width);
            EXPECT_EQ(sha256_hex(plane), v->items[p].text) << "plane " << p;
        }
    }
    // Measured from the plane files' sizes, so a load that stopped early shows fewer rows than the
    // image height.
    if (const json_lite::Value* v = given(load, "rows_written")) {
        for (int p = 0; p < img.planes; ++p)
            EXPECT_EQ(rows_stored(p), size_t(v->integer())) << "plane " << p;
    }
    if (const json_lite::Value* v = given(load, "palette")) {
        // Six hex digits make one entry, so a text of 24 digits compares the first 4 colours.
        EXPECT_EQ(format_test::hex_palette(v->text.size() / 6), v->text);
    }
    if (const json_lite::Value* v = given(load, "background")) {
        EXPECT_EQ(g_gif.gifBackground, v->integer());
    }
    // The save digest belongs to the file's entry, not to a variant, so it is compared after the
    // load without settings only.
    if (sample.variant != 0) return;
    if (const json_lite::Value* digest = given(*entry, "gsave_sha256")) {
        run("GSAVE G");
        EXPECT_EQ(rc_, 0);
        const Bytes written = read_file("g.gif");
        EXPECT_EQ(sha256_hex(written), digest->text);
        if (const json_lite::Value* bytes = given(*entry, "gsave_bytes")) {
            EXPECT_EQ(written.size(), size_t(bytes->integer()));
        }
    }
}

// The samples are gathered before any test runs, so the manifest is read even when a filter
// selects other tests.
INSTANTIATE_TEST_SUITE_P(SampleFiles, GifManifest, ::testing::ValuesIn(gif_samples()), sample_name);
GTEST_ALLOW_UNINSTANTIATED_PARAMETERIZED_TEST(GifManifest); // no cases without the sample files

} // namespace
