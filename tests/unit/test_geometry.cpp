#include "ops/geometry_rescale.h"

#include <algorithm>
#include <string>

#include "ops_fixture.h"

namespace {

using ops_test::Bytes;
using ops_test::Picture;

class GeometryTest : public ops_test::OpsTest {
  protected:
    // Every plane of p put through pamflip with the options in turn (netpbm as the reference).
    static Picture flipped(Picture p, std::initializer_list<const char*> options) {
        for (const char* option : options) {
            int w = 0;
            int h = 0;
            for (Bytes& plane : p.planes)
                plane = ops_test::pamflip(plane, p.width, p.height, option, &w, &h);
            p.width = static_cast<uint16_t>(w);
            p.height = static_cast<uint16_t>(h);
        }
        return p;
    }
    // Checks that a refused command left both images and the roles as they were.
    void expect_refused(const char* line, int code) {
        const Picture now = current();
        const Picture before = previous();
        const ImageBuffer* newRecord = &img_new();
        run(line);
        EXPECT_EQ(lastResult_, code) << line;
        EXPECT_EQ(&img_new(), newRecord) << line;
        EXPECT_TRUE(current() == now) << line;
        EXPECT_TRUE(previous() == before) << line;
    }
};

const struct {
    uint16_t w, h;
    int planes;
} kOddSizes[] = {{1, 1, 1}, {1, 7, 1}, {7, 1, 1}, {2, 3, 1}, {13, 7, 1}, {5, 3, 3}};
constexpr uint8_t kFlagSets[] = {0, kFlagBottomUp, kFlagMapped | kFlagBottomUp};

// A clockwise quarter turn of the picture as displayed in both raster directions; a bottom-up image shows
// its storage upside down, so its reference is turned between two top-to-bottom flips.
TEST_F(GeometryTest, RotateMatchesNetpbmInBothRasterDirections) {
    const struct {
        const char* line;
        const char* turn;
    } turns[] = {{"rotate", "-cw"}, {"rotate 2", "-r180"}, {"rotate 270", "-ccw"}};
    unsigned seed = 1;
    for (const auto& size : kOddSizes)
        for (const auto& t : turns)
            for (const uint8_t flags : kFlagSets) {
                Picture in = ops_test::random_picture(size.w, size.h, size.planes, seed++);
                in.flags = flags;
                load(in);
                run(t.line);
                ASSERT_EQ(lastResult_, 0) << t.line;
                Picture want =
                    flags & kFlagBottomUp ? flipped(in, {"-tb", t.turn, "-tb"}) : flipped(in, {t.turn});
                want.flags = flags;
                EXPECT_TRUE(current() == want)
                    << t.line << " " << size.w << "x" << size.h << " flags " << +flags;
            }
}

// ROTATE gathers lines in blocks: 70 lines make two blocks of 32 and a short one, the widest lines blocks of
// two with a short last one, and where only the turned plane fits, lines go one at a time. Either way the
// bytes are the reference's.
TEST_F(GeometryTest, RotateWithoutRoomForALineBlock) {
    const struct {
        uint16_t w, h;
        size_t arena;
    } cases[] = {{9, 70, 0}, {65535, 3, 0}, {620, 620, 512 * 1024}};
    for (const auto& c : cases) {
        arena_reset(c.arena);
        const Picture in = ops_test::random_picture(c.w, c.h, 1, 9);
        load(in);
        run("rotate");
        ASSERT_EQ(lastResult_, 0) << c.w;
        EXPECT_TRUE(current() == flipped(in, {"-cw"})) << c.w;
    }
}

TEST_F(GeometryTest, RotateOfTheSmallExample) {
    load(Picture{2, 3, 0, {Bytes{'a', 'b', 'c', 'd', 'e', 'f'}}});
    EXPECT_EQ(run("rotate"), "Reading plane...\r\nWriting plane...\r\n\rDone.    \r\n");
    EXPECT_TRUE(current() == (Picture{3, 2, 0, {Bytes{'e', 'c', 'a', 'f', 'd', 'b'}}}));
}

TEST_F(GeometryTest, RotateTurnCounts) {
    const Picture in = ops_test::random_picture(3, 2, 1, 7);
    load(in);
    run("rotate");
    const Picture once = current();
    for (const char* line : {"rotate 1", "rotate 90", "rotate 450", "rotate 90.9"}) {
        load(in);
        run(line);
        EXPECT_EQ(lastResult_, 0) << line;
        EXPECT_TRUE(current() == once) << line;
    }
    load(in);
    EXPECT_EQ(run("rotate 1 2"),
              "Warning: Command arguments ignored.\r\nReading plane...\r\nWriting plane...\r\n"
              "\rDone.    \r\n");
}

// A turn count or a memory need that cannot work is refused before the buffers rotate.
TEST_F(GeometryTest, RotateRefusalsLeaveTheImages) {
    load(ops_test::random_picture(4, 3, 1, 3));
    load(ops_test::random_picture(3, 5, 3, 4));
    for (const char* line : {"rotate 0", "rotate 360", "rotate 45", "rotate -90", "rotate -450"})
        expect_refused(line, 1);
    // Room for the load's two streams of 128 KiB, not for the 640000-byte turned plane.
    arena_reset(512 * 1024);
    load(ops_test::random_picture(800, 800, 1, 5));
    expect_refused("rotate", 2);
}

TEST_F(GeometryTest, EmptyImageIsRefused) {
    for (const char* line : {"rotate", "reverse", "mirror", "clip 3 3", "rescale 2", "expand 5 5"}) {
        run(line);
        EXPECT_EQ(lastResult_, 7) << line;
        EXPECT_EQ(img_new().planes, 0) << line;
    }
}

TEST_F(GeometryTest, MirrorAndReverseMatchNetpbm) {
    unsigned seed = 20;
    for (const auto& size : kOddSizes) {
        Picture in = ops_test::random_picture(size.w, size.h, size.planes, seed++);
        in.flags = size.planes == 1 ? kFlagMapped : 0;
        load(in);
        EXPECT_EQ(run("mirror"), "Working...\r\n\rDone.    \r\n");
        EXPECT_TRUE(current() == flipped(in, {"-lr"})) << size.w << "x" << size.h;
        load(in);
        EXPECT_EQ(run("reverse"), "\rDone.    \r\n");
        Picture want = flipped(in, {"-tb"});
        want.flags = in.flags | kFlagBottomUp;
        EXPECT_TRUE(current() == want) << size.w << "x" << size.h;
        run("reverse");
        EXPECT_TRUE(current() == in) << size.w << "x" << size.h;
    }
}

TEST_F(GeometryTest, MirrorAndReverseWarnAboutArguments) {
    load(ops_test::random_picture(2, 2, 1, 9));
    EXPECT_EQ(run("mirror x"), "Warning: Command arguments ignored.\r\nWorking...\r\n\rDone.    \r\n");
    EXPECT_EQ(run("reverse x"), "Warning: Command arguments ignored.\r\n\rDone.    \r\n");
}

// The rectangle of the given size from (x, y), cut to the image.
Picture cut(const Picture& p, int x, int y, int w, int h) {
    w = std::min(w, p.width - x);
    h = std::min(h, p.height - y);
    Picture out{static_cast<uint16_t>(w), static_cast<uint16_t>(h), p.flags, {}};
    for (const Bytes& plane : p.planes) {
        Bytes b;
        for (int j = y; j < y + h; ++j)
            b.insert(b.end(), plane.begin() + j * p.width + x, plane.begin() + j * p.width + x + w);
        out.planes.push_back(b);
    }
    return out;
}

TEST_F(GeometryTest, ClipCutsTheRectangleAndResetsTheOrigins) {
    const Picture in = ops_test::random_picture(320, 200, 3, 30);
    const struct {
        const char* line;
        int16_t x, y;
        int w, h;
    } cases[] = {
        {"clip 100 50", 10, 20, 100, 50}, {"clip 1000 1000", 0, 0, 320, 200}, {"clip", 10, 0, 320, 200},
        {"clip", 0, 199, 320, 1},         {"clip 1 1", 319, 199, 1, 1},       {"clip 7.9 3", 5, 5, 7, 3},
    };
    for (const auto& c : cases) {
        load(in);
        g_settings.xOrigin = c.x;
        g_settings.yOrigin = c.y;
        const std::string out = run(c.line);
        EXPECT_EQ(lastResult_, 0) << c.line;
        EXPECT_EQ(out.substr(0, 12), "Working...\r\n") << c.line;
        EXPECT_EQ(out.substr(out.size() - 49), "\rDone.    \r\nWarning: Probable information loss.\r\n")
            << c.line;
        EXPECT_TRUE(current() == cut(in, c.x, c.y, c.w, c.h)) << c.line << " at " << c.x << "," << c.y;
        EXPECT_EQ(g_settings.xOrigin, 0);
        EXPECT_EQ(g_settings.yOrigin, 0);
    }
}

// XORIGIN and YORIGIN hold columns and lines past 32767.
TEST_F(GeometryTest, ClipFromOriginsPast32767) {
    const struct {
        uint16_t width, height;
        const char* setting;
        const char* line;
        int x, y, w, h;
    } cases[] = {
        {40000, 2, "set xorigin 39990", "clip 5 1", 39990, 0, 5, 1},
        {2, 40000, "set yorigin 39000", "clip", 0, 39000, 2, 1000},
    };
    for (const auto& c : cases) {
        const Picture in = ops_test::random_picture(c.width, c.height, 1, 33);
        load(in);
        run(c.setting);
        run(c.line);
        ASSERT_EQ(lastResult_, 0) << c.setting;
        EXPECT_TRUE(current() == cut(in, c.x, c.y, c.w, c.h)) << c.setting;
    }
}

TEST_F(GeometryTest, ClipMessagesAndRefusals) {
    load(ops_test::random_picture(5, 4, 1, 31));
    load(ops_test::random_picture(7, 3, 1, 32));
    EXPECT_EQ(run("clip"), "No clipping bounds were specified.\r\n");
    EXPECT_EQ(run("clip 5"), "Syntax is CLIP [<hsize> <vsize>].  If both are omitted, image\r\n"
                             "is made as large as possible starting at (xorigin,yorigin).\r\n");
    // SET XORIGIN -1 stores 65535, beyond the image like any origin at or past its width.
    const struct {
        const char* line;
        uint16_t x, y;
    } refused[] = {
        {"clip 0 2", 0, 0},     {"clip 2 0", 0, 0},     {"clip -1 2", 0, 0}, {"clip 2 2", 65535, 0},
        {"clip 2 2", 0, 65535}, {"clip 2 2", 7, 0},     {"clip 2 2", 0, 3},  {"clip", 7, 0},
        {"clip", 0, 3},         {"clip", 65531, 65531},
    };
    for (const auto& c : refused) {
        g_settings.xOrigin = c.x;
        g_settings.yOrigin = c.y;
        expect_refused(c.line, 9);
        EXPECT_EQ(g_settings.xOrigin, c.x);
    }
    g_settings.xOrigin = 0;
    g_settings.yOrigin = 0;
    const std::string out = run("clip 2 2 9");
    EXPECT_EQ(out.substr(0, 37), "Warning: Command arguments ignored.\r\n");
    EXPECT_EQ(img_new().width, 2);
}

// Linear interpolation at source position k * n / m, worked out for each byte on its own.
Bytes enlarged(const Bytes& s, uint32_t m) {
    const uint32_t n = static_cast<uint32_t>(s.size());
    Bytes d(m);
    for (uint32_t k = 0; k < m; ++k) {
        const uint32_t i = k * n / m;
        const int32_t a = s[i];
        const int32_t b = s[std::min(i + 1, n - 1)];
        d[k] = static_cast<uint8_t>(a + (b - a) * static_cast<int32_t>(k * n % m) / static_cast<int32_t>(m));
    }
    return d;
}

// The area average: source byte j covers [j m, (j + 1) m) and destination byte k covers [k n, (k + 1) n);
// each source byte contributes its value times the overlap over m, truncated, and the sum is scaled by m / n.
Bytes reduced(const Bytes& s, uint32_t m) {
    const uint32_t n = static_cast<uint32_t>(s.size());
    Bytes d(m);
    for (uint32_t k = 0; k < m; ++k) {
        int32_t acc = 0;
        // Only the source bytes that overlap destination byte k, so that long lines stay quick.
        const uint32_t last = std::min(n - 1, static_cast<uint32_t>((uint64_t{k + 1} * n - 1) / m));
        for (uint32_t j = static_cast<uint32_t>(uint64_t{k} * n / m); j <= last; ++j) {
            const int64_t lo = std::max<int64_t>(int64_t{j} * m, int64_t{k} * n);
            const int64_t hi = std::min<int64_t>(int64_t{j + 1} * m, int64_t{k + 1} * n);
            if (hi > lo) acc += static_cast<int32_t>(s[j] * (hi - lo) / m);
        }
        d[k] = static_cast<uint8_t>(acc * static_cast<int32_t>(m) / static_cast<int32_t>(n));
    }
    return d;
}

Bytes reference_line(const Bytes& s, uint32_t m) {
    if (s.size() == m) return s;
    return s.size() < m ? enlarged(s, m) : reduced(s, m);
}

Bytes resampled(const Bytes& s, uint32_t m) {
    Bytes d(m);
    resample_line(s.data(), static_cast<uint32_t>(s.size()), d.data(), m);
    return d;
}

TEST(ResampleLine, Examples) {
    EXPECT_EQ(resampled({0, 100}, 4), (Bytes{0, 50, 100, 100}));
    EXPECT_EQ(resampled({10, 20, 30, 40}, 2), (Bytes{15, 35}));
    EXPECT_EQ(resampled({77}, 5), (Bytes{77, 77, 77, 77, 77}));
    EXPECT_EQ(resampled({255, 255, 255}, 1), (Bytes{255}));
    EXPECT_EQ(resampled({255, 0, 255}, 2), (Bytes{170, 170}));
}

TEST(ResampleLine, MatchesTheClosedFormsAtOddSizes) {
    const uint32_t sizes[] = {1, 2, 3, 5, 7, 13, 64, 97, 255, 256, 1021};
    unsigned seed = 100;
    for (uint32_t n : sizes)
        for (uint32_t m : sizes) {
            const Bytes s = ops_test::random_bytes(n, seed++);
            EXPECT_EQ(resampled(s, m), reference_line(s, m)) << n << " -> " << m;
        }
}

// Lines of 0, 255 and random bytes at the extremes of the line lengths, and halving and doubling, which have
// loops of their own, at odd and even lengths around the vector width.
TEST(ResampleLine, MatchesTheClosedFormsAtExtremeLengthsHalvingAndDoubling) {
    const struct {
        uint32_t n, m;
    } pairs[] = {
        {65535, 1},     {1, 65535}, {65535, 65534}, {65534, 65535}, {65535, 300}, {300, 65535},
        {40000, 39999}, {2, 1},     {4, 2},         {14, 7},        {32, 16},     {34, 17},
        {62, 31},       {66, 33},   {2000, 1000},   {8002, 4001},   {1000, 2000}, {3, 6},
        {17, 34},       {32, 64},   {33, 66},       {32767, 65534},
    };
    unsigned seed = 300;
    for (const auto& p : pairs)
        for (const int fill : {0, 255, -1}) {
            const Bytes s =
                fill < 0 ? ops_test::random_bytes(p.n, seed++) : Bytes(p.n, static_cast<uint8_t>(fill));
            EXPECT_EQ(resampled(s, p.m), reference_line(s, p.m)) << p.n << " -> " << p.m << " fill " << fill;
        }
}

// The tables live in the arena; without room for them the line is refused and left alone.
TEST_F(GeometryTest, ResampleLineWithoutRoomForItsTables) {
    arena_reset(64 * 1024);
    const Bytes s = ops_test::random_bytes(100, 310);
    Bytes d(65535, 7);
    EXPECT_EQ(resample_line(s.data(), 100, d.data(), 65535), 2);
    EXPECT_EQ(d, Bytes(65535, 7));
    EXPECT_EQ(resample_line(s.data(), 100, d.data(), 50), 0);
    EXPECT_EQ(Bytes(d.begin(), d.begin() + 50), reference_line(s, 50));
    arena_reset(512 * 1024);
    load(ops_test::random_picture(800, 2, 1, 311));
    expect_refused("rescale 65535 2", 2);
    arena_reset();
}

// The whole image: every line resampled to the new width, then every column to the new height.
Picture rescaled(const Picture& p, uint32_t w, uint32_t h) {
    Picture out{static_cast<uint16_t>(w), static_cast<uint16_t>(h), p.flags, {}};
    for (const Bytes& plane : p.planes) {
        Bytes wide;
        for (uint32_t j = 0; j < p.height; ++j) {
            const Bytes line =
                reference_line(Bytes(plane.begin() + j * p.width, plane.begin() + (j + 1) * p.width), w);
            wide.insert(wide.end(), line.begin(), line.end());
        }
        Bytes result(size_t{w} * h);
        for (uint32_t k = 0; k < w; ++k) {
            Bytes column;
            for (uint32_t j = 0; j < p.height; ++j)
                column.push_back(wide[j * w + k]);
            const Bytes c = reference_line(column, h);
            for (uint32_t j = 0; j < h; ++j)
                result[j * w + k] = c[j];
        }
        out.planes.push_back(result);
    }
    return out;
}

// The last cases are wide enough for the vector loops of both passes: doubling, halving, odd factors both
// ways, long columns.
TEST_F(GeometryTest, RescaleMatchesTheSeparableReference) {
    const struct {
        uint16_t w, h;
        int planes;
        uint32_t w1, h1;
    } cases[] = {
        {1, 1, 1, 5, 3},     {1, 7, 1, 3, 2},    {7, 1, 1, 2, 9},    {13, 7, 3, 5, 11},
        {13, 7, 1, 29, 3},   {13, 7, 1, 13, 2},  {13, 7, 1, 4, 7},   {5, 3, 3, 5, 3},
        {31, 17, 1, 7, 5},   {2, 2, 1, 1, 1},    {40, 9, 1, 80, 18}, {66, 20, 3, 33, 10},
        {50, 12, 1, 37, 29}, {33, 8, 1, 100, 5}, {3, 900, 1, 35, 7}, {2, 3, 1, 41, 700},
    };
    unsigned seed = 200;
    for (const auto& c : cases)
        for (const uint8_t flags : {uint8_t{0}, kFlagBottomUp}) {
            Picture in = ops_test::random_picture(c.w, c.h, c.planes, seed++);
            in.flags = flags;
            load(in);
            const std::string line = "rescale " + std::to_string(c.w1) + " " + std::to_string(c.h1);
            run(line.c_str());
            ASSERT_EQ(lastResult_, 0) << line;
            EXPECT_TRUE(current() == rescaled(in, c.w1, c.h1)) << c.w << "x" << c.h << " " << line;
        }
}

TEST_F(GeometryTest, RescaleSizesAndWarnings) {
    const Picture in = ops_test::random_picture(320, 200, 1, 40);
    const struct {
        const char* line;
        uint16_t w, h;
        bool warns;
    } cases[] = {
        {"rescale 2", 640, 400, false},
        {"rescale 0.5", 160, 100, true},
        {"rescale ? 100", 160, 100, true},
        {"rescale 64 ?", 64, 40, true},
        {"rescale 320 201", 320, 201, false},
        {"rescale 400 100", 400, 100, true},
        {"rescale 0.001", 0, 0, false},
        // As the user reckons them, though none of these factors is a binary fraction.
        {"rescale 0.7", 224, 140, true},
        {"rescale 2.3", 736, 460, false},
        {"rescale 1.15", 368, 230, false},
        {"rescale 7e-1", 224, 140, true},
    };
    for (const auto& c : cases) {
        load(in);
        const std::string out = run(c.line);
        if (c.w == 0) {
            EXPECT_EQ(lastResult_, 9) << c.line;
            continue;
        }
        EXPECT_EQ(lastResult_, 0) << c.line;
        EXPECT_EQ(out.substr(0, out.find("\r\n") + 2),
                  "Rescaling to " + std::to_string(c.w) + " x " + std::to_string(c.h) + "...\r\n");
        EXPECT_EQ(out.find("Warning: Probable information loss.\r\n") != std::string::npos, c.warns)
            << c.line;
        EXPECT_EQ(img_new().width, c.w) << c.line;
        EXPECT_EQ(img_new().height, c.h) << c.line;
    }
}

// Sizes that are not above 0 or that no line can hold are refused before the buffers move.
TEST_F(GeometryTest, RescaleRefusals) {
    load(ops_test::random_picture(300, 2, 1, 41));
    load(ops_test::random_picture(320, 200, 1, 42));
    for (const char* line :
         {"rescale 0", "rescale -2", "rescale 0 5", "rescale 5 -1", "rescale 205", "rescale ? 0",
          "rescale ? 70000", "rescale 65536 1", "rescale 1e30 1", "rescale ? ?", "rescale 1e9"})
        expect_refused(line, 9);
    EXPECT_EQ(run("rescale"), "Syntax is RESCALE <width> <height>.\r\n");
    img_new().flags = kFlagMapped;
    EXPECT_EQ(run("rescale 2"), "This process cannot be performed on mapped images.\r\n"
                                "Use the UNMAP or GRAY commands and try again.\r\n");
    EXPECT_EQ(img_new().width, 320);
}

TEST_F(GeometryTest, RescaleOfOneLineRepeatsItInHeight) {
    const Picture in = ops_test::random_picture(6, 1, 1, 43);
    load(in);
    run("rescale 6 5");
    Bytes want;
    for (int j = 0; j < 5; ++j)
        want.insert(want.end(), in.planes[0].begin(), in.planes[0].end());
    EXPECT_EQ(current().planes[0], want);
}

// The old image keeps column 0, line 0 of the storage order; the new area follows each line and the last
// line.
Picture expanded(const Picture& p, uint16_t w, uint16_t h, const uint8_t* fill) {
    Picture out{w, h, p.flags, {}};
    for (size_t i = 0; i < p.planes.size(); ++i) {
        Bytes b(size_t{w} * h, fill[i]);
        for (int j = 0; j < p.height; ++j)
            std::copy_n(p.planes[i].begin() + j * p.width, p.width, b.begin() + j * w);
        out.planes.push_back(b);
    }
    return out;
}

TEST_F(GeometryTest, ExpandPadsAfterTheLinesAndAfterTheLastLine) {
    const Picture in = ops_test::random_picture(5, 3, 3, 50);
    const struct {
        const char* line;
        uint16_t w, h;
        uint8_t fill[3];
    } cases[] = {
        {"expand 8 6 w", 8, 6, {255, 255, 255}}, {"expand 8 6 black", 8, 6, {0, 0, 0}},
        {"expand 7 0 1 2 3", 7, 3, {1, 2, 3}},   {"expand 0 4 -1 256 7.9", 5, 4, {255, 0, 7}},
        {"expand 2 9 4", 5, 9, {4, 0, 0}},       {"expand 6", 6, 3, {0, 0, 0}},
    };
    for (const auto& c : cases)
        for (const uint8_t flags : {uint8_t{0}, kFlagBottomUp}) {
            Picture image = in;
            image.flags = flags;
            load(image);
            const std::string out = run(c.line);
            EXPECT_EQ(lastResult_, 0) << c.line;
            EXPECT_EQ(out.substr(0, 12), "Working...\r\n") << c.line;
            EXPECT_EQ(out.substr(out.size() - 12), "\rDone.    \r\n") << c.line;
            EXPECT_TRUE(current() == expanded(image, c.w, c.h, c.fill)) << c.line;
        }
}

TEST_F(GeometryTest, ExpandOfAMappedImageFillsWithAnIndex) {
    Picture in = ops_test::random_picture(3, 2, 1, 51);
    in.flags = kFlagMapped;
    load(in);
    run("expand 4 3 9");
    const uint8_t fill[3] = {9, 0, 0};
    EXPECT_TRUE(current() == expanded(in, 4, 3, fill));
}

TEST_F(GeometryTest, ExpandRefusals) {
    load(ops_test::random_picture(4, 4, 1, 52));
    load(ops_test::random_picture(320, 200, 3, 53));
    EXPECT_EQ(run("expand 10 10"), "No expansion specified.\r\n");
    EXPECT_EQ(run("expand"), "No expansion specified.\r\n");
    EXPECT_EQ(run("expand 320 200 w"), "No expansion specified.\r\n");
    for (const char* line : {"expand -1 300", "expand 400 -300", "expand 65536 1", "expand 1e10"})
        expect_refused(line, 9);
    run("expand 65535 200");
    EXPECT_EQ(lastResult_, 0);
    EXPECT_EQ(img_new().width, 65535);
}

TEST_F(GeometryTest, EveryCommandStopsWhileATransformIsPending) {
    load(ops_test::random_picture(4, 3, 1, 60));
    load(ops_test::random_picture(4, 3, 1, 61));
    g_point.transformPending = 1;
    g_settings.xOrigin = 1;
    for (const char* line : {"clip 2 2", "reverse", "mirror", "rotate", "rescale 2", "expand 8 8"})
        expect_refused(line, 8);
}

// Without the temporary directory no plane can be opened: 3, and UNDO still has the image.
TEST_F(GeometryTest, AStreamThatCannotBeOpenedGivesThree) {
    const Picture in = ops_test::random_picture(4, 3, 1, 62);
    load(in);
    for (const char* line : {"clip 2 2", "reverse", "mirror", "rotate", "rescale 2", "expand 8 8"}) {
        std::strcpy(g_settings.tempDir, "NO/SUCH/DIR");
        g_settings.xOrigin = 1;
        run(line);
        EXPECT_EQ(lastResult_, 3) << line;
        g_settings.tempDir[0] = 0;
        run("undo");
        EXPECT_TRUE(current() == in) << line;
    }
}

} // namespace
