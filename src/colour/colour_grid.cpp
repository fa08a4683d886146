#include "colour/colour_grid.h"

#include <atomic>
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

// Room for count candidates in the pool, or -1 when they do not fit. Cells are built by whichever thread
// first needs them, so the pool is taken as one atomic count.
int32_t take_pool(ColourGrid& grid, int count) {
    std::atomic_ref<int32_t> used(grid.poolUsed);
    int32_t first = used.load(std::memory_order_relaxed);
    do {
        if (first + count > kGridPoolEntries) return -1;
    } while (!used.compare_exchange_weak(first, first + count, std::memory_order_relaxed));
    return first;
}

// An entry whose least distance to the cell exceeds some entry's greatest distance is farther from every
// colour of the cell than that entry, so it can neither be nearest nor tie; the rest are the candidates.
// Returns the cell's new state, which the caller publishes.
GridCellState build_cell(ColourGrid& grid, int cell) {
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
    const int32_t first = count == 0 ? -1 : take_pool(grid, count);
    if (first < 0) return kCellTree;
    grid.first[cell] = first;
    grid.length[cell] = static_cast<uint16_t>(count);
    GridEntry* to = grid.pool + first;
    for (int i = 0; i < grid.entryCount; ++i)
        if (least[i] <= bound) *to++ = grid.entries[i];
    return kCellBuilt;
}

// The state of a cell, built first if nobody has. Only the thread that moves a cell out of kCellUnbuilt
// builds it, and publishes it once built; a thread that finds it still being built answers by the tree.
GridCellState cell_state(ColourGrid& grid, int cell) {
    std::atomic_ref<uint8_t> state(grid.state[cell]);
    uint8_t now = state.load(std::memory_order_acquire);
    if (now != kCellUnbuilt) return static_cast<GridCellState>(now);
    if (!state.compare_exchange_strong(now, kCellBuilding, std::memory_order_acquire))
        return static_cast<GridCellState>(now);
    const GridCellState built = build_cell(grid, cell);
    state.store(built, std::memory_order_release);
    return built;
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
    if (cell_state(grid, cell) != kCellBuilt) return tree_search(*grid.tree, c);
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

uint8_t grid_search_lattice(ColourGrid& grid, Rgb c, int k) {
    const uint8_t index = grid_search(grid, c);
    std::atomic_ref<uint8_t>(grid.latticeAnswer[k]).store(index, std::memory_order_relaxed);
    const auto bit = static_cast<uint8_t>(1 << (k & 7));
    std::atomic_ref<uint8_t>(grid.latticeKnown[k >> 3]).fetch_or(bit, std::memory_order_release);
    return index;
}
