#include "colour/makepal_boxes.h"

namespace {

constexpr double kHalf = 0.5;
constexpr double kNoCriterion = -1.0;

// Moves the pixels of the cells inside low's bounds from high's axis counts (the parent's, to start with) to
// low's, so that each half counts exactly its own pixels.
void recount_halves(const ColourHistogram& h, ColourBox& low, ColourBox& high) {
    for (auto& counts : low.axisCounts) {
        for (uint16_t& n : counts)
            n = 0;
    }
    for (int i = low.lower[0]; i < low.upper[0]; ++i) {
        for (int j = low.lower[1]; j < low.upper[1]; ++j) {
            for (int k = low.lower[2]; k < low.upper[2]; ++k) {
                const uint16_t g = h.cells[cell_of(i, j, k)];
                if (g == 0) continue;
                low.axisCounts[0][i] = static_cast<uint16_t>(low.axisCounts[0][i] + g);
                low.axisCounts[1][j] = static_cast<uint16_t>(low.axisCounts[1][j] + g);
                low.axisCounts[2][k] = static_cast<uint16_t>(low.axisCounts[2][k] + g);
                high.axisCounts[0][i] = static_cast<uint16_t>(high.axisCounts[0][i] - g);
                high.axisCounts[1][j] = static_cast<uint16_t>(high.axisCounts[1][j] - g);
                high.axisCounts[2][k] = static_cast<uint16_t>(high.axisCounts[2][k] - g);
            }
        }
    }
}

double axis_score(const ColourBox& low, const ColourBox& high) {
    if (low.variance == kUnsplittable) return kUnsplittable;
    return low.variance + high.variance;
}

} // namespace

void box_stats(ColourBox& box) {
    box.variance = 0.0;
    if (box.pixelCount == 0) return;
    for (int a = 0; a < 3; ++a) {
        double s1 = 0.0;
        double s2 = 0.0;
        for (int x = box.lower[a]; x < box.upper[a]; ++x) {
            const double n = box.axisCounts[a][x];
            s1 += n * x;
            s2 += n * x * x;
        }
        box.mean[a] = s1 / box.pixelCount;
        box.variance += s2 - box.pixelCount * box.mean[a] * box.mean[a];
    }
}

// The cut is searched only between the levels halfway from the lower bound to the mean and halfway from the
// mean to the upper bound. The running sum s starts at that first level, not at the lower bound, and the
// criterion is kept exactly as it is, since the palettes it makes are what users have come to expect.
void box_split_axis(const ColourHistogram& h, const ColourBox& box, int axis, ColourBox& low,
                    ColourBox& high) {
    const int lo = box.lower[axis];
    const int hi = box.upper[axis];
    if (hi - lo <= 1) {
        low.variance = kUnsplittable;
        return;
    }
    const uint32_t n = box.pixelCount;
    const double m = box.mean[axis];
    const uint16_t* counts = box.axisCounts[axis];
    const int start = static_cast<int>(kHalf * (m + lo));
    const int end = static_cast<int>(kHalf * (m + hi));
    uint32_t l = 0;
    for (int x = lo; x < start; ++x)
        l += counts[x];
    double s = 0.0;
    double best = kNoCriterion;
    int bestCut = start;
    uint32_t bestL = n;
    for (int i = start; i <= end; ++i) {
        l += counts[i];
        if (l == n) break; // a cut here would leave the upper half empty
        s += static_cast<double>(i) * counts[i] / n;
        const double d = m - s;
        const double criterion = d * d * l / (n - l);
        if (criterion > best) {
            best = criterion;
            bestCut = i;
            bestL = l;
        }
    }
    high = box;
    low = high;
    low.pixelCount = bestL;
    low.upper[axis] = static_cast<uint8_t>(bestCut + 1);
    high.pixelCount = n - bestL;
    high.lower[axis] = static_cast<uint8_t>(bestCut + 1);
    recount_halves(h, low, high);
    box_stats(low);
    box_stats(high);
}

bool box_split(BoxTable& table, const ColourHistogram& h, ColourBox& box, ColourBox& newBox) {
    if (box.variance == 0.0 || box.pixelCount == 0) return false;
    int bestAxis = -1;
    double bestScore = kUnsplittable;
    for (int a = 0; a < 3; ++a) {
        box_split_axis(h, box, a, table.lowerHalf[a], table.upperHalf[a]);
        const double score = axis_score(table.lowerHalf[a], table.upperHalf[a]);
        if (score == kUnsplittable) continue;
        if (bestAxis < 0 || score < bestScore) {
            bestAxis = a;
            bestScore = score;
        }
    }
    if (bestAxis < 0) return false;
    box = table.lowerHalf[bestAxis];
    newBox = table.upperHalf[bestAxis];
    return true;
}

int pick_box(const BoxTable& table, int n) {
    double best = 0.0;
    int index = -1;
    for (int i = 0; i < n; ++i) {
        if (table.boxes[i].variance >= best) {
            best = table.boxes[i].variance;
            index = i;
        }
    }
    return best == 0.0 ? -1 : index;
}
