#include "print/paintjet_patterns.h"

namespace {

// The patterns offered. Of the 330 ways to colour four dots with eight colours, these 170 are the ones whose
// printed colours lie farthest apart: the others were thinned out, nearest pair first, keeping the eight
// one-colour patterns (the corners of what the printer can reach) and the measured rows below in their
// places. Equal dots sit on a diagonal rather than side by side, so a pattern prints as a checkerboard
// instead of stripes: the top-right and bottom-left dots take the pair (the higher pair when there are
// two), the top-left the lower and the bottom-right the higher of the other two.
constexpr uint16_t kWords[kPatternCount] = {
    0x0000, 0x0001, 0x0002, 0x0003, 0x0004, 0x0110, 0x1003, 0x1006, 0x2006, 0x0330, // 0
    0x4007, 0x5007, 0x0660, 0x0770, 0x0111, 0x0125, 0x0126, 0x0127, 0x0136, 0x0137, // 10
    0x0145, 0x0551, 0x0156, 0x0157, 0x0661, 0x0167, 0x0771, 0x0223, 0x0226, 0x0227, // 20
    0x0332, 0x0235, 0x0237, 0x0256, 0x0257, 0x0662, 0x0267, 0x0772, 0x0333, 0x0335, // 30
    0x0345, 0x0347, 0x0553, 0x0356, 0x0357, 0x0663, 0x0367, 0x0773, 0x0554, 0x0457, // 40
    0x0664, 0x0467, 0x0774, 0x0555, 0x0557, 0x0567, 0x0775, 0x0666, 0x0667, 0x0776, // 50
    0x0777, 0x1111, 0x1112, 0x1113, 0x3116, 0x3117, 0x1441, 0x5117, 0x1771, 0x1332, // 60
    0x1236, 0x1237, 0x1333, 0x1345, 0x1347, 0x1356, 0x1357, 0x1367, 0x1773, 0x1444, // 70
    0x1554, 0x1456, 0x1774, 0x1555, 0x1557, 0x1567, 0x1775, 0x1666, 0x1667, 0x1776, // 80
    0x1777, 0x2222, 0x2223, 0x2224, 0x2226, 0x2227, 0x2332, 0x4226, 0x2662, 0x6227, // 90
    0x2772, 0x2333, 0x2334, 0x2336, 0x2337, 0x2345, 0x2346, 0x2347, 0x2356, 0x2357, // 100
    0x2367, 0x2773, 0x2446, 0x2447, 0x2664, 0x2467, 0x2774, 0x2567, 0x2775, 0x2666, // 110
    0x2667, 0x2776, 0x2777, 0x3333, 0x3334, 0x3337, 0x4336, 0x4337, 0x5336, 0x3773, // 120
    0x3444, 0x3445, 0x3447, 0x3554, 0x3456, 0x3664, 0x3467, 0x3774, 0x3556, 0x3567, // 130
    0x3775, 0x3776, 0x3777, 0x4444, 0x4446, 0x4554, 0x5446, 0x5447, 0x4664, 0x6447, // 140
    0x4774, 0x4555, 0x4557, 0x4567, 0x4775, 0x4666, 0x4667, 0x4776, 0x4777, 0x5555, // 150
    0x5556, 0x5557, 0x5775, 0x5776, 0x5777, 0x6666, 0x6667, 0x6776, 0x6777, 0x7777, // 160
};

// How a pattern prints, modelled from the printer's eight inks. A black dot is black ink alone; any other
// dot carries cyan unless its red bit is set, magenta unless green, yellow unless blue, so white carries
// none. Each drop spreads past its cell on every side, black ink by 0.24 of the dot pitch, the dyes by 0.30,
// and so covers strips and corners of the neighbouring cells; in a field of one pattern the neighbours of a
// cell on either side, above and below, and at the corners are the pattern's other three dots. The black ink
// is opaque and reflects 11, 11, 15 wherever it lies; each dye lets a fraction of every channel through and
// overlapping dyes multiply; bare paper reflects 229, 224, 216. The pattern's colour is the average over its
// four cells. The constants were fitted to the measured patterns.
enum Ink : uint8_t { kCyan = 1, kMagenta = 2, kYellow = 4, kBlack = 8 };
constexpr uint8_t kDyes = kCyan | kMagenta | kYellow;

constexpr double kPaper[3] = {229, 224, 216};
constexpr double kBlackInk[3] = {11, 11, 15};
constexpr double kDyeTransmittance[3][3] = {
    {0.10, 0.48, 0.89}, // cyan
    {0.65, 0.07, 0.48}, // magenta
    {0.93, 0.85, 0.16}, // yellow
};
constexpr double kBlackSpread = 0.24;
constexpr double kDyeSpread = 0.30;

// A band of a cell along one axis, both edges together, and the inks of the neighbour across that edge
// that reach into it: the outer band every ink, the middle band the dyes, the inner part none.
struct Band {
    double width;
    uint8_t reach;
};
constexpr Band kBands[3] = {
    {2 * kBlackSpread, kDyes | kBlack},
    {2 * (kDyeSpread - kBlackSpread), kDyes},
    {1 - 2 * kDyeSpread, 0},
};

constexpr uint8_t inks_of(int dot) {
    if (dot == 0) return kBlack;
    uint8_t inks = 0;
    if (!(dot & 1)) inks |= kCyan;
    if (!(dot & 2)) inks |= kMagenta;
    if (!(dot & 4)) inks |= kYellow;
    return inks;
}

constexpr void add_region(double* sum, uint8_t inks, double area) {
    for (int c = 0; c < 3; ++c) {
        if (inks & kBlack) {
            sum[c] += area * kBlackInk[c];
            continue;
        }
        double level = kPaper[c];
        for (int ink = 0; ink < 3; ++ink)
            if (inks & (1 << ink)) level *= kDyeTransmittance[ink][c];
        sum[c] += area * level;
    }
}

constexpr uint8_t rounded(double level) {
    return static_cast<uint8_t>(level + 0.5);
}

constexpr PrintPattern modelled(uint16_t word) {
    const int dot[2][2] = {{word >> 12 & 7, word >> 8 & 7}, {word >> 4 & 7, word & 7}};
    double sum[3] = {};
    for (int y = 0; y < 2; ++y) {
        for (int x = 0; x < 2; ++x) {
            const uint8_t own = inks_of(dot[y][x]);
            const uint8_t horizontal = inks_of(dot[y][1 - x]);
            const uint8_t vertical = inks_of(dot[1 - y][x]);
            const uint8_t diagonal = inks_of(dot[1 - y][1 - x]);
            for (const Band& across : kBands)
                for (const Band& down : kBands)
                    add_region(sum,
                               own | (horizontal & across.reach) | (vertical & down.reach) |
                                   (diagonal & across.reach & down.reach),
                               across.width * down.width / 4);
        }
    }
    return PrintPattern{word, rounded(sum[0]), rounded(sum[1]), rounded(sum[2])};
}

// Patterns measured on the printer; they take the place of the model's figures.
constexpr PrintPattern kMeasured[] = {
    {0x0000, 11, 11, 15}, {0x0001, 17, 12, 18},  {0x0002, 10, 15, 19},   {0x0004, 10, 11, 20},
    {0x0110, 29, 14, 22}, {0x1557, 145, 22, 53}, {0x6777, 97, 149, 200}, {0x7777, 229, 224, 216},
};

constexpr PrintPattern printed(uint16_t word) {
    for (const PrintPattern& m : kMeasured)
        if (m.word == word) return m;
    return modelled(word);
}

constexpr PatternTable make_patterns() {
    PatternTable table{};
    for (int i = 0; i < kPatternCount; ++i)
        table.entries[i] = printed(kWords[i]);
    return table;
}

int32_t distance(const PrintPattern& p, int r, int g, int b) {
    const int32_t dr = p.red - r;
    const int32_t dg = p.green - g;
    const int32_t db = p.blue - b;
    return dr * dr + dg * dg + db * db;
}

} // namespace

constinit const PatternTable kPaintJetPatterns = make_patterns();

// The nearest pattern to the centre of each cell; the lowest index wins a tie.
void build_pattern_cube(const PatternTable& patterns, PatternCube& cube) {
    for (int i = 0; i < kCubeSide * kCubeSide * kCubeSide; ++i) {
        const int r = (i / (kCubeSide * kCubeSide)) * 16 + 8;
        const int g = (i / kCubeSide % kCubeSide) * 16 + 8;
        const int b = (i % kCubeSide) * 16 + 8;
        int best = 0;
        int32_t bestDistance = distance(patterns.entries[0], r, g, b);
        for (int k = 1; k < kPatternCount; ++k) {
            const int32_t d = distance(patterns.entries[k], r, g, b);
            if (d >= bestDistance) continue;
            best = k;
            bestDistance = d;
        }
        cube.index[i] = static_cast<uint8_t>(best);
    }
}
