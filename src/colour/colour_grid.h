// An exact shortcut in front of the palette tree: colour space cut into cells, each with the few palette
// entries that can be nearest to some colour in it.
#pragma once

#include <atomic>
#include <cstdint>

#include "colour/map_tree.h"
#include "colour/rgb.h"

constexpr int kGridCellShift = 4; // cells of 16 levels a side
constexpr int kGridSide = 256 >> kGridCellShift;
constexpr int kGridCells = kGridSide * kGridSide * kGridSide;
constexpr int kGridPoolEntries = 32768;

struct GridEntry {
    uint8_t red;
    uint8_t green;
    uint8_t blue;
    uint8_t index;
};

// Dithered search colours repeat their top two bits below the top six, so their top six bits name them: 64
// levels a side, few enough to remember every answer once found.
constexpr int kLatticeColours = 1 << 18;

enum GridCellState : uint8_t { kCellUnbuilt, kCellBuilding, kCellBuilt, kCellTree };

// About 170 KiB. A cell's candidates are found the first time a colour falls in it, so a picture pays only
// for the cells its colours reach. Threads mapping lines at once share one grid: its searches may run side by
// side (the cells and remembered answers are published atomically).
struct ColourGrid {
    const ColourTree* tree; // answers ties and the cells whose candidates did not fit the pool
    int entryCount;
    GridEntry entries[256]; // the tree's entries
    uint8_t state[kGridCells];
    uint16_t length[kGridCells];
    int32_t first[kGridCells];
    int32_t poolUsed;
    GridEntry pool[kGridPoolEntries];
    uint8_t latticeKnown[kLatticeColours / 8]; // one bit per dithered colour
    uint8_t latticeAnswer[kLatticeColours];
};

// Takes the entries of tree, which must outlive the grid's use, and empties every cell.
void grid_setup(ColourGrid& grid, const ColourTree& tree);
// Exactly tree_search(tree, c): the candidates decide alone when one of them is strictly nearest.
uint8_t grid_search(ColourGrid& grid, Rgb c);
// The same for a dithered search colour, whose low two bits of each component copy its top two: its answer
// is remembered, so each one is searched once (inline: it runs for every dithered pixel). The answer is
// stored before its bit, so a thread that sees the bit finds the answer; threads that search the same colour
// at once store the same answer.
uint8_t grid_search_lattice(ColourGrid& grid, Rgb c, int k);
inline uint8_t grid_search_dithered(ColourGrid& grid, Rgb c) {
    const int k = (c.red >> 2) << 12 | (c.green >> 2) << 6 | (c.blue >> 2);
    const std::atomic_ref<uint8_t> known(grid.latticeKnown[k >> 3]);
    if (known.load(std::memory_order_acquire) & (1 << (k & 7)))
        return std::atomic_ref<uint8_t>(grid.latticeAnswer[k]).load(std::memory_order_relaxed);
    return grid_search_lattice(grid, c, k);
}
