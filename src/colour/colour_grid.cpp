#include "colour/colour_grid.h"

#include <climits>
#include <cstring>

namespace {

constexpr int kCellLevels = 1 << kGridCellShift;

int32_t square(int d) {
    return d * d;
}

// The least and greatest squared distance, along one axis, from v to the levels low..low+15.
void axis_reach(int v, int low, int32_t& least, int32_t& most) {
    const int high = low + kCellLevels - 1;
    least = v < low ? square(low - v) : v > high ? square(v - high) : 0;
    const int far = v - low > high - v ? v - low : high - v;
    most = square(far);
}

// An entry whose least distance to the cell exceeds some entry's greatest distance is farther from every
// colour of the cell than that entry, so it can neither be nearest nor tie; the rest are the candidates.
void build_cell(ColourGrid& grid, int cell) {
    const int low[3] = {(cell >> (2 * (8 - kGridCellShift))) << kGridCellShift,
                        ((cell >> (8 - kGridCellShift)) & (kGridSide - 1)) << kGridCellShift,
                        (cell & (kGridSide - 1)) << kGridCellShift};
    int32_t least[256];
    int32_t bound = INT32_MAX;
    for (int i = 0; i < grid.entryCount; ++i) {
        const GridEntry& e = grid.entries[i];
        const int v[3] = {e.red, e.green, e.blue};
        int32_t sumLeast = 0;
        int32_t sumMost = 0;
        for (int a = 0; a < 3; ++a) {
            int32_t l = 0;
            int32_t m = 0;
            axis_reach(v[a], low[a], l, m);
            sumLeast += l;
            sumMost += m;
        }
        least[i] = sumLeast;
        if (sumMost < bound) bound = sumMost;
    }
    int count = 0;
    for (int i = 0; i < grid.entryCount; ++i)
        count += least[i] <= bound;
    if (count == 0 || grid.poolUsed + count > kGridPoolEntries) {
        grid.state[cell] = kCellTree;
        return;
    }
    grid.first[cell] = grid.poolUsed;
    grid.length[cell] = static_cast<uint16_t>(count);
    for (int i = 0; i < grid.entryCount; ++i)
        if (least[i] <= bound) grid.pool[grid.poolUsed++] = grid.entries[i];
    grid.state[cell] = kCellBuilt;
}

int cell_of(Rgb c) {
    constexpr int s = 8 - kGridCellShift;
    return (c.red >> kGridCellShift) << (2 * s) | (c.green >> kGridCellShift) << s |
           (c.blue >> kGridCellShift);
}

} // namespace

void grid_setup(ColourGrid& grid, const ColourTree& tree) {
    grid.tree = &tree;
    grid.entryCount = 0;
    for (int n = 0; n < tree.nodeCount; ++n) {
        const ColourTreeNode& node = tree.nodes[n];
        if (!node.isLeaf) continue;
        for (int i = 0; i < node.entryCount; ++i) {
            const uint8_t* e = node.entries[i];
            grid.entries[grid.entryCount++] = GridEntry{e[0], e[1], e[2], e[3]};
        }
    }
    std::memset(grid.state, kCellUnbuilt, sizeof grid.state);
    std::memset(grid.latticeKnown, 0, sizeof grid.latticeKnown);
    grid.poolUsed = 0;
}

uint8_t grid_search(ColourGrid& grid, Rgb c) {
    const int cell = cell_of(c);
    if (grid.state[cell] == kCellUnbuilt) build_cell(grid, cell);
    if (grid.state[cell] == kCellTree) return tree_search(*grid.tree, c);
    const GridEntry* candidates = grid.pool + grid.first[cell];
    int32_t best = INT32_MAX;
    uint8_t index = 0;
    bool tie = false;
    for (int i = 0; i < grid.length[cell]; ++i) {
        const GridEntry& e = candidates[i];
        const int32_t d = square(c.red - e.red) + square(c.green - e.green) + square(c.blue - e.blue);
        if (d < best) {
            best = d;
            index = e.index;
            tie = false;
        } else if (d == best) {
            tie = true;
        }
    }
    // Among equally near entries the tree's search order decides.
    return tie ? tree_search(*grid.tree, c) : index;
}

uint8_t grid_search_dithered(ColourGrid& grid, Rgb c) {
    const int k = (c.red >> 2) << 12 | (c.green >> 2) << 6 | (c.blue >> 2);
    uint8_t& known = grid.latticeKnown[k >> 3];
    const uint8_t bit = static_cast<uint8_t>(1 << (k & 7));
    if (known & bit) return grid.latticeAnswer[k];
    const uint8_t index = grid_search(grid, c);
    grid.latticeAnswer[k] = index;
    known |= bit;
    return index;
}
