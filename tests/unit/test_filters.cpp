/*
 * Checks the SHARPEN, SMOOTH and MEDIAN commands against a slow reference that works out one pixel
 * at a time. A test loads a Picture, runs a command line through the fixture and reads the result
 * back with current(). For the expected picture, filtered() has around() gather nine bytes per
 * position, passes them to a PixelRule and clamps what the rule returns. Other tests use small
 * pictures with bytes worked out by hand, or look at messages, result codes and the image UNDO
 * brings back.
 */
#include "ops/filters.h"

#include <algorithm>
#include <functional>
#include <string>

#include "ops_fixture.h"

namespace {

using ops_test::Bytes;
using ops_test::Picture;

class FilterTest : public ops_test::OpsTest {};

// The nine bytes around (x, y), edge pixels repeating outwards, row by row.
struct Neighbourhood {
    int v[9];
    int centre() const { return v[4]; }
    int sum_around() const {
        int n = 0;
        for (int i = 0; i < 9; ++i)
            n += i == 4 ? 0 : v[i];
        return n;
    }
};

Neighbourhood around(const Bytes& plane, int w, int h, int x, int y) {
    Neighbourhood n{};
    for (int dy = -1; dy <= 1; ++dy)
        for (int dx = -1; dx <= 1; ++dx) {
            // Clamping lets the nearest edge pixel stand in for one outside the plane; in a 1 x 1
            // plane all nine entries are the same byte.
            const int cx = std::clamp(x + dx, 0, w - 1);
            const int cy = std::clamp(y + dy, 0, h - 1);
            n.v[(dy + 1) * 3 + dx + 1] = plane[cy * w + cx];
        }
    return n;
}

using PixelRule = std::function<int(const Neighbourhood&)>;

// Reads from p and writes to out, so bytes already filtered never feed into later ones. Rules may
// return values outside 0 to 255, hence the clamp before the cast, which would turn 300 into 44.
Picture filtered(const Picture& p, const PixelRule& rule) {
    Picture out = p;
    for (size_t i = 0; i < p.planes.size(); ++i)
        for (int y = 0; y < p.height; ++y)
            for (int x = 0; x < p.width; ++x)
                out.planes[i][y * p.width + x] = static_cast<uint8_t>(
                    std::clamp(rule(around(p.planes[i], p.width, p.height, x, y)), 0, 255));
    return out;
}

// The amount s is in sixteenths: 0.5 on the command line is 8 here.
PixelRule sharpen(int s) {
    return [s](const Neighbourhood& n) {
        const int d = 8 * n.centre() - n.sum_around();
        // floor division by 16, written without a shift
        const int q = d * s;
        // Plain division rounds toward zero, so a negative q is rounded down by hand: q = -20
        // gives -(35 / 16) = -2, not -1.
        return n.centre() + (q >= 0 ? q / 16 : -((-q + 15) / 16));
    };
}

// 144 is 9 * 16, so at s = 16 the centre moves all the way to the mean of the nine bytes: 90 among
// zeros gives 90 - 720 * 16 / 144 = 10. Unlike sharpen, the quotient is truncated toward zero.
PixelRule smooth(int s) {
    return [s](const Neighbourhood& n) { return n.centre() + (n.sum_around() - 8 * n.centre()) * s / 144; };
}

int median(const Neighbourhood& n) {
    std::vector<int> v(n.v, n.v + 9);
    std::sort(v.begin(), v.end());
    return v[4];
}

// The centre goes in three times, which makes eleven values and puts the middle one at index 5.
int weighted_median(const Neighbourhood& n) {
    std::vector<int> v(n.v, n.v + 9);
    v.push_back(n.centre());
    v.push_back(n.centre());
    std::sort(v.begin(), v.end());
    return v[5];
}

TEST_F(FilterTest, EveryFilterMatchesAPixelByPixelReference) {
    const struct {
        const char* line;
        PixelRule rule;
    } filters[] = {
        {"sharpen", sharpen(16)},     {"sharpen 0.5", sharpen(8)}, {"sharpen -1.5", sharpen(-24)},
        {"sharpen 3", sharpen(48)},   {"smooth", smooth(16)},      {"smooth 4", smooth(64)},
        {"smooth -0.7", smooth(-11)}, {"median", median},          {"median w", weighted_median},
    };
    const struct {
        uint16_t w, h;
        int planes;
    } sizes[] = {{1, 1, 1}, {1, 2, 1}, {2, 1, 1}, {1, 7, 1}, {7, 1, 1}, {3, 3, 1}, {13, 7, 3}, {5, 11, 1}};
    unsigned seed = 1;
    for (const auto& size : sizes)
        for (const auto& f : filters) {
            Picture in = ops_test::random_picture(size.w, size.h, size.planes, seed++);
            // seed has already moved on, so the first picture gets flags 0. With nine filters, an
            // odd number, the same filter meets the other flag value at the next size.
            in.flags = seed % 2 ? kFlagBottomUp : 0;
            load(in);
            const std::string out = run(f.line);
            // Has to stop the test on failure: with output shorter than 49 characters, out.size()
            // - 49 would wrap round and substr would throw.
            ASSERT_EQ(lastResult_, 0) << f.line;
            EXPECT_EQ(out.substr(0, 12), "Working...\r\n") << f.line;
            EXPECT_EQ(out.substr(out.size() - 49), "\rDone.    \r\nWarning: Probable information loss.\r\n");
            EXPECT_TRUE(current() == filtered(in, f.rule)) << f.line << " on " << size.w << "x" << size.h;
        }
}

// Lines long enough for the vector loop and its remainder, bytes often at 0 and 255, and amounts up to the
// 16-bit limits: SMOOTH's quotient saturates past 255 for the large ones, and the sign of the amount turns
// the step around.
TEST_F(FilterTest, SmoothMatchesTheReferenceAtExtremeAmounts) {
    const struct {
        const char* line;
        int amount;
    } amounts[] = {
        {"smooth 0.0625", 1},        {"smooth -0.0625", -1},   {"smooth 9", 144},
        {"smooth -9.0625", -145},    {"smooth 100", 1600},     {"smooth 1147.5", 18360},
        {"smooth 1147.4375", 18359}, {"smooth 2047.9", 32766}, {"smooth 1e9", 32767},
        {"smooth -2048", -32768},    {"smooth -1e9", -32768},  {"smooth 1.3", 20},
    };
    Picture in = ops_test::random_picture(45, 6, 1, 70);
    // Two bytes in three become 0 or 255, changing every three bytes. A line holds 15 such groups,
    // so the pattern is also inverted from one line to the next.
    for (size_t i = 0; i < in.planes[0].size(); ++i)
        if (i % 3 != 0) in.planes[0][i] = (i / 3) % 2 ? 255 : 0;
    for (const auto& a : amounts) {
        load(in);
        run(a.line);
        ASSERT_EQ(lastResult_, 0) << a.line;
        EXPECT_TRUE(current() == filtered(in, smooth(a.amount))) << a.line;
    }
}

// A 5 x 5 field of zeros with one byte in the middle, and the 3 x 3 block around it after the filter.
Bytes centre_block(const Picture& p) {
    Bytes b;
    for (int y = 1; y <= 3; ++y)
        for (int x = 1; x <= 3; ++x)
            b.push_back(p.planes[0][y * 5 + x]);
    return b;
}

// Before clamping, sharpen takes the 100 to 100 + 800 = 900 and its neighbours to -100, hence 255
// and 0. For median, a single byte among eight zeros sorts last and vanishes.
TEST_F(FilterTest, SingleBytesInAFieldOfZeros) {
    const struct {
        const char* line;
        uint8_t value;
        Bytes block;
    } cases[] = {
        {"sharpen", 100, {0, 0, 0, 0, 255, 0, 0, 0, 0}},
        {"sharpen 0.5", 100, {0, 0, 0, 0, 255, 0, 0, 0, 0}},
        {"sharpen 0.1", 20, {0, 0, 0, 0, 30, 0, 0, 0, 0}}, // S 1: 20 + 160 / 16
        {"smooth", 90, {10, 10, 10, 10, 10, 10, 10, 10, 10}},
        {"median", 255, {0, 0, 0, 0, 0, 0, 0, 0, 0}},
    };
    for (const auto& c : cases) {
        Picture in{5, 5, 0, {Bytes(25, 0)}};
        in.planes[0][12] = c.value;
        load(in);
        run(c.line);
        EXPECT_EQ(centre_block(current()), c.block) << c.line;
    }
}

// Four bytes are 255 and five are 0, so the plain median is 0; two more copies of the centre make
// it six against five.
TEST_F(FilterTest, WeightedMedianCountsTheCentreThreeTimes) {
    load(Picture{3, 3, 0, {Bytes{0, 0, 0, 0, 255, 255, 255, 255, 0}}});
    run("median w");
    EXPECT_EQ(current().planes[0][4], 255);
    // Brings the source back, so that the plain median does not run on the weighted result.
    run("undo");
    run("median");
    EXPECT_EQ(current().planes[0][4], 0);
}

TEST_F(FilterTest, FlatAreasStayFlat) {
    // Nine equal bytes give a difference of 0 whatever the amount, and repeated edges keep this
    // true at the border.
    for (const char* line : {"sharpen", "sharpen 7", "smooth 9", "median", "median w"}) {
        load(Picture{6, 4, 0, {Bytes(24, 77)}});
        run(line);
        EXPECT_EQ(current().planes[0], Bytes(24, 77)) << line;
    }
}

TEST_F(FilterTest, ArgumentsAndRefusals) {
    load(ops_test::random_picture(4, 3, 1, 50));
    load(ops_test::random_picture(4, 3, 1, 51));
    const Picture now = current();
    EXPECT_EQ(run("sharpen 0.01"), "Sharpness of 0 specified; this has no effect.\r\n");
    EXPECT_EQ(run("smooth 0"), "Smoothness of 0 specified; this has no effect.\r\n");
    EXPECT_EQ(run("smooth x"), "Smoothness of 0 specified; this has no effect.\r\n");
    EXPECT_TRUE(current() == now);
    EXPECT_EQ(run("sharpen 1 2").substr(0, 37), "Warning: Command arguments ignored.\r\n");
    EXPECT_EQ(run("median x").substr(0, 37), "Warning: Command arguments ignored.\r\n");
    EXPECT_EQ(run("median w w").substr(0, 37), "Warning: Command arguments ignored.\r\n");
    // Holds the result of "median w w". Running plain MEDIAN on the same source must match it,
    // which shows that the extra argument also drops the weighting.
    const Picture plain = current();
    run("undo");
    run("median");
    EXPECT_TRUE(current() == plain);
    img_new().flags = kFlagMapped;
    // A rotation would give the new role to another record, so an unchanged address shows the
    // refusal came first.
    const ImageBuffer* record = &img_new();
    for (const char* line : {"sharpen", "smooth", "median w"}) {
        EXPECT_EQ(run(line), "This process cannot be performed on mapped images.\r\n"
                             "Use the UNMAP or GRAY commands and try again.\r\n")
            << line;
        EXPECT_EQ(&img_new(), record);
    }
}

// A huge amount saturates rather than wrapping to a value of the other sign.
TEST_F(FilterTest, HugeAmountsSaturate) {
    // With edges repeated, the middle differs from its surroundings by 160 - 100 = 60 and the ends
    // by 80 - 110 = -30, so a huge positive amount drives them to 255 and 0.
    Picture in{3, 1, 0, {Bytes{10, 20, 10}}};
    load(in);
    run("sharpen 1e9");
    EXPECT_EQ(current().planes[0], (Bytes{0, 255, 0}));
    run("undo");
    run("sharpen 4096"); // 65536 sixteenths: wrapped to 16 bits it would be 0
    EXPECT_EQ(current().planes[0], (Bytes{0, 255, 0}));
}

// Nothing is rotated for an empty image, so the image before it stays for UNDO.
TEST_F(FilterTest, EmptyImageIsRefusedBeforeTheRotation) {
    load(ops_test::random_picture(3, 3, 1, 60));
    // Moves the loaded picture to the old role and leaves the empty image as the new one.
    swap_old_new();
    ASSERT_EQ(img_new().planes, 0);
    for (const char* line : {"sharpen", "smooth", "median"}) {
        run(line);
        EXPECT_EQ(lastResult_, 7) << line;
    }
    EXPECT_EQ(img_old().planes, 1);
}

// The pending transform gives 8 and the missing directory 3; after both failures a single UNDO
// must still return the loaded picture.
TEST_F(FilterTest, PendingTransformAndFailedStreams) {
    const Picture in = ops_test::random_picture(3, 3, 1, 61);
    load(in);
    g_point.transformPending = 1;
    run("median");
    EXPECT_EQ(lastResult_, 8);
    g_point.transformPending = 0;
    std::strcpy(g_settings.tempDir, "NO/SUCH/DIR");
    run("smooth");
    EXPECT_EQ(lastResult_, 3);
    g_settings.tempDir[0] = 0;
    run("undo");
    EXPECT_TRUE(current() == in);
}

// Nine lines reach the eighth once per plane. The count starts again with each plane, otherwise
// the reports would read 8, 16 and 24.
TEST_F(FilterTest, ProgressEveryEighthLineOfEveryPlane) {
    load(ops_test::random_picture(2, 9, 3, 62));
    EXPECT_EQ(run("median"), "Working...\r\n\rLine    8\rLine    8\rLine    8\rDone.    \r\n"
                             "Warning: Probable information loss.\r\n");
}

} // namespace
